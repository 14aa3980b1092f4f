/*
 * Plays the printer's side of a serial line, with the time passed in by the caller. Receive sends
 * each byte through one of three input states: idle for raw commands, frame, or pass-through. A
 * complete frame is checked in FrameDone, answered by Execute, altered by a matching fault and
 * queued in outputs_ with a due time; TakeDue hands the bytes out once that time is reached.
 * Execute can switch the input to pass-through, which PassThroughDone ends. Receive, Tick and
 * TakeDue hold mutex_, and the private helpers rely on that.
 */
#include "sim/fiscal/fiscal_printer.h"

#include <algorithm>
#include <cstdio>

namespace sim {

namespace {

constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;
constexpr int kMaxFrame = 2048;
constexpr int kFrameGapMs = 1000;       // a frame's bytes come together
constexpr int kPassThroughGapMs = 2000; // so do the announced raw bytes
constexpr int kAnswerMs = 2;            // the printer's own reaction time
constexpr int kCutLineAfterMs = 100;    // a cut reply's bytes reach the host before the line goes
const std::uint8_t kPrintLogo[7] = {0x1C, 0x70, 0x01, 0x00, 0x1D, 0x56, 0x42};

std::string Hex(std::uint8_t b)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", b);
    return buf;
}

// The byte sum modulo 100 as two decimal characters.
std::string Checksum(const std::uint8_t* p, std::size_t n)
{
    unsigned sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += p[i];
    sum %= 100;
    return std::string{static_cast<char>('0' + sum / 10), static_cast<char>('0' + sum % 10)};
}

// A whole frame: STX, the two-digit number, 'E', the data, its checksum, ETX.
std::vector<std::uint8_t> WholeFrame(int number, const std::string& data)
{
    std::vector<std::uint8_t> frame;
    frame.push_back(kStx);
    frame.push_back(static_cast<std::uint8_t>('0' + number / 10 % 10));
    frame.push_back(static_cast<std::uint8_t>('0' + number % 10));
    frame.push_back('E');
    frame.insert(frame.end(), data.begin(), data.end());
    // STX is left out of the sum. Number 07 with data "4201" adds up to 371, so the checksum is
    // "71".
    std::string cs = Checksum(frame.data() + 1, frame.size() - 1);
    frame.push_back(static_cast<std::uint8_t>(cs[0]));
    frame.push_back(static_cast<std::uint8_t>(cs[1]));
    frame.push_back(kEtx);
    return frame;
}

} // namespace

void FiscalPrinter::Receive(const std::uint8_t* bytes, int count, std::int64_t nowMs)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_)
        return;
    for (int i = 0; i < count; ++i) {
        // A gap inside a frame or a pass-through ends it before this byte counts.
        EndAfterGap(nowMs);
        // Has to follow the gap check, which needs the time of the previous byte. Within one call
        // the time stands still, so only the first byte can reveal a gap.
        lastByteMs_ = nowMs;
        ReceiveByte(bytes[i], nowMs);
        // A CloseLine fault may have closed the line in this very byte; the rest of the batch is
        // then dropped.
        if (closed_)
            return;
    }
}

// Ends an overdue frame or pass-through even when no further byte arrives to reveal the gap.
void FiscalPrinter::Tick(std::int64_t nowMs)
{
    std::lock_guard<std::mutex> lock(mutex_);
    EndAfterGap(nowMs);
}

void FiscalPrinter::EndAfterGap(std::int64_t nowMs)
{
    // The limit itself is still allowed: a pause of 1000 ms continues the frame, 1001 ms abandons
    // it.
    if (input_ == Input::Frame && nowMs - lastByteMs_ > kFrameGapMs) {
        Violation("incomplete frame abandoned (" + std::to_string(pending_.size()) + " bytes)");
        input_ = Input::Idle;
        pending_.clear();
    } else if (input_ == Input::PassThrough && nowMs - lastByteMs_ > kPassThroughGapMs) {
        Violation("pass-through ended early: " + std::to_string(passThroughLeft_) + " bytes missing");
        input_ = Input::Idle;
        passThrough_.clear();
    }
}

