/*
 * Carries out one request and reply at a time over the line. SendCommand and SendQuery both go
 * through Exchange, which builds the frame and lets Transact open the port if needed, drain old
 * bytes, write, and poll until an acceptable frame ends or the deadline passes. Requests that
 * ended unanswered are kept in unanswered_, so that their late replies are not mistaken for the
 * answer to a newer one. While it waits, Transact pumps the host, so handlers can run in the
 * middle of an exchange: busy_ keeps them from starting another, and the cancel flags let them end
 * it.
 */
#include <algorithm>
#include <cstring>

#include "fiscal/core/code_page_857.h"
#include "fiscal/core/command_codes.h"
#include "fiscal/core/fiscal_frame.h"
#include "fiscal/core/orvex_printer.h"
#include "fiscal/core/status_texts.h"
#include "platform/host.h"

namespace kv {

namespace {
// The raw connection test: InitSequence, IdentifyQuery 1 and 'A',
// WriteModeQuery 0x0A and '*'.
const std::uint8_t kConnectionTest[32] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x1B, 0x3D, 0x01, 0x1B, 0x40, 0x1D, 0x61, 0x00, 0x1D, 0x6A, 0x00,
    0x1D, 0x49, 0x01, 0x1D, 0x49, 0x41, 0x1C, 0x7C, 0x4D, 0xA2, 0x0A, 0x1C, 0x7C, 0x4D, 0xA2, 0x2A,
};
// Short, so that a waiting exchange gets back to its cancel check and the pump about every 20 ms.
constexpr int kPollReadMs = 20;
constexpr int kConnectionTestMs = 1000;

bool BeginsWith(const std::string& text, const std::string& prefix)
{
    // A text shorter than the prefix does not match, while an empty prefix matches everything;
    // RememberUnanswered relies on this when it refuses empty requests.
    return text.compare(0, prefix.size(), prefix) == 0;
}
} // namespace

// One exchange at a time: a handler run by a pump must not start another.
class TOrvexPrinter::BusyScope {
public:
    explicit BusyScope(bool& flag) : flag_(flag) { flag_ = true; }
    // Clearing in the destructor covers each early return of the functions that hold the scope.
    ~BusyScope() { flag_ = false; }

private:
    bool& flag_;
};

TOrvexPrinter::TOrvexPrinter() : TOrvexPrinter(MakeSerialFiscalLine())
{
}

TOrvexPrinter::TOrvexPrinter(std::unique_ptr<FiscalLine> line) : line_(std::move(line))
{
}

TOrvexPrinter::~TOrvexPrinter()
{
    if (line_)
        line_->Close();
}

bool TOrvexPrinter::IsPortOpen() const
{
    return line_ && line_->IsOpen();
}

bool TOrvexPrinter::OpenPrinterPort()
{
    if (IsPortOpen()) {
        lastStatus_ = kStatusOk;
        return true;
    }
    portHeld_.reset();
    // A client without a line reports a failed open instead of dereferencing null.
    int rc = line_ ? line_->Open(portNumber_) : kStatusOpenFailed;
    if (rc != 0) {
        lastStatus_ = rc == kStatusLineSettings ? kStatusLineSettings
            : rc == kStatusTimeouts             ? kStatusTimeouts
                                                : kStatusOpenFailed;
        // Asked before the Close below, since HeldBy describes the Open just made. A holder of 0
        // (process not known) still fills the optional, so the port counts as held.
        if (lastStatus_ == kStatusOpenFailed)
            if (const std::optional<int> holder = line_ ? line_->HeldBy() : std::nullopt)
                portHeld_ = PortHeld{portNumber_, *holder};
        if (line_)
            line_->Close();
        return false;
    }
    replyTimeout_ = kReplyTimeoutSeconds;
    lastStatus_ = kStatusOk;
    return true;
}

void TOrvexPrinter::ClosePrinterPort()
{
    if (line_)
        line_->Close();
    ClearCancel();
    actionActive_ = false;
}

void TOrvexPrinter::BeginAction()
{
    ClearCancel();
    actionActive_ = true;
}

bool TOrvexPrinter::SetRtsCtsFlow(bool on)
{
    return IsPortOpen() && line_->SetRtsCtsFlow(on);
}

void TOrvexPrinter::bCancelClick()
{
    // A cancel belongs to the action under way; there is none.
    if (!busy_ && !actionActive_ && !IsPortOpen())
        return;
    // Two marks with different lives: the state is used up by the one exchange that ends on it,
    // while the request flag stays until ClearCancel, so that a sequence of commands can stop too.
    cancelState_ = 2;
    cancelRequested_ = true;
}

void TOrvexPrinter::ClearCancel()
{
    cancelState_ = 0;
    cancelRequested_ = false;
}

bool TOrvexPrinter::TakeCancel()
{
    if (cancelState_ != 2)
        return false;
    cancelState_ = 0;
    lastStatus_ = kStatusCancelled;
    return true;
}

