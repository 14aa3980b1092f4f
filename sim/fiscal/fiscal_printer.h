#pragma once
// The simulated fiscal printer: the printer's side of the framed protocol,
// the pass-through logo bytes and the raw identification queries. Fed with
// the bytes the host sends and asked for the bytes due at a given time, so
// the same model runs on a pseudo-terminal (real time) or in-process
// (virtual time). Thread-safe: every call takes the printer's lock.
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "sim/fiscal/fiscal_state.h"

namespace sim {

enum class FaultKind {
    NoReply,     // the command gets no answer
    ShortReply,  // the reply is cut to `value` bytes
    BadChecksum, // the reply's checksum is off by one
    WrongLead,   // the reply's 'E' is replaced
    ErrCode,     // "ERR" with the code `value` (two digits)
    ErrText,     // "ERR" whose code characters are not digits
    Delay,       // the reply comes `value` ms late (the printer works meanwhile)
    Split,       // the reply comes in two pieces, `value` ms apart
    Noise,       // noise with a stray STX and an old frame's tail comes first
    LateReply,   // the reply comes after `value` ms, later replies queue behind it
    CloseLine,   // the line goes away when the command arrives
    Lost,        // the frame never reaches the printer: nothing done, nothing answered
    CutLine,     // the command is done; `value` bytes of its reply go out, then the line goes away
};

// A fault applied to the next `times` commands whose data starts with
// `command` (empty: any command).
struct Fault {
    std::string command;
    FaultKind kind = FaultKind::NoReply;
    int value = 0;
    int times = 1;
};

class FiscalPrinter {
public:
    FiscalPrinter() = default;
    explicit FiscalPrinter(const FiscalState& state) : state_(state) {}

    // Bytes from the host at time `nowMs`.
    void Receive(const std::uint8_t* bytes, int count, std::int64_t nowMs);
    // Bytes due for the host at `nowMs` (removed from the queue).
    std::vector<std::uint8_t> TakeDue(std::int64_t nowMs);
    // Time of the next pending output, or -1.
    std::int64_t NextDueMs() const;
    // Housekeeping at `nowMs` (frame and pass-through time-outs).
    void Tick(std::int64_t nowMs);

    void AddFault(const Fault& fault);
    // Long commands (serial number, journal format, journal report) take this long.
    void SetLongCommandDelayMs(int ms);
    // After a logo, frames get no answer for this long (the printer stores it).
    void SetLogoBusyMs(int ms);
    // After a journal report, frames get no answer for this long (the printer prints).
    void SetPrintBusyMs(int ms);
    // Replies carry the printer's own running number instead of the request's.
    void SetOwnReplyNumbers(bool on);
    // Before each reply, the printer's last answer to another command comes
    // once more, as an answer that came late would; the reply follows `gapMs`
    // after it. Negative: off. With `command`, only the first answer to a
    // command whose data starts with it comes late instead: held back past
    // the host's time-out, it goes out when the next frame arrives, `gapMs`
    // before that frame's reply.
    void SetLateFrames(int gapMs, const std::string& command = {});
    // Before the reply to each command whose data starts with `command`
    // (empty: each command that `data` does not answer), a stale frame of
    // another command comes: a whole, valid frame with `data` and another
    // sequence number, `gapMs` before the reply. Empty `data`: off.
    void SetStaleFrame(const std::string& data, int gapMs, const std::string& command = {});
    // CTS as the in-process line reports it (a pseudo-terminal has none).
    void SetCts(bool on);
    bool Cts() const;

    // The line went away (a CloseLine fault or CloseLine()).
    void CloseLine();
    bool LineClosed() const;

    FiscalState State() const;
    void SetState(const FiscalState& state);
    // Frames taken, replies sent (whole frames), for tests.
    int FramesReceived() const;

    // Host behaviour the printer's protocol does not allow.
    std::vector<std::string> Violations() const;
    void AddViolation(const std::string& text);
    void ClearViolations();

private:
    enum class Input { Idle, Frame, PassThrough };
    struct Output {
        std::int64_t due;
        std::vector<std::uint8_t> bytes;
        bool closesLine = false; // the line goes away when it is due
    };

    // Abandons a frame or pass-through whose bytes stopped too long ago (lock held).
    void EndAfterGap(std::int64_t nowMs);
    void ReceiveByte(std::uint8_t b, std::int64_t now);
    void IdleByte(std::uint8_t b, std::int64_t now);
    void RawQuery(std::int64_t now);
    void FrameDone(std::int64_t now);
    // Whether a Lost fault takes the frame of this body (sequence, 'E', data, checksum).
    bool TakeLostFrame(const std::vector<std::uint8_t>& body);
    void PassThroughDone(std::int64_t now);
    // Answers one valid frame's data; returns the reply data (empty: no reply).
    std::string Execute(const std::string& data, std::int64_t now, int& workMs);
    std::string Err(int code) const;
    void Violation(const std::string& text);
    void Queue(std::int64_t due, std::vector<std::uint8_t> bytes);
    bool TakeFault(const std::string& data, Fault& out);
    bool IsLongCommand(const std::string& data) const;

    // One field written or read under the lock the pty thread shares.
    template <typename T>
    void SetLocked(T& field, const T& value)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        field = value;
    }
    template <typename T>
    T GetLocked(const T& field) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return field;
    }

    mutable std::mutex mutex_;
    FiscalState state_;
    std::vector<Fault> faults_;
    std::deque<Output> outputs_;
    std::vector<std::string> violations_;
    Input input_ = Input::Idle;
    std::vector<std::uint8_t> pending_; // frame bytes or raw query bytes
    std::int64_t lastByteMs_ = 0;
    int lastSequence_ = 0;
    bool ownReplyNumbers_ = false;
    int ownReplyNumber_ = 40; // apart from the host's numbers, which start at 1
    int lateFrameGapMs_ = -1;
    std::string lateCommand_;              // whose one answer comes late; empty: replay before every reply
    bool lateCommandHeld_ = false;         // that answer was held back already
    std::vector<std::uint8_t> heldAnswer_; // and waits for the next frame
    std::string lastAnswerData_;           // data of the last plain answer (no error)
    std::vector<std::uint8_t> lastAnswer_; // and that answer as it went out
    std::string staleData_;                // the stale frame's data; empty: none
    std::string staleCommand_;             // before whose replies it comes; empty: any other's
    int staleGapMs_ = 0;
    int framesReceived_ = 0;
    std::int64_t lastDue_ = 0;
    bool lateReplyPending_ = false;
    std::int64_t passThroughLeft_ = 0;
    std::vector<std::uint8_t> passThrough_;
    std::int64_t busyUntil_ = 0;
    int longCommandDelayMs_ = 20;
    int logoBusyMs_ = 0;
    int printBusyMs_ = 0;
    bool cts_ = true;
    bool closed_ = false;
};

} // namespace sim
