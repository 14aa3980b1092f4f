#include "sim/netboard/net_board.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/host.h"

namespace sim {

namespace {

using Bytes = std::vector<std::uint8_t>;

int BoundUdp(const std::string& address, int port, bool reuse, std::string* error)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    int on = 1;
    if (reuse)
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1
        || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (error)
            *error = "cannot bind " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

int LocalPort(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

void CloseFd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// --- the agent's own BER reading and writing ---

struct Ber {
    const std::uint8_t* p;
    std::size_t n;
    std::size_t pos = 0;
    bool Next(std::uint8_t& tag, Ber& inner)
    {
        if (pos + 2 > n)
            return false;
        tag = p[pos++];
        std::size_t l = p[pos++];
        if (l & 0x80) {
            const std::size_t k = l & 0x7F;
            if (k == 0 || k > 2 || pos + k > n)
                return false;
            l = 0;
            for (std::size_t i = 0; i < k; ++i)
                l = l << 8 | p[pos++];
        }
        if (l > n - pos)
            return false;
        inner = Ber{p + pos, l};
        pos += l;
        return true;
    }
};

Bytes Tlv(std::uint8_t tag, const Bytes& c)
{
    Bytes b{tag};
    if (c.size() >= 0x80) {
        b.push_back(0x82);
        b.push_back(static_cast<std::uint8_t>(c.size() >> 8));
        b.push_back(static_cast<std::uint8_t>(c.size() & 0xFF));
    } else {
        b.push_back(static_cast<std::uint8_t>(c.size()));
    }
    b.insert(b.end(), c.begin(), c.end());
    return b;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

const Bytes kDescrOid{0x2B, 0x06, 0x01, 0x02, 0x01, 0x19, 0x03, 0x02, 0x01, 0x03};

// A GetNextRequest for hrDeviceDescr with our community: answers its request id.
bool ParseDescrRequest(const std::uint8_t* p, std::size_t n, const std::string& community, Bytes& requestId)
{
    Ber top{p, n}, msg{nullptr, 0}, ver{nullptr, 0}, comm{nullptr, 0}, pdu{nullptr, 0}, id{nullptr, 0}, es{nullptr, 0},
        ei{nullptr, 0}, list{nullptr, 0}, bind{nullptr, 0}, oid{nullptr, 0};
    std::uint8_t t;
    if (!top.Next(t, msg) || t != 0x30 || !msg.Next(t, ver) || t != 0x02 || !msg.Next(t, comm) || t != 0x04)
        return false;
    if (std::string(reinterpret_cast<const char*>(comm.p), comm.n) != community)
        return false;
    if (!msg.Next(t, pdu) || t != 0xA1 || !pdu.Next(t, id) || t != 0x02 || !pdu.Next(t, es) || !pdu.Next(t, ei))
        return false;
    if (!pdu.Next(t, list) || t != 0x30 || !list.Next(t, bind) || t != 0x30 || !bind.Next(t, oid) || t != 0x06)
        return false;
    if (Bytes(oid.p, oid.p + oid.n) != kDescrOid)
        return false;
    requestId.assign(id.p, id.p + id.n);
    return true;
}

Bytes DescrResponse(const std::string& community, const Bytes& requestId, const std::string& description)
{
    Bytes oid1 = kDescrOid;
    oid1.push_back(0x01);
    const Bytes binding = Tlv(0x30, Join({Tlv(0x06, oid1), Tlv(0x04, Bytes(description.begin(), description.end()))}));
    const Bytes pdu =
        Tlv(0xA2, Join({Tlv(0x02, requestId), {0x02, 0x01, 0x00}, {0x02, 0x01, 0x00}, Tlv(0x30, binding)}));
    return Tlv(0x30, Join({{0x02, 0x01, 0x00}, Tlv(0x04, Bytes(community.begin(), community.end())), pdu}));
}

} // namespace

NetBoard::NetBoard(NetBoardConfig config) : config_(std::move(config))
{
    dataHandler_ = [](const std::uint8_t* d, std::size_t n, Bytes& reply) { reply.insert(reply.end(), d, d + n); };
}

NetBoard::~NetBoard()
{
    Stop();
}

void NetBoard::SetDataHandler(DataHandler handler)
{
    std::lock_guard<std::mutex> lock(mutex_);
    dataHandler_ = std::move(handler);
}

void NetBoard::SetResetHandler(std::function<void()> handler)
{
    std::lock_guard<std::mutex> lock(mutex_);
    resetHandler_ = std::move(handler);
}

void NetBoard::SetPollHandler(std::function<void(std::vector<std::uint8_t>& reply)> handler)
{
    std::lock_guard<std::mutex> lock(mutex_);
    pollHandler_ = std::move(handler);
}

int NetBoard::Requests(char type, std::uint16_t function) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = requests_.find({type, function});
    return it == requests_.end() ? 0 : it->second;
}

std::pair<std::string, int> NetBoard::LastClient() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lastClient_;
}

std::vector<std::uint8_t> NetBoard::Received() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

void NetBoard::PrinterSends(const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    outgoing_.insert(outgoing_.end(), bytes.begin(), bytes.end());
}

bool NetBoard::Start(std::string* error)
{
    udpFd_ = BoundUdp(config_.address, config_.zelpPort, false, error);
    if (udpFd_ < 0)
        return false;
    zelpPort_ = LocalPort(udpFd_);
    snmpFd_ = BoundUdp(config_.address, config_.snmpPort, false, error);
    if (snmpFd_ < 0)
        return false;
    snmpPort_ = LocalPort(snmpFd_);
    foreignFd_ = BoundUdp(config_.foreignAddress, 0, false, error);
    if (foreignFd_ < 0)
        return false;
    if (!config_.broadcastAddress.empty()) {
        discoveryFd_ = BoundUdp(config_.broadcastAddress, zelpPort_, true, error);
        if (discoveryFd_ < 0)
            return false;
    }
    tcpPort_ = config_.tcpPort;
    if (!faults.refuseTcp && !Listen()) {
        if (error)
            *error = "cannot listen on " + config_.address + ":" + std::to_string(tcpPort_);
        return false;
    }
    if (faults.refuseTcp && tcpPort_ == 0) { // reserve a port number that refuses
        if (!Listen())
            return false;
        CloseFd(listenFd_);
    }
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void NetBoard::Stop()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    DropConnection();
    for (int* fd : {&udpFd_, &discoveryFd_, &snmpFd_, &foreignFd_, &listenFd_})
        CloseFd(*fd);
}

bool NetBoard::Listen()
{
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd_ < 0)
        return false;
    int on = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(tcpPort_));
    inet_pton(AF_INET, config_.address.c_str(), &a.sin_addr);
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listenFd_, 4) != 0) {
        CloseFd(listenFd_);
        return false;
    }
    tcpPort_ = LocalPort(listenFd_);
    return true;
}

