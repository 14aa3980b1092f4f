/*
 * Talks to a network board over two channels: a TCP connection for print data and UDP datagrams
 * for management. Open first requires an identity answer over UDP, then connects, starts the
 * receiver and starts a keep-alive thread that sends through the same UDP endpoint. Management
 * replies arrive on the UDP thread, which parses them into replies_; a request resets its slot
 * there, sends, and polls through Await until the slot changes. Waits that pump the host can run
 * handlers, so open_ and generation_ are checked again afterwards.
 */
#include "ports/qvnet.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/host.h"
#include "ports/qvudp.h"

namespace qv {

namespace {
constexpr int kReplyTimeoutMs = 4000;
constexpr int kResendAfterMs = 1000;
// Used twice: as the sleep between reply checks in Await, and as the longest wait for socket space
// in SendAll before the host is pumped.
constexpr int kPollStepMs = 10;
constexpr int kReceiveChunk = 4096;
// How long the boards' answers to one discovery are taken; replies at other
// times answer nothing this program asked.
constexpr int kDiscoveryAnswerMs = 5000;

// Takes dotted IPv4 text only, since inet_pton resolves no host names. On failure out may be
// partly filled and must not be used.
bool ParseAddress(const std::string& ip, int port, sockaddr_in& out)
{
    out = {};
    out.sin_family = AF_INET;
    if (port <= 0 || port > 65535)
        return false;
    out.sin_port = htons(static_cast<std::uint16_t>(port));
    return inet_pton(AF_INET, ip.c_str(), &out.sin_addr) == 1;
}
} // namespace

TQVNET::TQVNET()
{
    ReceiveBufferSize = 4092;
    TIMEOUTS = {0, 3000, 0, 3000};
    udp_ = std::make_unique<TQVUDP>([this](const std::uint8_t* d, int n, const std::string& ip, int port) {
        UdpClientDataReceived(d, n, ip, port);
    });
    // Set before the thread starts, because UdpClientDataReceived drops datagrams while this flag
    // is false. It is decided once, by whether the UDP socket could be created and bound.
    networkAvailable_ = udp_->Started();
    udp_->Start();
}

TQVNET::~TQVNET()
{
    Close();
    // Close returns early when the port isn't open, so the thread is stopped here as well. It
    // sends through udp_ and must be joined before that is destroyed.
    StopKeepAlive();
    udp_.reset(); // joins the management thread before the reply state goes
}

bool TQVNET::NetworkAvailable() const
{
    return networkAvailable_;
}

bool TQVNET::ValidTarget() const
{
    in_addr a{};
    return inet_pton(AF_INET, IPAddress.c_str(), &a) == 1 && a.s_addr != 0;
}

// ---- data connection ----

int TQVNET::Open()
{
    // Each failure answers 1, from a missing network to a refused connection. A board that stays
    // silent on UDP costs the full reply timeout here and is never contacted over TCP.
    if (!NetworkAvailable())
        return 1;
    if (open_)
        return 0;
    if (IPAddress.empty())
        return 1;
    if (!ZelpIsVix())
        return 1;
    if (open_) // a handler run during the identity wait opened the port
        return 0;
    sockaddr_in to;
    if (!ParseAddress(IPAddress, Settings.TcpPort, to))
        return 1;
    // Non-blocking, so that connect returns at once and the poll below can bound the wait by
    // ConnectTimeoutMs. The host isn't pumped during that wait.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return 1;
    bool connected = connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    if (!connected && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int r;
        do
            r = poll(&p, 1, std::max(0, Settings.ConnectTimeoutMs));
        while (r < 0 && errno == EINTR);
        // POLLOUT is also reported for a refused connection, so SO_ERROR has to tell success from
        // failure.
        int err = 0;
        socklen_t len = sizeof err;
        connected = r == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
    }
    if (!connected) {
        close(fd);
        return 1;
    }
    fd_ = fd;
    // The receiver runs before open_ is set, and its callback raises no OnReceived until then.
    // Bytes that arrived early can still be fetched with Read.
    receiver_.Start(
        fd, ReceiveBufferSize, kReceiveChunk,
        [this](int n) {
            if (OnReceived && open_)
                OnReceived(this, n);
        },
        true);
    CurrentHost().Sleep(100);
    ++generation_;
    open_ = true;
    {
        std::lock_guard<std::mutex> lock(keepAliveMutex_);
        // A previous Close left the flag true; without this reset the new thread would end at
        // once.
        keepAliveStop_ = false;
    }
    // The thread gets copies, so changing IPAddress or Settings on an open port can't race with
    // it; new values apply from the next Open.
    keepAlive_ = std::thread(
        [this, ip = IPAddress, port = Settings.ZelpPort, ms = Settings.KeepAliveMs] { KeepAliveLoop(ip, port, ms); });
    if (OnConnect)
        OnConnect(this);
    return 0;
}

int TQVNET::Close()
{
    if (!open_)
        return 0;
    CurrentHost().Sleep(100);
    if (!open_) // closed by a handler meanwhile
        return 0;
    // Cleared before the teardown, so a nested Close returns at once and a SendAll waiting further
    // up the stack gives up after its pump.
    open_ = false;
    ++generation_;
    StopKeepAlive();
    // Shut down first so the receive thread's wait ends, join it, then close.
    shutdown(fd_, SHUT_RDWR);
    receiver_.Stop();
    receiver_.FreeRing();
    close(fd_);
    fd_ = -1;
    if (OnDisconnect)
        OnDisconnect(this);
    return 0;
}

// Sends until all bytes are taken, an error occurs, the port changes or the deadline finds the
// socket full. sent holds the bytes taken so far even on failure: if the first send takes 4096 of
// 10000, the next starts at data + 4096. The deadline covers the whole call but is tested only
// when no bytes could be sent, so a transfer that keeps moving isn't cut off.
bool TQVNET::SendAll(const char* data, int length, int& sent)
{
    sent = 0;
    const std::uint64_t generation = generation_;
    const int fd = fd_;
    const std::int64_t deadline = MonotonicMs() + std::max(0, Settings.SendTimeoutMs);
    while (sent < length) {
        const ssize_t n = send(fd, data + sent, static_cast<std::size_t>(length - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        if (MonotonicMs() >= deadline)
            return false;
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, kPollStepMs);
        CurrentHost().Pump();
        // After a close the number in fd may belong to another file, so the loop must not touch it
        // again.
        if (!open_ || generation_ != generation)
            return false;
    }
    return true;
}

int TQVNET::Write(const char* data, int length, int* written)
{
    if (const int early = CheckTransfer(NetworkAvailable() && open_, data, length, written); early >= 0)
        return early;
    int sent = 0;
    // The result isn't needed: a short count already tells the caller that the send ended early.
    SendAll(data, length, sent);
    if (open_)
        RaiseDebugPrint(data, sent, 0);
    SetCount(written, sent);
    return sent == length ? 0 : 3;
}

int TQVNET::Read(char* buffer, int length, int* read)
{
    if (const int early = CheckTransfer(NetworkAvailable() && open_, buffer, length, read); early >= 0)
        return early;
    // Takes what the ring holds now and doesn't wait; TIMEOUTS plays no part here. Fewer bytes
    // than asked for answer 2.
    const int got = receiver_.Take(buffer, length);
    RaiseDebugPrint(buffer, got, 1);
    SetCount(read, got);
    return got == length ? 0 : 2;
}

int TQVNET::GetReceiveDataSize()
{
    return NetworkAvailable() ? receiver_.Count() : 0;
}

bool TQVNET::GetIsOnLine()
{
    // An open port is asked over UDP each time, so this call can block for the reply timeout and
    // run handlers meanwhile.
    return NetworkAvailable() && open_ && ZelpIsOnLine();
}

bool TQVNET::Reset()
{
    if (!NetworkAvailable())
        return false;
    Close();
    CurrentHost().Sleep(100);
    return ZelpReset();
}

// ---- keep-alive ----

void TQVNET::KeepAliveLoop(std::string ip, int port, int intervalMs)
{
    std::unique_lock<std::mutex> lock(keepAliveMutex_);
    while (!keepAliveStop_) {
        // The wait comes first, so the first datagram leaves one interval after Open. The lower
        // bound of 1 ms keeps a zero or negative setting from spinning. The mutex is held during
        // Send, which doesn't block.
        if (keepAliveCv_.wait_for(lock, std::chrono::milliseconds(std::max(1, intervalMs)),
                                  [this] { return keepAliveStop_; }))
            return;
        udp_->Send(ip, port, ZelpKeepAliveRequest());
    }
}

void TQVNET::StopKeepAlive()
{
    {
        // Setting the flag under the mutex keeps the notification from falling between the loop's
        // test of the flag and its wait, which would delay the join by a whole interval.
        std::lock_guard<std::mutex> lock(keepAliveMutex_);
        keepAliveStop_ = true;
    }
    keepAliveCv_.notify_all();
    if (keepAlive_.joinable())
        keepAlive_.join();
}

// ---- discovery ----

int TQVNET::Find(std::vector<std::string>& list)
{
    if (!NetworkAvailable())
        return 0;
    // These are answers to earlier calls; boards answering the broadcast below show up in a later
    // Find. Addresses are appended and the caller's list isn't cleared.
    for (const auto& ip : replies_.Discovered())
        list.push_back(ip);
    // The answer window opens before the broadcast, so a very fast reply isn't missed.
    replies_.ExpectDiscovery(MonotonicMs() + kDiscoveryAnswerMs);
    return udp_->Broadcast(Settings.BroadcastAddress, Settings.ZelpPort, ZelpDiscoveryRequest());
}

void TQVNET::FindType(bool all)
{
    replies_.SetScopeAll(all);
}
void TQVNET::FindListClear()
{
    replies_.ClearDiscovered();
}

// ---- management requests ----

void TQVNET::UdpClientDataReceived(const std::uint8_t* data, int size, const std::string& fromIp, int fromPort)
{
    if (!NetworkAvailable() || size < 1)
        return;
    // Parsed first, so the replies are up to date when the event runs. OnUdpReceived is called on
    // the UDP thread, and the data belongs to that thread's receive buffer, so a handler must copy
    // what it keeps.
    replies_.Parse(data, size, fromIp, fromPort);
    if (OnUdpReceived)
        OnUdpReceived(this, reinterpret_cast<const char*>(data), size, fromIp, fromPort);
}

// The caller must reset the slot that done tests before calling, or an old reply would end the
// wait at once. On the host's clock the request goes out at 0 ms, once more at about 1000 ms, and
// the wait fails at 4000 ms.
bool TQVNET::Await(const Bytes& request, int port, const std::function<bool(const ZelpSlots&)>& done)
{
    Host& host = CurrentHost();
    // Copied because a handler run by Pump may change IPAddress; the resend must reach the same
    // board.
    const std::string ip = IPAddress;
    udp_->Send(ip, port, request);
    const std::int64_t start = host.NowMs();
    // The host's clock paces the wait (virtual in tests); the real clock bounds
    // it too, so a host whose clock stands still cannot hang a request.
    const std::int64_t realDeadline = MonotonicMs() + kReplyTimeoutMs;
    bool resent = false;
    for (;;) {
        host.Pump();
        if (replies_.With([&](ZelpSlots& s) { return done(s); }))
            return true;
        const std::int64_t waited = host.NowMs() - start;
        if (waited >= kReplyTimeoutMs || MonotonicMs() >= realDeadline)
            return false;
        if (!resent && waited >= kResendAfterMs) {
            udp_->Send(ip, port, request);
            resent = true;
        }
        host.Sleep(kPollStepMs);
    }
}

void TQVNET::ExpectIdentity()
{
    replies_.SetTarget(IPAddress);
    replies_.With([](ZelpSlots& s) {
        s.identityAnswered = false;
        s.identityReceived = false;
        s.wired = false;
        s.identity.clear();
    });
}

bool TQVNET::ZelpIsVix()
{
    if (!NetworkAvailable())
        return false;
    ExpectIdentity();
    if (!ValidTarget())
        return false;
    return Await(ZelpIdentityRequest(), Settings.ZelpPort, [](const ZelpSlots& s) { return s.identityAnswered; });
}

// Gathers identity, then for wired boards an SNMP description, then interface information. Only
// the last decides the result: 1 if it came, else 0 with whatever was gathered stored in info.
// info may be null. Three unanswered requests are impossible, as a silent identity skips SNMP; the
// wait is then about 4 + 0.5 + 4 seconds.
int TQVNET::GetIFInfo(TNetInfo* info)
{
    TNetInfo out;
    if (info)
        *info = out;
    if (!NetworkAvailable())
        return 0;

    // Identity: versions, MAC and the board family.
    ExpectIdentity();
    if (!ValidTarget())
        return 0;
    std::uint8_t major = 0;
    bool wired = false;
    if (Await(ZelpIdentityRequest(), Settings.ZelpPort, [](const ZelpSlots& s) { return s.identityReceived; })) {
        const ZelpSlots s = replies_.Snapshot();
        const auto& id = s.identity;
        wired = s.wired;
        // Each size test covers the highest index read below it: 38 for byte 37, 40 for byte 39,
        // and 46 for the six MAC bytes from 40 to 45. A shorter reply leaves the later fields at
        // their defaults.
        if (id.size() >= 38) {
            out.Version1 = FormatZelpVersion(id[36], id[37]);
            major = id[36];
        }
        if (id.size() >= 40) {
            out.Version2 = FormatZelpVersion(id[38], id[39]);
            out.VersionNumber = ZelpVersionNumber(out.Version2);
        }
        if (id.size() >= 46) {
            out.MacAddress = FormatMac(&id[40], true);
            out.MacHex = FormatMac(&id[40], false);
        }
    }

    // Wired boards name themselves through SNMP.
    if (wired) {
        replies_.SetSnmp(Settings.SnmpPort, Settings.Community);
        replies_.With([](ZelpSlots& s) {
            s.descriptionReceived = false;
            s.description.clear();
        });
        if (Await(SnmpDescrRequest(Settings.Community), Settings.SnmpPort,
                  [](const ZelpSlots& s) { return s.descriptionReceived; }))
            out.Name = replies_.Snapshot().description;
        // Set even when the SNMP request went unanswered; only Name then keeps its default.
        out.TypeCode = WiredTypeCode(major, out.Version2);
    } else {
        // Provisional, and also reached when no identity came. The model name replaces it below if
        // the interface information arrives.
        out.TypeCode = kTypeSecondFamily;
    }

    // Interface information.
    replies_.With([](ZelpSlots& s) {
        s.infoReceived = false;
        s.ifStatusFlag = false;
        s.modelName.clear();
    });
    out.Flag2 = wired ? 1 : 0;
    if (!wired)
        CurrentHost().Sleep(500);
    const bool came =
        Await(ZelpIfInfoRequest(wired), Settings.ZelpPort, [](const ZelpSlots& s) { return s.infoReceived; });
    if (!came) {
        if (info)
            *info = out;
        return 0;
    }
    const ZelpSlots s = replies_.Snapshot();
    out.Flag1 = s.ifStatusFlag ? 1 : 0;
    if (!wired) {
        out.Name = s.modelName;
        out.TypeCode = SecondFamilyTypeCode(s.modelName);
    }
    if (info)
        *info = out;
    return 1;
}

bool TQVNET::ZelpReset()
{
    if (!NetworkAvailable())
        return false;
    replies_.SetTarget(IPAddress);
    replies_.With([](ZelpSlots& s) { s.resetConfirmed = false; });
    if (!ValidTarget())
        return false;
    return Await(ZelpResetRequest(), Settings.ZelpPort, [](const ZelpSlots& s) { return s.resetConfirmed; });
}

bool TQVNET::ZelpIsOnLine()
{
    if (!NetworkAvailable())
        return false;
    replies_.SetTarget(IPAddress);
    // 255 marks no answer yet, and 0 is the only reply that counts as on line.
    replies_.With([](ZelpSlots& s) { s.onLine = 255; });
    if (!ValidTarget())
        return false;
    if (!Await(ZelpOnLineRequest(), Settings.ZelpPort, [](const ZelpSlots& s) { return s.onLine != 255; }))
        return false;
    return replies_.Snapshot().onLine == 0;
}

bool TQVNET::ZelpSendCondition(bool on)
{
    if (!NetworkAvailable())
        return false;
    replies_.SetTarget(IPAddress);
    replies_.With([](ZelpSlots& s) { s.sendCondition = 0; });
    if (!ValidTarget())
        return false;
    if (!Await(ZelpSendConditionRequest(on), Settings.ZelpPort,
               [](const ZelpSlots& s) { return s.sendCondition >= 16; }))
        return false;
    // Values below 16 count as no answer. A reply of 16 confirms on and 17 confirms off; any other
    // value means the board didn't take the setting asked for.
    return replies_.Snapshot().sendCondition - 16 == (on ? 0x00 : 0x01);
}

std::uint8_t TQVNET::ZelpRecvCondition()
{
    if (!NetworkAvailable())
        return 0;
    replies_.SetTarget(IPAddress);
    replies_.With([](ZelpSlots& s) { s.recvCondition = 255; });
    if (!ValidTarget())
        return 255;
    // The result of the wait is dropped because the slot tells it: 255 means no answer came.
    // Without a network the method answers 0 instead.
    Await(ZelpRecvConditionRequest(), Settings.ZelpPort, [](const ZelpSlots& s) { return s.recvCondition != 255; });
    return replies_.Snapshot().recvCondition;
}

} // namespace qv