void FiscalPrinter::ReceiveByte(std::uint8_t b, std::int64_t now)
{
    switch (input_) {
    case Input::PassThrough:
        passThrough_.push_back(b);
        // Execute enters this state only with a positive count, so the last announced byte brings
        // it to zero.
        if (--passThroughLeft_ <= 0)
            PassThroughDone(now);
        return;
    case Input::Frame:
        // Only ETX ends a frame; an STX inside one is kept as data.
        if (b == kEtx) {
            FrameDone(now);
            return;
        }
        pending_.push_back(b);
        // Byte 2049 drops the frame, and whatever follows is read as raw commands.
        if (pending_.size() > kMaxFrame) {
            Violation("frame longer than " + std::to_string(kMaxFrame) + " bytes");
            input_ = Input::Idle;
            pending_.clear();
        }
        return;
    case Input::Idle: IdleByte(b, now); return;
    }
}

void FiscalPrinter::IdleByte(std::uint8_t b, std::int64_t now)
{
    // With a raw command half received, 0x02 is taken as its next byte and not as the start of a
    // frame.
    if (b == kStx && pending_.empty()) {
        input_ = Input::Frame;
        return;
    }
    pending_.push_back(b);
    RawQuery(now);
}

// The raw commands of the connection test: InitSequence pieces, GS I n and FS | M A2 n.
void FiscalPrinter::RawQuery(std::int64_t now)
{
    while (!pending_.empty()) {
        // A reference, so it follows the erasures below; bytes wanted later must be used before
        // the command is erased.
        const auto& p = pending_;
        std::size_t need = 0;
        bool known = true;
        switch (p[0]) {
        case 0x00: need = 1; break;
        case 0x1B: // ESC @, ESC = 1
            // The second byte decides the length, so two are awaited before it is known.
            need = p.size() < 2 ? 2 : (p[1] == 0x40 ? 2 : 3);
            if (p.size() >= 2 && p[1] != 0x40 && p[1] != 0x3D)
                known = false;
            break;
        case 0x1D: // GS a n, GS j n, GS I n
            need = 3;
            if (p.size() >= 2 && p[1] != 0x61 && p[1] != 0x6A && p[1] != 0x49)
                known = false;
            break;
        case 0x1C: // FS | M A2 n
            need = 5;
            // Compares what has arrived so far, so a wrong byte is noticed without waiting for all
            // five.
            for (std::size_t i = 1; i < p.size() && i < 4; ++i) {
                static const std::uint8_t head[4] = {0x1C, 0x7C, 0x4D, 0xA2};
                if (p[i] != head[i])
                    known = false;
            }
            break;
        default: known = false;
        }
        if (!known) {
            Violation("unexpected byte outside a frame: " + Hex(p[0]));
            // Only the first byte is dropped and the rest is tried again: in 1B 1D 49 01 the 1B is
            // reported and the other three are still answered as GS I 1.
            pending_.erase(pending_.begin());
            continue;
        }
        if (p.size() < need)
            return; // the rest is on its way
        std::vector<std::uint8_t> reply;
        // In loader mode the ID reply gains a leading '1' and a closing zero byte; in normal mode
        // it is the bare ID.
        const bool loader = state_.loaderMode;
        if (p[0] == 0x1D && p[1] == 0x49) {
            if (p[2] == 0x01) {
                reply = loader ? std::vector<std::uint8_t>{'1', state_.printerId, 0}
                               : std::vector<std::uint8_t>{state_.printerId};
            } else if (p[2] == 'A') {
                reply.push_back(loader ? '1' : '_');
                const std::string& text = loader ? state_.bootVersion : state_.firmwareVersion;
                reply.insert(reply.end(), text.begin(), text.end());
                reply.push_back(0);
            }
        } else if (p[0] == 0x1C && loader) {
            std::uint8_t value = p[4] == 0x0A ? state_.bootId
                : p[4] == '*'                 ? static_cast<std::uint8_t>(state_.bootType)
                                              : 0;
            // An unlisted selector is answered with the value 0. Outside loader mode the command
            // is consumed without a reply.
            reply = {'1', value, 0};
        }
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(need));
        if (!reply.empty())
            Queue(now + kAnswerMs, std::move(reply));
    }
}