void NetBoard::DropConnection()
{
    if (connFd_ >= 0) {
        linger l{1, 0}; // reset, as a board that drops its link does
        setsockopt(connFd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        CloseFd(connFd_);
    }
    connected_ = false;
}

Bytes NetBoard::Frame(char type, std::uint8_t group, std::uint16_t function, std::uint16_t status,
                      const Bytes& data) const
{
    const std::size_t length = data.size() + (faults.overstateLength ? 100 : 0);
    Bytes b{'O',
            'R',
            'V',
            'E',
            'X',
            static_cast<std::uint8_t>(type),
            group,
            0x00,
            static_cast<std::uint8_t>(function >> 8),
            static_cast<std::uint8_t>(function & 0xFF),
            static_cast<std::uint8_t>(status >> 8),
            static_cast<std::uint8_t>(status & 0xFF),
            static_cast<std::uint8_t>(length >> 8),
            static_cast<std::uint8_t>(length & 0xFF)};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes NetBoard::IdentityData() const
{
    Bytes d(64, 0);
    if (config_.family == BoardFamily::Wired)
        std::memcpy(d.data(), "GQ-L", 4);
    if (config_.family == BoardFamily::Second)
        d[61] = 0x04;
    d[36] = config_.version1[0];
    d[37] = config_.version1[1];
    d[38] = config_.version2[0];
    d[39] = config_.version2[1];
    std::copy(config_.mac.begin(), config_.mac.end(), d.begin() + 40);
    return d;
}

void NetBoard::Reply(const Bytes& bytes, const std::string& ip, int port, int fd)
{
    if (faults.ignoreRequests > 0) {
        --faults.ignoreRequests;
        return;
    }
    Bytes out = bytes;
    if (faults.shortReplies && out.size() > 10)
        out.resize(10);
    const int sendFd = faults.foreignReplies ? foreignFd_ : fd;
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back({qv::MonotonicMs() + faults.replyDelayMs, sendFd, std::move(out), ip, port});
}

void NetBoard::Flush(bool all)
{
    std::vector<Pending> due;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const long long now = qv::MonotonicMs();
        auto it = std::stable_partition(pending_.begin(), pending_.end(),
                                        [&](const Pending& p) { return !(all || p.due <= now); });
        due.assign(std::make_move_iterator(it), std::make_move_iterator(pending_.end()));
        pending_.erase(it, pending_.end());
    }
    for (const auto& p : due) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(p.port));
        inet_pton(AF_INET, p.ip.c_str(), &to.sin_addr);
        sendto(p.fd, p.bytes.data(), p.bytes.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
}

void NetBoard::StartReset()
{
    ++resets_;
    DropConnection();
    CloseFd(listenFd_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        silentUntil_ = qv::MonotonicMs() + config_.resetSilentMs;
        outgoing_.clear();
        if (resetHandler_)
            resetHandler_();
    }
}

void NetBoard::OnManagement(int fd)
{
    std::uint8_t buf[2048];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 14 || std::memcmp(buf, "ORVEX", 5) != 0)
        return;
    char ip[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
    const int port = ntohs(from.sin_port);
    const char type = static_cast<char>(buf[5]);
    const std::uint8_t group = buf[6];
    const std::uint16_t function = static_cast<std::uint16_t>(buf[8] << 8 | buf[9]);
    const int length = buf[12] << 8 | buf[13];
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (qv::MonotonicMs() < silentUntil_)
            return; // rebooting
        ++requests_[{type, function}];
        lastClient_ = {ip, port};
    }
    if (faults.silent)
        return;
    const std::uint16_t status = config_.family == BoardFamily::Second ? 0xE000
        : config_.family == BoardFamily::Wired                         ? 0x0000
                                                                       : 0x1234;
    // Replies always leave from the board's own address.
    if (type == 'P' && group == 0x00) {
        Reply(Frame('p', 0x00, 0x0000, status, IdentityData()), ip, port, udpFd_);
        return;
    }
    if (type == 'Q' && group == 0x00 && function == 0x0000) {
        Reply(Frame('q', 0x00, 0x0000, status, IdentityData()), ip, port, udpFd_);
        return;
    }
    if (group != 0x03)
        return;
    if (type == 'Q') {
        if (function == 0x0000) {
            Bytes d(133, 0);
            d[1] = config_.ifStatus;
            Reply(Frame('q', 0x03, function, 0, d), ip, port, udpFd_);
        } else if (function == 0x0001) {
            Bytes d(170, 0);
            std::copy(config_.model.begin(), config_.model.begin() + std::min<std::size_t>(config_.model.size(), 31),
                      d.begin() + 6);
            d[38] = config_.ifStatus;
            Reply(Frame('q', 0x03, function, 0, d), ip, port, udpFd_);
        } else if (function == 0x0020) {
            Reply(Frame('q', 0x03, function, 0, {config_.onLine}), ip, port, udpFd_);
        } else if (function == 0x0015) {
            Reply(Frame('q', 0x03, function, 0, {condition_}), ip, port, udpFd_);
        }
    } else if (type == 'C') {
        if (function == 0x0015 && length >= 1 && n >= 15) {
            condition_ = buf[14];
            Reply(Frame('c', 0x03, function, 0, {condition_}), ip, port, udpFd_);
        } else if (function == 0x0012) {
            Reply(Frame('c', 0x03, function, 0, {0x00}), ip, port, udpFd_);
            Flush(true); // the confirmation leaves before the board goes down
            StartReset();
        }
        // 0x0016 keep-alive: counted, never answered.
    }
}