void TOrvexPrinter::DumpTraffic(const std::uint8_t* bytes, int count, char direction)
{
    dump_.Write(bytes, count, direction);
}

const std::string& TOrvexPrinter::BuildFrame(const std::string& data)
{
    frameSequence_ = NextSequence(frameSequence_);
    // With sequence 7, "4201" becomes STX, "07E4201", the checksum "71", ETX.
    requestFrame_ = BuildWireFrame(frameSequence_, ToWire(data));
    return requestFrame_;
}

// Empties the line before a new frame, so that bytes left from earlier exchanges are not read as
// its reply. It stops at the first poll that brings nothing.
void TOrvexPrinter::Drain()
{
    std::string drained;
    // Bounded: a line that never stops talking must not hold the exchange.
    for (int i = 0; i < DrainMaxReads; ++i) {
        int n = line_->Read(receiveBuffer_.data(), kReceiveBufferSize, kPollReadMs);
        if (n <= 0)
            break;
        DumpTraffic(receiveBuffer_.data(), n, 'D');
        // Joined before they are examined, because one frame may be spread over several reads.
        drained.append(reinterpret_cast<const char*>(receiveBuffer_.data()), static_cast<std::size_t>(n));
    }
    ForgetAnsweredIn(drained);
}

void TOrvexPrinter::ForgetAnsweredIn(const std::string& bytes)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t from = 0;
    for (std::size_t end = bytes.find(kEtx); end != std::string::npos; end = bytes.find(kEtx, from)) {
        // Each piece runs up to an ETX. Noise in front does no harm, as CheckReply judges the last
        // frame start; bytes after the final ETX are left out.
        ReplyCheck check = CheckReply(data + from, static_cast<int>(end + 1 - from));
        if (check.status == kStatusOk)
            TakeLateAnswer(check.data);
        from = end + 1;
    }
}

// Matches by prefix and removes a single entry per reply.
bool TOrvexPrinter::TakeLateAnswer(const std::string& replyData)
{
    const auto late = std::find_if(unanswered_.begin(), unanswered_.end(),
                                   [&replyData](const std::string& text) { return BeginsWith(replyData, text); });
    if (late == unanswered_.end())
        return false;
    unanswered_.erase(late);
    return true;
}

std::string TOrvexPrinter::RequestText() const
{
    // Skips STX, two sequence digits and 'E' in front, and leaves off two checksum digits and ETX
    // behind: an 11-byte frame holds 4 bytes of text. Needs a frame made by BuildFrame.
    return requestFrame_.substr(4, requestFrame_.size() - 7);
}

void TOrvexPrinter::RememberUnanswered()
{
    const std::string request = RequestText();
    // An empty text would match any reply and make it look late. A text already in the list is not
    // added twice.
    if (!request.empty() && std::find(unanswered_.begin(), unanswered_.end(), request) == unanswered_.end())
        unanswered_.push_back(request);
}

bool TOrvexPrinter::IsForeignFrame(int received, ReplyMatch match)
{
    ReplyCheck check = CheckReply(receiveBuffer_.data(), received);
    // Damaged frames and error replies name no command, so they end the wait with their own
    // status.
    if (check.status != kStatusOk)
        return false;
    const std::string request = RequestText();
    // Must come before the late-answer test: when a timed-out command is sent again, its text is
    // still in the list, and the awaited reply would be passed over.
    if (BeginsWith(check.data, request))
        return false;
    if (TakeLateAnswer(check.data))
        return true;
    return match == ReplyMatch::Echo || AnswersAnotherCommand(check.data, request);
}

void TOrvexPrinter::Transact(int timeoutSeconds, ReplyMatch match)
{
    if (busy_)
        return;
    BusyScope busy(busy_);
    if (!OpenPrinterPort())
        return;
    // Set after the open, which puts the default back when it really opens the port.
    replyTimeout_ = timeoutSeconds;
    Drain();
    // A cancel that came before the frame went out keeps the frame from going out.
    if (TakeCancel())
        return;
    receiveBuffer_.fill(0);
    const auto* frame = reinterpret_cast<const std::uint8_t*>(requestFrame_.data());
    const int frameLength = static_cast<int>(requestFrame_.size());
    // A partly written frame counts as not sent. Closing the port makes the next exchange open it
    // afresh.
    if (line_->Write(frame, frameLength) != frameLength) {
        lastStatus_ = kStatusSendFailed;
        line_->Close();
        return;
    }
    DumpTraffic(frame, frameLength, 'W');

    qv::Host& host = qv::CurrentHost();
    lastStatus_ = kStatusBadReply;
    // Fixed once: frames passed over do not extend the wait.
    const std::int64_t deadline = host.NowMs() + std::int64_t(replyTimeout_) * 1000;
    int received = 0;
    for (;;) {
        if (TakeCancel()) {
            // The frame is already out, so the printer may still answer it; the cancel before the
            // write needs no such note.
            RememberUnanswered();
            return;
        }
        if (host.NowMs() > deadline || received >= kReceiveBufferSize)
            break;
        // Appended behind what came before, since a reply can arrive in pieces; the count shrinks
        // so the buffer cannot overrun.
        int n = line_->Read(receiveBuffer_.data() + received, kReceiveBufferSize - received, kPollReadMs);
        if (n < 0) {
            lastStatus_ = kStatusReceiveFailed;
            return;
        }
        if (n > 0) {
            received += n;
            // The reply is taken whatever its sequence number: a printer may number its replies itself.
            if (receiveBuffer_[received - 1] == static_cast<std::uint8_t>(kEtx)) {
                if (!IsForeignFrame(received, match))
                    break;
                // An answer to an earlier command that came after its time-out.
                DumpTraffic(receiveBuffer_.data(), received, 'D');
                // Starts over at the front of the buffer for the real answer.
                received = 0;
            }
        }
        // Handlers run here, which is how a cancel can arrive during the wait.
        host.Pump();
    }
    DumpTraffic(receiveBuffer_.data(), received, 'R');
    // Also reached on time-out: with nothing received the request is remembered below, while bytes
    // that form no valid frame give an error status and are not waited for later.
    ReplyCheck check = CheckReply(receiveBuffer_.data(), received);
    lastStatus_ = check.status;
    if (check.status == kStatusOk) {
        replyWire_ = check.data;
        replyData_ = FromWire(check.data);
    } else if (check.status == kStatusNoReply) {
        RememberUnanswered();
    }
}