// The order of the checks decides what a frame leaves behind. A lost frame is not counted. One
// with a wrong checksum is counted but does not touch lastSequence_. One that arrives while the
// printer is busy updates lastSequence_, yet does not run and uses up no fault from TakeFault.
void FiscalPrinter::FrameDone(std::int64_t now)
{
    std::vector<std::uint8_t> body;
    body.swap(pending_);
    // Has to come before Execute, which may set the pass-through state for the bytes that follow.
    input_ = Input::Idle;
    if (TakeLostFrame(body))
        return;
    ++framesReceived_;
    if (state_.loaderMode)
        return; // the boot loader does not speak the fiscal protocol
    // Five bytes are the least: two digits, 'E' and the checksum, with no data.
    if (body.size() < 5 || body[0] < '0' || body[0] > '9' || body[1] < '0' || body[1] > '9' || body[2] != 'E') {
        Violation("malformed frame");
        return;
    }
    std::string sum = Checksum(body.data(), body.size() - 2);
    if (sum[0] != static_cast<char>(body[body.size() - 2]) || sum[1] != static_cast<char>(body[body.size() - 1])) {
        Violation("frame checksum wrong");
        return;
    }
    int sequence = (body[0] - '0') * 10 + (body[1] - '0');
    if (sequence < 1) {
        Violation("frame sequence 00");
    } else if (sequence == lastSequence_) {
        // The host numbers every frame it builds, and some never leave (a port
        // it could not open), so gaps are normal; the same number twice is not.
        Violation("frame sequence " + std::to_string(sequence) + " repeated");
    }
    lastSequence_ = sequence;
    // Queued output means the host did not wait for its reply. Replies that are late on purpose
    // are exempt.
    if (!outputs_.empty() && !lateReplyPending_)
        Violation("frame sent before the reply to the previous one arrived");
    if (now < busyUntil_)
        return; // storing a logo: the printer answers nothing yet

    std::string data(body.begin() + 3, body.end() - 2);
    Fault fault;
    // Taken once per frame, here; the kinds that alter the finished frame are applied in the
    // switch further down.
    bool faulty = TakeFault(data, fault);
    if (faulty && fault.kind == FaultKind::CloseLine) {
        closed_ = true;
        outputs_.clear();
        return;
    }
    int workMs = 0;
    std::string reply;
    // An injected error replaces the command, so Execute does not run and the state stays
    // unchanged.
    if (faulty && fault.kind == FaultKind::ErrCode) {
        reply = Err(fault.value);
    } else if (faulty && fault.kind == FaultKind::ErrText) {
        reply = "ERR--XX";
    } else {
        reply = Execute(data, now, workMs);
    }
    std::int64_t due = now + kAnswerMs + workMs;
    // An overdue answer goes out first: a reply that came after its command's
    // time-out reaches the next exchange. It is the answer held back for the
    // named command, or else the last answer to another command.
    const bool replay = lateFrameGapMs_ >= 0 && lateCommand_.empty() && !lastAnswer_.empty()
        && lastAnswerData_.compare(0, data.size(), data) != 0;
    // Replies begin with their command's text, which is how a last answer to another command is
    // recognised. A held answer goes out once; the replay repeats before every command that
    // differs. The current reply moves back by the gap.
    if (!heldAnswer_.empty() || replay) {
        Queue(now + kAnswerMs, heldAnswer_.empty() ? lastAnswer_ : heldAnswer_);
        heldAnswer_.clear();
        lateReplyPending_ = true;
        due += lateFrameGapMs_;
    }
    // Without a command the stale frame precedes any exchange whose data does not match its start;
    // with one, only that command's.
    const bool stale = !staleData_.empty()
        && (staleCommand_.empty() ? staleData_.compare(0, data.size(), data) != 0
                                  : data.compare(0, staleCommand_.size(), staleCommand_) == 0);
    if (stale) {
        // It carries the number before the current one, and 1 wraps back to 99.
        Queue(now + kAnswerMs, WholeFrame(sequence > 1 ? sequence - 1 : 99, staleData_));
        lateReplyPending_ = true;
        due += staleGapMs_;
    }
    // The command has already run, so its effects stay although no reply is sent.
    if (reply.empty() || (faulty && fault.kind == FaultKind::NoReply))
        return;

    int number = sequence;
    if (ownReplyNumbers_) {
        // Counts from 1 to 99 and then starts at 1 again, skipping 00.
        ownReplyNumber_ = ownReplyNumber_ % 99 + 1;
        number = ownReplyNumber_;
    }
    std::vector<std::uint8_t> frame = WholeFrame(number, reply);
    // Saved before a fault alters the frame, so a replay is intact. Error replies do not replace
    // the last answer.
    if (reply.rfind("ERR", 0) != 0) {
        lastAnswerData_ = reply;
        lastAnswer_ = frame;
    }

    if (faulty) {
        switch (fault.kind) {
        case FaultKind::ShortReply:
            // The length is held between zero and the whole frame, so shortening never adds bytes.
            frame.resize(std::min<std::size_t>(frame.size(), static_cast<std::size_t>(std::max(fault.value, 0))));
            break;
        case FaultKind::BadChecksum:
            // Moves the last checksum digit on by one: "71" becomes "72", and a 9 turns into 0.
            frame[frame.size() - 2] = static_cast<std::uint8_t>('0' + (frame[frame.size() - 2] - '0' + 1) % 10);
            break;
        case FaultKind::WrongLead: frame[3] = 'X'; break;
        case FaultKind::Noise: {
            // A stray STX and an old frame's tail; it comes with the reply, not alone.
            std::vector<std::uint8_t> noise = {0x15, 0xFF, kStx, '4', '2', 'E', '1', '0', '7'};
            frame.insert(frame.begin(), noise.begin(), noise.end());
            break;
        }
        // Unlike LateReply, this does not set lateReplyPending_, so a command sent during the wait
        // is recorded as a violation.
        case FaultKind::Delay: due += fault.value; break;
        case FaultKind::Split: {
            std::size_t half = frame.size() / 2;
            std::vector<std::uint8_t> first(frame.begin(), frame.begin() + static_cast<long>(half));
            std::vector<std::uint8_t> second(frame.begin() + static_cast<long>(half), frame.end());
            // With a due time of 1000 and a fault value of 300, the halves leave at 1000 and 1300.
            Queue(due, std::move(first));
            Queue(due + fault.value, std::move(second));
            return;
        }
        case FaultKind::LateReply:
            due += fault.value;
            Queue(due, std::move(frame));
            lateReplyPending_ = true;
            return;
        case FaultKind::CutLine:
            frame.resize(std::min<std::size_t>(frame.size(), static_cast<std::size_t>(std::max(fault.value, 0))));
            Queue(due, std::move(frame));
            Queue(due + kCutLineAfterMs, {});
            // Marks the empty entry just queued; TakeDue closes the line when it gets there, after
            // the cut reply has left.
            outputs_.back().closesLine = true;
            return;
        default: break;
        }
    }
    // Holds back only the first matching answer until SetLateFrames is called again. The command
    // has run; its reply waits for the next exchange.
    if (!lateCommand_.empty() && !lateCommandHeld_ && data.compare(0, lateCommand_.size(), lateCommand_) == 0) {
        lateCommandHeld_ = true;
        heldAnswer_ = std::move(frame);
        return;
    }
    Queue(due, std::move(frame));
}