void NetBoard::OnSnmp()
{
    std::uint8_t buf[2048];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = recvfrom(snmpFd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n <= 0)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (qv::MonotonicMs() < silentUntil_)
            return;
        ++requests_[{'S', 0}];
    }
    Bytes requestId;
    if (faults.silent || !ParseDescrRequest(buf, static_cast<std::size_t>(n), config_.community, requestId))
        return;
    char ip[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
    Reply(DescrResponse(config_.community, requestId, config_.description), ip, ntohs(from.sin_port), snmpFd_);
}

void NetBoard::Run()
{
    std::uint8_t buf[4096];
    while (!stop_) {
        bool silent;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            silent = qv::MonotonicMs() < silentUntil_;
        }
        // The data port follows the reset and the refusal knob.
        if ((faults.refuseTcp || silent) && listenFd_ >= 0)
            CloseFd(listenFd_);
        if (!faults.refuseTcp && !silent && listenFd_ < 0)
            Listen();

        std::vector<pollfd> fds;
        fds.push_back({udpFd_, POLLIN, 0});
        fds.push_back({snmpFd_, POLLIN, 0});
        fds.push_back({discoveryFd_, POLLIN, 0});
        fds.push_back({listenFd_, POLLIN, 0});
        short connEvents = faults.stopReading ? 0 : POLLIN;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!outgoing_.empty())
                connEvents |= POLLOUT;
        }
        fds.push_back({connFd_, connEvents, 0});
        poll(fds.data(), fds.size(), 10);
        if (stop_)
            break;
        if (fds[0].revents & POLLIN)
            OnManagement(udpFd_);
        if (fds[1].revents & POLLIN)
            OnSnmp();
        if (fds[2].revents & POLLIN)
            OnManagement(discoveryFd_);
        if (listenFd_ >= 0 && (fds[3].revents & POLLIN)) {
            const int c = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (c >= 0) {
                DropConnection(); // one connection at a time: the newest wins
                connFd_ = c;
                connectionBytes_ = 0;
                ++connections_;
                connected_ = true;
            }
        }
        if (connFd_ >= 0 && (fds[4].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = recv(connFd_, buf, sizeof buf, 0);
            if (n <= 0) {
                DropConnection();
            } else {
                Bytes reply;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    received_.insert(received_.end(), buf, buf + n);
                    if (dataHandler_)
                        dataHandler_(buf, static_cast<std::size_t>(n), reply);
                    outgoing_.insert(outgoing_.end(), reply.begin(), reply.end());
                }
                connectionBytes_ += n;
                const long limit = faults.closeAfterBytes;
                if (limit >= 0 && connectionBytes_ >= limit)
                    DropConnection();
            }
        }
        if (connFd_ >= 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (pollHandler_) {
                Bytes due;
                pollHandler_(due);
                outgoing_.insert(outgoing_.end(), due.begin(), due.end());
            }
            if (!outgoing_.empty()) {
                const ssize_t n = send(connFd_, outgoing_.data(), outgoing_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0)
                    outgoing_.erase(outgoing_.begin(), outgoing_.begin() + n);
            }
        }
        Flush(false);
    }
}

} // namespace sim