int TOrvexPrinter::SendCommand(const std::string& data, int timeoutSeconds)
{
    return Exchange(data, timeoutSeconds, ReplyMatch::FirstFrame);
}

int TOrvexPrinter::SendQuery(const std::string& data)
{
    return Exchange(data, kReplyTimeoutSeconds, ReplyMatch::Echo);
}

int TOrvexPrinter::Exchange(const std::string& data, int timeoutSeconds, ReplyMatch match)
{
    // Never a second exchange inside the one that waits; the waiting one's state stays.
    if (busy_)
        return kStatusSendFailed;
    // Cleared first, so that after a failed exchange the field readers find nothing instead of the
    // previous reply.
    replyData_.clear();
    replyWire_.clear();
    BuildFrame(data);
    Transact(timeoutSeconds, match);
    return lastStatus_;
}

bool TOrvexPrinter::TestConnection()
{
    if (busy_)
        return false;
    BusyScope busy(busy_);
    if (!OpenPrinterPort())
        return false;
    receiveBuffer_.fill(0);
    if (line_->Write(kConnectionTest, sizeof kConnectionTest) != static_cast<int>(sizeof kConnectionTest)) {
        lastStatus_ = kStatusSendFailed;
        return false;
    }
    lastStatus_ = kStatusNoReply;
    qv::Host& host = qv::CurrentHost();
    const std::int64_t deadline = host.NowMs() + kConnectionTestMs;
    while (host.NowMs() <= deadline) {
        // Each read starts at the front of the buffer, so the three bytes must come in one read;
        // smaller pieces are not added up.
        int n = line_->Read(receiveBuffer_.data(), kReceiveBufferSize, kPollReadMs);
        if (n < 0) {
            lastStatus_ = kStatusReceiveFailed;
            break;
        }
        if (n >= 3) {
            lastStatus_ = kStatusOk;
            ClosePrinterPort();
            return true;
        }
    }
    ClosePrinterPort();
    return false;
}

// Leaves lastStatus_ alone, so the time-out or cancel that led here is still the one reported.
bool TOrvexPrinter::AwaitLateReply(int timeoutMs)
{
    if (busy_ || !IsPortOpen())
        return false;
    BusyScope busy(busy_);
    qv::Host& host = qv::CurrentHost();
    const std::int64_t deadline = host.NowMs() + timeoutMs;
    std::string drained;
    bool ended = false;
    while (!ended && host.NowMs() <= deadline) {
        int n = line_->Read(receiveBuffer_.data(), kReceiveBufferSize, kPollReadMs);
        if (n < 0)
            break;
        if (n > 0) {
            DumpTraffic(receiveBuffer_.data(), n, 'D');
            drained.append(reinterpret_cast<const char*>(receiveBuffer_.data()), static_cast<std::size_t>(n));
            ended = receiveBuffer_[n - 1] == static_cast<std::uint8_t>(kEtx);
        }
        if (!ended)
            host.Pump();
    }
    // Done even when the wait ran out, as whole frames may stand before an unfinished one.
    ForgetAnsweredIn(drained);
    return ended;
}

std::string TOrvexPrinter::GetLastErrorText() const
{
    // A held port is not a broken cable: the user must know which to look for.
    if (lastStatus_ == kStatusOpenFailed && portHeld_)
        return PortInUseText(portHeld_->port, portHeld_->holderPid) + ". (" + std::to_string(lastStatus_) + ")";
    // portHeld_ stays set until the next attempt to open, so the status is tested with it above;
    // other failures get their usual text here.
    return StatusErrorText(lastStatus_);
}

} // namespace kv