void FiscalPrinter::PassThroughDone(std::int64_t now)
{
    input_ = Input::Idle;
    std::vector<std::uint8_t> bytes;
    bytes.swap(passThrough_);
    // The sizes are compared first because std::equal reads as many bytes from kPrintLogo as were
    // received. Anything but an exact match is stored as a new logo.
    if (bytes.size() == sizeof kPrintLogo && std::equal(bytes.begin(), bytes.end(), kPrintLogo)) {
        if (state_.logo.empty())
            Violation("logo print without a stored logo");
        else
            ++state_.logoPrints;
        return;
    }
    state_.logo = std::move(bytes);
    ++state_.logoDownloads;
    // Frames stay unanswered until then, but raw queries are still served.
    busyUntil_ = now + logoBusyMs_;
}

void FiscalPrinter::Queue(std::int64_t due, std::vector<std::uint8_t> bytes)
{
    // Replies leave in order: nothing overtakes (or joins) a reply that is still due.
    if (!outputs_.empty())
        due = std::max(due, lastDue_ + 1);
    // A reply due at 50 behind one due at 80 is moved to 81.
    lastDue_ = due;
    outputs_.push_back({due, std::move(bytes)});
}

std::vector<std::uint8_t> FiscalPrinter::TakeDue(std::int64_t nowMs)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::uint8_t> out;
    while (!outputs_.empty() && outputs_.front().due <= nowMs) {
        auto& o = outputs_.front();
        // Bytes gathered before this entry are still returned; entries after it are discarded.
        if (o.closesLine) {
            closed_ = true;
            outputs_.clear();
            break;
        }
        out.insert(out.end(), o.bytes.begin(), o.bytes.end());
        outputs_.pop_front();
    }
    // With nothing left to deliver, the next early frame counts as a violation again.
    if (outputs_.empty())
        lateReplyPending_ = false;
    return out;
}

std::int64_t FiscalPrinter::NextDueMs() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // -1 means that nothing is waiting; otherwise the time may already have passed.
    return outputs_.empty() ? -1 : outputs_.front().due;
}

// Runs before the frame is checked, so a malformed frame can be lost as well. An empty command
// matches any frame of at least five bytes.
bool FiscalPrinter::TakeLostFrame(const std::vector<std::uint8_t>& body)
{
    if (body.size() < 5)
        return false;
    const std::string data(body.begin() + 3, body.end() - 2);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->kind != FaultKind::Lost || data.compare(0, it->command.size(), it->command) != 0)
            continue;
        // Erasing invalidates the iterator, so the loop is left right after it.
        if (--it->times <= 0)
            faults_.erase(it);
        return true;
    }
    return false;
}

bool FiscalPrinter::TakeFault(const std::string& data, Fault& out)
{
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        // Lost faults belong to TakeLostFrame and must not be used up here. Among the others, the
        // one added first wins.
        if (it->kind == FaultKind::Lost || data.compare(0, it->command.size(), it->command) != 0)
            continue;
        // Copied before the erase, which may destroy the entry.
        out = *it;
        if (--it->times <= 0)
            faults_.erase(it);
        return true;
    }
    return false;
}

void FiscalPrinter::AddFault(const Fault& fault)
{
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.push_back(fault);
}

void FiscalPrinter::SetLongCommandDelayMs(int ms)
{
    SetLocked(longCommandDelayMs_, ms);
}

void FiscalPrinter::SetLogoBusyMs(int ms)
{
    SetLocked(logoBusyMs_, ms);
}

void FiscalPrinter::SetPrintBusyMs(int ms)
{
    SetLocked(printBusyMs_, ms);
}

void FiscalPrinter::SetOwnReplyNumbers(bool on)
{
    SetLocked(ownReplyNumbers_, on);
}

void FiscalPrinter::SetLateFrames(int gapMs, const std::string& command)
{
    std::lock_guard<std::mutex> lock(mutex_);
    lateFrameGapMs_ = gapMs;
    // A negative gap turns the late answers off. Each call also drops a held answer and lets the
    // next match be held.
    lateCommand_ = gapMs >= 0 ? command : std::string();
    lateCommandHeld_ = false;
    heldAnswer_.clear();
}

void FiscalPrinter::SetStaleFrame(const std::string& data, int gapMs, const std::string& command)
{
    std::lock_guard<std::mutex> lock(mutex_);
    staleData_ = data;
    staleGapMs_ = gapMs;
    // Empty data turns the stale frame off, whatever command is given.
    staleCommand_ = data.empty() ? std::string() : command;
}

void FiscalPrinter::SetCts(bool on)
{
    SetLocked(cts_, on);
}

bool FiscalPrinter::Cts() const
{
    return GetLocked(cts_);
}

void FiscalPrinter::CloseLine()
{
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    // Replies still queued are lost, as on a line that drops.
    outputs_.clear();
}

bool FiscalPrinter::LineClosed() const
{
    return GetLocked(closed_);
}

FiscalState FiscalPrinter::State() const
{
    return GetLocked(state_);
}

void FiscalPrinter::SetState(const FiscalState& state)
{
    // Replaces the whole state, so changes made by commands since the caller's State() copy are
    // overwritten.
    SetLocked(state_, state);
}

int FiscalPrinter::FramesReceived() const
{
    return GetLocked(framesReceived_);
}

std::vector<std::string> FiscalPrinter::Violations() const
{
    return GetLocked(violations_);
}

void FiscalPrinter::AddViolation(const std::string& text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Violation(text);
}

void FiscalPrinter::ClearViolations()
{
    std::lock_guard<std::mutex> lock(mutex_);
    violations_.clear();
}

void FiscalPrinter::Violation(const std::string& text)
{
    // Takes no lock because its callers hold mutex_ already; locking again would deadlock.
    // AddViolation is the locking way in.
    violations_.push_back(text);
}

std::string FiscalPrinter::Err(int code) const
{
    // Code 2 gives "ERR--02"; only the last two digits are kept. FrameDone recognises error
    // replies by the "ERR" at the start.
    std::string digits{static_cast<char>('0' + (code / 10) % 10), static_cast<char>('0' + code % 10)};
    return "ERR--" + digits;
}

bool FiscalPrinter::IsLongCommand(const std::string& data) const
{
    // Compared by prefix, so the parameters do not matter.
    return data.rfind("301701", 0) == 0 || data.rfind("309701", 0) == 0 || data.rfind("310521", 0) == 0;
}

} // namespace sim
