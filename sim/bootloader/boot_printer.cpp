/*
 * Simulates the printer side of the boot-loader protocol as a state machine driven by the caller's
 * clock. Receive buffers host bytes and Process cuts them into frames, which are logged, matched
 * against the configured faults and handled according to the current mode. Replies are queued with
 * a due time and the line settings in force, and TakeReady hands them out once due. Block data,
 * the echo test and read-back each have a state of their own, in which bytes bypass the command
 * matcher. A restart drops partial input and ends in normal mode, or in write mode if programming
 * was begun and not ended.
 */
#include "sim/bootloader/boot_printer.h"

#include <algorithm>

#include "sim/bootloader/printer_crc32.h"
#include "sim/bootloader/srecord_line.h"
#include "sim/bootloader/version_block.h"

namespace sim {

namespace {
// The explicit length is needed because the sequence begins with zero bytes; a plain C string
// would end at once. MatchCommand relies on there being exactly five of them.
const std::string kInit("\x00\x00\x00\x00\x00\x1B\x3D\x01\x1B\x40\x1D\x61\x00\x1D\x6A\x00", 16);
const std::string kPath("\x1D\x28\x7A\x01\x00\x30", 6);
constexpr std::size_t kLogHead = 32;
constexpr std::int64_t kNever = -1;

std::string Status(int b)
{
    return std::string{'1', char(b), '\0'};
}

std::string Text(char lead, const std::string& text)
{
    std::string s(1, lead);
    s += text;
    s += '\0';
    return s;
}

// Each char goes through uint8_t first, since a signed char of 0x80 or more would spread its sign
// over the upper bits. The caller must make sure that four bytes exist from `at` on.
std::uint32_t Be32(const std::string& b, std::size_t at)
{
    return std::uint32_t(std::uint8_t(b[at])) << 24 | std::uint32_t(std::uint8_t(b[at + 1])) << 16
        | std::uint32_t(std::uint8_t(b[at + 2])) << 8 | std::uint32_t(std::uint8_t(b[at + 3]));
}

std::uint32_t Le32(const std::string& b, std::size_t at)
{
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8
        | std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

// Gives the byte expected at position i of the echo test: 1, 1, 2, 3, 4 and so on up to 255, then
// a closing 0 at position 256. Only position 0 departs from the plain count, so that 0 stays
// reserved for the end.
int EchoExpected(int i)
{
    if (i >= 256)
        return 0;
    if (i < 2)
        return 1;
    int k = i / 2;
    return i % 2 == 0 ? 2 * k : 2 * k + 1;
}

int ParityFromCode(int p)
{
    return p == 1 ? 0 : p == 3 ? 1 : 2;
}
} // namespace

// The other members are built from options_, not from the parameter, which has been moved from by
// then.
BootPrinter::BootPrinter(BootOptions options)
    : options_(std::move(options)), current_(options_.identity), flash_(options_.flashRanges, options_.sectorSize),
      line_(options_.line)
{
    if (options_.startInWriteMode)
        mode_ = BootMode::Write;
}

// ---- time and input ------------------------------------------------------

void BootPrinter::Poll(std::int64_t nowMs)
{
    FinishRestartIfDue(nowMs);
    if (mode_ == BootMode::Restarting || options_.frameTimeoutMs <= 0)
        return;
    // Only unfinished block data or buffered bytes can time out. Waiting for the next echo or
    // read-back byte leaves in_ empty, so those states may last as long as the host likes.
    bool partial = state_ == State::BlockData || !in_.empty();
    // Silence counts from the last byte in or the last reply out, whichever is later.
    std::int64_t quietSince = std::max(lastByteAt_, lastReadyAt_);
    if (partial && nowMs - quietSince > options_.frameTimeoutMs) {
        // The sender gave up on this frame; a boot loader that waited on would
        // swallow the next frames as data.
        if (state_ == State::BlockData)
            LogFrame(Frame::Garbage, -2, blockData_, nowMs).size = blockData_.size();
        in_.clear();
        blockData_.clear();
        state_ = State::Command;
    }
}

void BootPrinter::Receive(std::string_view bytes, std::int64_t nowMs)
{
    // Polling before the append matters: an expired fragment is dropped first. Otherwise the new
    // bytes would refresh lastByteAt_ and be glued to the stale ones.
    Poll(nowMs);
    if (mode_ == BootMode::Restarting)
        return; // nobody listens while the printer starts
    if (bytes.empty())
        return;
    chatterMs_ = 0; // the host spoke: the chatter is over
    lastByteAt_ = nowMs;
    in_.append(bytes.data(), bytes.size());
    Process(nowMs);
}

void BootPrinter::ResetLine(std::int64_t nowMs)
{
    FinishRestartIfDue(nowMs);
    // Logged before the restart begins, so the entry records the mode the line reset struck.
    LogFrame(Frame::ResetLine, -1, std::string(), nowMs);
    StartRestart(nowMs);
}

BootMode BootPrinter::Mode(std::int64_t nowMs)
{
    FinishRestartIfDue(nowMs);
    return mode_;
}

std::vector<OutputChunk> BootPrinter::TakeReady(std::int64_t nowMs)
{
    Poll(nowMs);
    Chatter(nowMs);
    std::vector<OutputChunk> ready;
    // Emit keeps the due times from falling, so the first chunk that is not yet due ends the
    // search.
    while (!out_.empty() && out_.front().readyAtMs <= nowMs) {
        ready.push_back(std::move(out_.front()));
        out_.pop_front();
    }
    return ready;
}

// Tells the caller when to call TakeReady next: the earlier of the queue's front and the next
// chatter byte, or -1 when neither is pending.
std::int64_t BootPrinter::NextReadyAt() const
{
    if (out_.empty())
        return chatterMs_ > 0 ? chatterAt_ : kNever;
    return chatterMs_ > 0 ? std::min(chatterAt_, out_.front().readyAtMs) : out_.front().readyAtMs;
}

void BootPrinter::Chatter(std::int64_t now)
{
    // Catches up on each period missed since the last call. With a period of 20, chatterAt_ at 100
    // and now at 145, bytes go out for 100, 120 and 140, and the next is set for 160.
    for (; chatterMs_ > 0 && chatterAt_ <= now; chatterAt_ += chatterMs_)
        Emit(std::string(1, '\x11'), chatterAt_);
}

std::vector<LoggedFrame> BootPrinter::LogOf(Frame frame) const
{
    std::vector<LoggedFrame> out;
    for (const LoggedFrame& f : log_)
        if (f.frame == frame)
            out.push_back(f);
    return out;
}

// Consumes as many whole units as the buffer holds; pos marks what has been used, and the rest
// stays in in_ for the next call. The state is tested anew on each turn, because a handled frame
// can change how the following bytes must be read.
void BootPrinter::Process(std::int64_t now)
{
    std::size_t pos = 0;
    while (pos < in_.size() && mode_ != BootMode::Restarting) {
        if (state_ == State::BlockData) {
            std::size_t need = blockLength_ - blockData_.size();
            std::size_t take = std::min(need, in_.size() - pos);
            // Cuts the block off at an exact byte. With resetAfter 1000, 900 bytes collected and
            // 300 arriving, 100 more are taken, the 1000 are logged and the restart begins. A
            // value of 0 restarts on the first data byte and keeps none.
            if (blockFaults_.reset && blockFaults_.resetAfter >= 0) {
                std::size_t left = std::size_t(blockFaults_.resetAfter) > blockData_.size()
                    ? std::size_t(blockFaults_.resetAfter) - blockData_.size()
                    : 0;
                if (left <= take) {
                    blockData_.append(in_, pos, left);
                    LogFrame(Frame::BlockData, -1, blockData_, now).size = blockData_.size();
                    blockData_.clear();
                    StartRestart(now);
                    break;
                }
            }
            blockData_.append(in_, pos, take);
            pos += take;
            if (blockData_.size() == blockLength_)
                FinishBlock(now);
            continue;
        }
        if (state_ == State::Echo) {
            std::uint8_t b = std::uint8_t(in_[pos]);
            // The byte is not consumed, so the next turn reads it again as the start of a command.
            if (b != EchoExpected(echoIndex_)) {
                state_ = State::Command; // not an echo byte: the host moved on
                continue;
            }
            ++pos;
            HandleEchoByte(b, now);
            continue;
        }
        if (state_ == State::ReadBack) {
            std::uint8_t b = std::uint8_t(in_[pos]);
            // Anything but the two acknowledge bytes ends the read-back and is parsed as a
            // command.
            if (b != 0x81 && b != 0x01) {
                state_ = State::Command;
                continue;
            }
            ++pos;
            HandleReadBackByte(b, now);
            continue;
        }
        Match m = MatchCommand(pos);
        if (m.kind == Match::NeedMore)
            break;
        if (m.kind == Match::Unknown) {
            // Dropping a single byte lets the matcher find a frame that starts right behind the
            // garbage.
            LogCoalesced(Frame::Garbage, in_.substr(pos, 1), now);
            ++pos;
            continue;
        }
        if (m.kind == Match::Zeros) {
            LogCoalesced(Frame::ZeroFill, in_.substr(pos, m.length), now);
            pos += m.length;
            continue;
        }
        // The frame is copied out because a restart inside Handle clears in_.
        std::string frame = in_.substr(pos, m.length);
        pos += m.length;
        Handle(m.frame, frame, now);
    }
    if (mode_ == BootMode::Restarting)
        in_.clear();
    else
        in_.erase(0, pos);
}

// Looks at the buffer from pos without consuming anything; pos must lie inside it, as the first
// byte is read unconditionally. An incomplete frame gives NeedMore, and Poll discards it if the
// remainder does not come in time.
BootPrinter::Match BootPrinter::MatchCommand(std::size_t pos) const
{
    Match m;
    const std::size_t avail = in_.size() - pos;
    auto at = [&](std::size_t i) { return std::uint8_t(in_[pos + i]); };
    // 1 full match, 0 a prefix so far, -1 mismatch
    auto prefix = [&](const std::string& pattern) {
        std::size_t n = std::min(avail, pattern.size());
        if (in_.compare(pos, n, pattern, 0, n) != 0)
            return -1;
        return n == pattern.size() ? 1 : 0;
    };
    // A frame whose length is known but which has not fully arrived turns into NeedMore, so Handle
    // is given complete frames and may index them freely.
    auto found = [&](Frame f, std::size_t len) {
        Match r;
        r.kind = len > avail ? Match::NeedMore : Match::Found;
        r.frame = f;
        r.length = len;
        return r;
    };
    auto need = [] {
        Match r;
        r.kind = Match::NeedMore;
        return r;
    };
    const std::uint8_t b0 = at(0);

    if (b0 == 0x00) {
        int p = prefix(kInit);
        if (p == 1)
            return found(Frame::Init, kInit.size());
        if (p == 0)
            return need();
        std::size_t z = 0;
        while (z < avail && at(z) == 0)
            ++z;
        // Keep the last five zeros when they may open an initialise sequence.
        bool mayOpenInit = z == avail || at(z) == 0x1B;
        m.kind = Match::Zeros;
        // With eight zeros before 0x1B, three are taken and the next match starts on the five that
        // may open the sequence. With five or fewer all are taken, as the test against kInit has
        // already failed; at least one is consumed either way.
        m.length = (mayOpenInit && z > 5) ? z - 5 : z;
        return m;
    }
    if (avail < 2)
        return (b0 == 0x1B || b0 == 0x1D || b0 == 0x1C || (b0 == 'S' && mode_ == BootMode::Write)) ? need() : m;
    const std::uint8_t b1 = at(1);
    switch (b0) {
    case 0x1B:
        if (b1 == 0x3D)
            return found(Frame::EscCommand, 3);
        if (b1 == 0x40)
            return found(Frame::EscCommand, 2);
        return m;
    case 0x1D:
        if (b1 == 0x49)
            return found(Frame::Identify, 3);
        if (b1 == 0x61 || b1 == 0x6A)
            return found(Frame::EscCommand, 3);
        if (b1 == 0x28) {
            int p = prefix(kPath);
            return p == 1 ? found(Frame::PathThrough, kPath.size()) : p == 0 ? need() : m;
        }
        return m;
    case 0x1C:
        if (b1 == 0x68) {
            // The fixed zero is checked as soon as it is there, so a false start is rejected at
            // once instead of waiting for seven bytes.
            if (avail >= 3 && at(2) != 0x00)
                return m;
            return found(Frame::SpeedChange, 7);
        }
        if (b1 == 0x2B) {
            if (avail >= 3 && at(2) != 0x00)
                return m;
            return found(Frame::MemoryRead, 11);
        }
        if (b1 == 0x7C) {
            if (avail < 4) {
                if (avail == 3 && at(2) != 0x4D)
                    return m;
                return need();
            }
            if (at(2) != 0x4D)
                return m;
            std::uint8_t op = at(3);
            if (op == 0xA2)
                return found(Frame::WriteModeQuery, 5);
            if (op == 0xA0 || op == 0xA1) {
                // The guard bytes come from the options and are part of the match. A wrong guard
                // makes the sequence garbage: it gets no error reply.
                std::string pattern("\x1C\x7C\x4D", 3);
                pattern += char(op);
                pattern += op == 0xA0 ? options_.entryGuard : options_.exitGuard;
                int p = prefix(pattern);
                Frame f = op == 0xA0 ? Frame::WriteModeEntry : Frame::WriteModeExit;
                return p == 1 ? found(f, pattern.size()) : p == 0 ? need() : m;
            }
        }
        return m;
    case 'S':
        if (mode_ != BootMode::Write)
            return m;
        if (b1 == 'A' || b1 == 'Z')
            return found(Frame::BlockHeader, 16);
        if (b1 == '2' || b1 == '3' || b1 == '7' || b1 == '8') {
            if (avail < 3)
                return need();
            // The count byte covers what follows it; the 3 adds 'S', the type and the count
            // itself. A count of 255 thus means 258 bytes.
            return found(Frame::Record, std::size_t(at(2)) + 3);
        }
        return m;
    default: return m;
    }
}

// ---- frames --------------------------------------------------------------

int BootPrinter::CountFrame(Frame frame)
{
    // Returns the number before counting, so the first frame of a kind is 0, as in "data#0".
    return counts_[frame]++;
}

// Counts the frame and merges the faults that match it, so it must run exactly once per frame or
// later occurrence numbers shift. Each match uses up one firing; a negative times is never reduced
// and so never runs out. When several faults match, delays add up, while for other values the last
// one wins.
BootPrinter::Applied BootPrinter::Collect(Frame frame, int param)
{
    Applied a;
    int occurrence = CountFrame(frame);
    for (Fault& f : faults_) {
        if (f.frame != frame || f.times == 0)
            continue;
        if (f.occurrence >= 0 && f.occurrence != occurrence)
            continue;
        if (f.param >= 0 && f.param != param)
            continue;
        if (f.times > 0)
            --f.times;
        switch (f.action) {
        case FaultAction::NoReply: a.noReply = true; break;
        case FaultAction::LoseStatus: a.lose = true; break;
        case FaultAction::Late: a.late += f.value; break;
        case FaultAction::Status: a.status = f.value & 0xFF; break;
        case FaultAction::Notice: a.notice = f.bytes; break;
        case FaultAction::Flow: a.flow = f.value & 0xFF; break;
        case FaultAction::Split: a.split = std::max(0, f.value); break;
        case FaultAction::Merge: a.merge = true; break;
        case FaultAction::Replace:
            a.replaced = true;
            a.replace = f.bytes;
            break;
        case FaultAction::CrcError: a.crc = true; break;
        case FaultAction::Reset:
            a.reset = true;
            a.resetAfter = f.value;
            break;
        case FaultAction::FailEcho: a.failEcho = true; break;
        case FaultAction::Chatter: a.chatter = std::max(1, f.value); break;
        }
    }
    return a;
}

// The returned reference holds only until the next entry is added, since log_ may then move. Code
// that needs the entry later keeps its index instead.
LoggedFrame& BootPrinter::LogFrame(Frame frame, int param, const std::string& bytes, std::int64_t now)
{
    LoggedFrame f;
    f.atMs = now;
    f.frame = frame;
    f.param = param;
    f.inWriteMode = mode_ == BootMode::Write;
    f.size = bytes.size();
    f.head = bytes.substr(0, kLogHead);
    log_.push_back(std::move(f));
    return log_.back();
}

// Extends the last entry only if it is of the same kind, so a long run of zeros makes one entry:
// size counts all its bytes, head keeps the first 32.
void BootPrinter::LogCoalesced(Frame frame, const std::string& bytes, std::int64_t now)
{
    if (!log_.empty() && log_.back().frame == frame) {
        LoggedFrame& last = log_.back();
        last.size += bytes.size();
        if (last.head.size() < kLogHead)
            last.head += bytes.substr(0, kLogHead - last.head.size());
        return;
    }
    LogFrame(frame, -1, bytes, now);
}

void BootPrinter::Emit(const std::string& bytes, std::int64_t at)
{
    if (bytes.empty())
        return;
    // A reply never overtakes an earlier one: if its time lies before the last queued chunk, it is
    // moved up to that. The chunk also takes a copy of line_, so a later speed change does not
    // affect replies already queued.
    at = std::max(at, lastReadyAt_);
    lastReadyAt_ = at;
    out_.push_back({at, bytes, line_});
}

// Applies the faults in a fixed order: suppression, chatter, replacement, notice, flow bytes, then
// merging or splitting. The log entry therefore shows the bytes as altered, including a reply that
// is still held back.
void BootPrinter::Reply(std::string bytes, const Applied& a, LoggedFrame* entry, std::int64_t now, int extraDelay)
{
    if (a.noReply || a.lose)
        return;
    if (a.chatter > 0) {
        // Flow bytes in place of the answer, for as long as the host listens.
        chatterMs_ = a.chatter;
        chatterAt_ = now + options_.replyDelayMs + a.chatter;
        if (entry)
            entry->reply = std::string(1, '\x11');
        return;
    }
    if (a.replaced)
        bytes = a.replace;
    std::string out;
    if (!a.notice.empty())
        out += Text('9', a.notice);
    // With flow 0x11 the status 31 81 00 goes out as 11 31 11 81 00.
    if (a.flow >= 0 && !bytes.empty()) {
        out += char(a.flow);
        out += bytes[0];
        out += char(a.flow);
        out += bytes.substr(1);
    } else {
        out += bytes;
    }
    if (entry)
        entry->reply = out;
    if (a.merge) {
        held_ += out;
        return;
    }
    // Replies held by a merge fault go in front of this one and share its due time. A restart
    // before then discards them.
    out = held_ + out;
    held_.clear();
    std::int64_t at = now + options_.replyDelayMs + extraDelay + a.late;
    if (a.split >= 0) {
        for (std::size_t i = 0; i < out.size(); ++i)
            Emit(out.substr(i, 1), at + std::int64_t(i) * a.split);
    } else {
        Emit(out, at);
    }
}

bool BootPrinter::IsSuccessStatus(Frame frame, int status)
{
    switch (frame) {
    case Frame::WriteModeEntry: return status == 0x81 || status == 0xFF;
    case Frame::SpeedChange: return status == 0x81;
    case Frame::BlockHeader: return status == 0x82 || status == 0xFF;
    case Frame::BlockData: return status == 0x84;
    case Frame::Record: return status == 0x81 || status == 0xFF;
    default: return true;
    }
}

// Logs first, so frames that a fault suppresses still show up in the log. A reset is tested before
// a missing reply, and both before the mode, so neither lets the frame take effect.
void BootPrinter::Handle(Frame frame, const std::string& bytes, std::int64_t now)
{
    int param = -1;
    switch (frame) {
    case Frame::Identify: param = std::uint8_t(bytes[2]); break;
    case Frame::WriteModeQuery: param = std::uint8_t(bytes[4]); break;
    case Frame::SpeedChange: param = std::uint8_t(bytes[3]); break;
    case Frame::BlockHeader:
    case Frame::Record: param = std::uint8_t(bytes[1]); break;
    default: break;
    }
    std::size_t index = log_.size();
    LogFrame(frame, param, bytes, now);
    Applied a = Collect(frame, param);
    if (a.reset) {
        StartRestart(now);
        return;
    }
    if (a.noReply)
        return;
    if (mode_ == BootMode::Normal)
        HandleNormal(frame, bytes, a, log_[index], now);
    else
        HandleWrite(frame, bytes, a, log_[index], now);
}

void BootPrinter::HandleNormal(Frame frame, const std::string& bytes, const Applied& a, LoggedFrame& entry,
                               std::int64_t now)
{
    std::size_t index = &entry - log_.data();
    switch (frame) {
    case Frame::Identify: {
        std::uint8_t n = std::uint8_t(bytes[2]);
        std::string r;
        if (n == 1)
            r = std::string(1, char(current_.printerId));
        else if (n == 2)
            r = std::string(1, char(current_.typeId));
        else if (n == 3)
            r = std::string(1, char(current_.mainId));
        else if (n == 'A')
            r = Text('_', current_.mainVersion);
        else if (n == 'C')
            r = Text('_', current_.modelName);
        else if (n == 'D')
            r = Text('_', current_.serialNumber);
        else if (n == 'E')
            r = Text('_', current_.extraInfo);
        // An unknown query number or an empty raw reply means silence. The numeric queries answer
        // with one bare byte, the lettered ones with '_', the text and a zero.
        if (!r.empty())
            Reply(r, a, &entry, now);
        break;
    }
    case Frame::PathThrough:
        if (current_.pathThrough)
            Reply(std::string("1\x01\x00", 3), a, &entry, now);
        break;
    case Frame::WriteModeEntry: {
        int status = a.status >= 0 ? a.status : 0x81;
        // An injected status decides the mode as well: 0x81 or 0xFF still enters write mode, any
        // other leaves the printer in normal mode. The mode changes at once, although the reply
        // waits for the entry delay.
        if (IsSuccessStatus(frame, status))
            EnterWrite(true);
        Reply(Status(status), a, &log_[index], now, options_.entryDelayMs);
        break;
    }
    default: break; // print data and commands of the other mode
    }
}

void BootPrinter::HandleWrite(Frame frame, const std::string& bytes, const Applied& a, LoggedFrame& entry,
                              std::int64_t now)
{
    std::size_t index = &entry - log_.data();
    auto reply = [&](const std::string& r, int extra = 0) { Reply(r, a, &log_[index], now, extra); };
    auto statusReply = [&](int normal, bool act) {
        // An injected status replaces the printer's own; the printer acted
        // only when it is the one it would have sent.
        reply(Status(a.status >= 0 ? a.status : normal));
        return act && (a.status < 0 || a.status == normal);
    };
    switch (frame) {
    case Frame::Identify: {
        std::uint8_t n = std::uint8_t(bytes[2]);
        if (n == 1)
            reply(std::string{'1', char(current_.printerId), '\0'});
        else if (n == 'A')
            reply(Text('1', current_.bootVersion));
        break;
    }
    // Repeating the entry is answered without calling EnterWrite, so the sectors already erased in
    // this session stay remembered.
    case Frame::WriteModeEntry: reply(Status(a.status >= 0 ? a.status : 0x81), options_.entryDelayMs); break;
    // Leaving write mode sends no reply; the restart is the only answer.
    case Frame::WriteModeExit: StartRestart(now); break;
    case Frame::WriteModeQuery: {
        std::uint8_t n = std::uint8_t(bytes[4]);
        std::string r;
        // Offered high speed gives '1', '1', the protocol version and a zero; not offered gives
        // '1' and a zero. Any other setting stays silent, as a printer that does not know the
        // query would.
        if (n == 40) {
            if (options_.highSpeed == HighSpeed::Offered)
                r = std::string{'1', '1', char(options_.protocolVersion), '\0'};
            else if (options_.highSpeed == HighSpeed::NotOffered)
                r = std::string("1\0", 2);
            else
                break;
        } else if (n == 41) {
            r = Text('1', std::to_string(options_.maxBlockKB));
        } else if (n == 42) {
            r = std::string{'1', current_.bootType, '\0'};
        } else {
            std::uint8_t v = 0;
            if (n == 0)
                v = current_.printerId;
            else if (n == 10)
                v = current_.bootId;
            else if (auto it = current_.items.find(n); it != current_.items.end())
                v = it->second;
            r = std::string{'1', char(v), '\0'};
        }
        if (a.status >= 0 && r.size() == 3)
            r[1] = char(a.status);
        reply(r);
        break;
    }
    case Frame::SpeedChange: {
        int r = std::uint8_t(bytes[3]);
        int p = std::uint8_t(bytes[4]);
        // The code counts steps of 2400 baud: 24 means 57600 and 48 means 115200. Besides being a
        // known code, the rate must be listed in the options and the parity code must be 1 to 3.
        int baud = r * 2400;
        bool known = (r == 1 || r == 2 || r == 4 || r == 8 || r == 16 || r == 24 || r == 48)
            && std::find(options_.speeds.begin(), options_.speeds.end(), baud) != options_.speeds.end()
            && (p == 1 || p == 2 || p == 3);
        // The status goes out at the old speed; the new one holds from then on.
        if (statusReply(known ? 0x81 : 0x01, known)) {
            line_ = LineParams{baud, ParityFromCode(p)};
            state_ = State::Echo;
            echoIndex_ = 0;
        }
        break;
    }
    case Frame::BlockHeader: {
        const auto* u = reinterpret_cast<const std::uint8_t*>(bytes.data());
        // Byte 2 is the count 0x0D, followed by address, length and CRC, each big-endian, and the
        // checksum. The checksum is the complement of the low byte of the sum over bytes 2 to 14:
        // a sum of 0x1F3 needs 0x0C.
        unsigned sum = 0;
        for (int i = 2; i <= 14; ++i)
            sum += u[i];
        std::uint32_t address = Be32(bytes, 3), length = Be32(bytes, 7), crc = Be32(bytes, 11);
        bool last = u[1] == 'Z';
        int normal = 0x82;
        if (u[2] != 0x0D || std::uint8_t(~sum) != u[15])
            normal = 0x01;
        else if (std::uint64_t(length) > std::uint64_t(options_.maxBlockKB) * 1024)
            normal = 0x22;
        else if (last)
            normal = 0xFF;
        else if (!flash_.InRange(address, length))
            normal = 0x24;
        bool act = normal == 0x82 || normal == 0xFF;
        if (!statusReply(normal, act))
            break;
        if (last) {
            ended_ = true;
            interrupted_ = false;
            break;
        }
        blockAddress_ = address;
        blockLength_ = length;
        blockCrc_ = crc;
        blockData_.clear();
        // Collected with the header because a reset after so many bytes must be known while the
        // data is still coming in. A block thus counts as a data frame as soon as its header is
        // accepted, even if the data never arrives.
        blockFaults_ = Collect(Frame::BlockData, -1);
        state_ = State::BlockData;
        // An empty block has no data byte that could trigger its completion in Process.
        if (blockLength_ == 0)
            FinishBlock(now);
        break;
    }
    case Frame::Record: {
        const auto* u = reinterpret_cast<const std::uint8_t*>(bytes.data());
        char type = char(u[1]);
        unsigned count = u[2];
        // Types 2 and 8 carry three address bytes, 3 and 7 four. The count includes the address
        // and the checksum, so a type 2 record with a count of 20 holds 20 - 3 - 1 = 16 data
        // bytes.
        unsigned alen = (type == '2' || type == '8') ? 3 : 4;
        unsigned sum = 0;
        for (std::size_t i = 2; i + 1 < bytes.size(); ++i)
            sum += u[i];
        bool terminator = type == '7' || type == '8';
        std::uint32_t address = 0;
        for (unsigned i = 0; i < alen && 3 + i < bytes.size(); ++i)
            address = address << 8 | u[3 + i];
        int normal = terminator ? 0xFF : 0x81;
        // The count must be tested first: the unsigned count - alen - 1 below would wrap round for
        // a shorter record.
        if (count < alen + 1 || std::uint8_t(~sum) != u[bytes.size() - 1] || a.crc)
            normal = 0x01;
        else if (!terminator && !flash_.InRange(address, count - alen - 1))
            normal = 0x24;
        bool act = normal == 0x81 || normal == 0xFF;
        // Programming comes before the reply, so that a failure can still turn the status into
        // 0x28. An injected status that differs from the printer's own leaves the flash alone.
        if (act && (a.status < 0 || a.status == normal) && !terminator) {
            if (!ProgramFlash(address, u + 3 + alen, count - alen - 1))
                normal = 0x28;
        }
        if (!statusReply(normal, act))
            break;
        if (terminator) {
            ended_ = true;
            interrupted_ = false;
        }
        break;
    }
    // Address and length are little-endian here, unlike in block headers. The first record follows
    // the reply without waiting for an acknowledge; a length of 0 ends the read-back at once.
    case Frame::MemoryRead: {
        readAddress_ = Le32(bytes, 3);
        readRemaining_ = Le32(bytes, 7);
        reply(std::string("1\x81", 2));
        state_ = State::ReadBack;
        readAwaitAck_ = false;
        if (readRemaining_ > 0)
            SendReadBackRecord(now);
        else
            state_ = State::Command;
        break;
    }
    default: break;
    }
}

void BootPrinter::FinishBlock(std::int64_t now)
{
    state_ = State::Command;
    std::size_t index = log_.size();
    LogFrame(Frame::BlockData, -1, blockData_, now);
    Applied a = blockFaults_;
    blockFaults_ = Applied{};
    // Without a reply the block is dropped unprogrammed, and the host sees only silence.
    if (a.noReply) {
        blockData_.clear();
        return;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(blockData_.data());
    int normal = 0x84;
    // The CRC is checked before flash is touched, so a damaged block erases nothing.
    if (a.crc || BlockCrc32(data, blockData_.size()) != blockCrc_)
        normal = 0x21;
    else if (a.status < 0 || a.status == 0x84) {
        if (!ProgramFlash(blockAddress_, data, blockData_.size()))
            normal = 0x28;
    }
    blockData_.clear();
    Reply(Status(a.status >= 0 ? a.status : normal), a, &log_[index], now);
}

void BootPrinter::HandleEchoByte(std::uint8_t b, std::int64_t now)
{
    int i = echoIndex_++;
    // Position 256 is the closing zero: it is answered with a single zero byte and returns the
    // printer to commands, now at the new speed.
    if (i == 256) {
        std::size_t index = log_.size();
        LogFrame(Frame::EchoEnd, -1, std::string(1, char(b)), now);
        Applied a = Collect(Frame::EchoEnd, -1);
        state_ = State::Command;
        Reply(std::string(1, '\0'), a, &log_[index], now);
        return;
    }
    if (i % 2 == 0)
        return; // first byte of a pair
    int pair = i / 2;
    // The first byte of the pair was checked against EchoExpected when it came in, so it can be
    // computed again instead of being stored.
    std::string bytes{char(EchoExpected(i - 1)), char(b)};
    std::size_t index = log_.size();
    LogFrame(Frame::Echo, pair, bytes, now);
    Applied a = Collect(Frame::Echo, pair);
    // The second byte must really differ: pair 0 (01 01) is sent as 01 00, pair 1 (02 03) as 02
    // 02.
    if (a.failEcho)
        bytes[1] = bytes[0] == bytes[1] ? char(b ^ 0x01) : bytes[0];
    Reply(bytes, a, &log_[index], now);
}

void BootPrinter::HandleReadBackByte(std::uint8_t b, std::int64_t now)
{
    LogFrame(Frame::ReadAck, b, std::string(1, char(b)), now);
    // 0x01 aborts the read-back. After the last record 0x81 ends it too, because nothing remains
    // to be sent.
    if (b == 0x01 || readRemaining_ == 0) {
        state_ = State::Command;
        return;
    }
    SendReadBackRecord(now);
}

void BootPrinter::SendReadBackRecord(std::int64_t now)
{
    // At least one byte goes into each record, so the read-back always advances. With 40 bytes
    // left and 16 per record, the records hold 16, 16 and 8.
    std::uint32_t n = std::min<std::uint32_t>(readRemaining_, std::uint32_t(std::max(1, options_.readBackRecordBytes)));
    std::string text = SRecordLine('2', readAddress_, flash_.Read(readAddress_, n).data(), n);
    // The position moves on before faults are applied, so a lost record is not repeated: the next
    // 0x81 brings the one after it.
    readAddress_ += n;
    readRemaining_ -= n;
    readAwaitAck_ = true;
    std::size_t index = log_.size();
    LogFrame(Frame::ReadRecord, -1, text, now);
    Applied a = Collect(Frame::ReadRecord, -1);
    if (a.crc) {
        // The last hex digit of the checksum changes, so the sum no longer holds.
        char& last = text.back();
        last = last == '0' ? '1' : '0';
    }
    // A record that is not sent leaves the printer silent until the host moves on.
    Reply(text, a, &log_[index], now);
}

// ---- mode changes and flash ---------------------------------------------

void BootPrinter::EnterWrite(bool newSession)
{
    mode_ = BootMode::Write;
    if (newSession) {
        // Forgetting the erased sectors makes ProgramFlash erase each one again on its first use
        // in the new session.
        erased_.clear();
        ended_ = false;
    }
}

void BootPrinter::StartRestart(std::int64_t now)
{
    // Whatever was half received or held back is lost, while replies already in out_ still go out
    // at their time. The restart itself ends in FinishRestartIfDue, on the first call that comes
    // at or after restartEndsAt_.
    mode_ = BootMode::Restarting;
    restartEndsAt_ = now + std::max(0, options_.restartMs);
    state_ = State::Command;
    in_.clear();
    blockData_.clear();
    held_.clear();
    chatterMs_ = 0;
    ++restarts_;
}

void BootPrinter::FinishRestartIfDue(std::int64_t now)
{
    if (mode_ != BootMode::Restarting || now < restartEndsAt_)
        return;
    // A negotiated speed does not outlive the restart; the host must return to the initial line
    // settings as well.
    line_ = options_.line;
    ReloadIdentityFromFlash();
    // A boot loader whose firmware was left half written stays in charge.
    mode_ = interrupted_ ? BootMode::Write : BootMode::Normal;
    lastByteAt_ = now;
}

// Lets freshly programmed firmware report its own version after a restart. Where no version block
// is found, the previous values stay.
void BootPrinter::ReloadIdentityFromFlash()
{
    if (auto main = ReadVersionBlock(flash_, kMainVersionBlockAddress, 'M')) {
        current_.mainVersion = main->version;
        current_.mainId = main->id;
    }
    if (auto boot = ReadVersionBlock(flash_, kBootVersionBlockAddress, 'B')) {
        current_.bootVersion = boot->version;
        current_.bootId = boot->id;
    }
}

std::uint8_t BootPrinter::ProgramFlash(std::uint32_t address, const std::uint8_t* data, std::size_t n)
{
    // An empty write succeeds without erasing; n - 1 below would wrap round for it.
    if (n == 0)
        return 1;
    std::uint32_t first = flash_.SectorOf(address);
    std::uint32_t last = flash_.SectorOf(address + std::uint32_t(n - 1));
    // Erases the sectors the range touches, each once per session, so a later block in the same
    // sector does not wipe an earlier one. The 64-bit counter keeps the step past the last sector
    // from wrapping at the top of the address space.
    for (std::uint64_t s = first; s <= last; s += flash_.SectorSize()) {
        if (erased_.insert(std::uint32_t(s)).second)
            flash_.EraseSector(std::uint32_t(s));
    }
    // Set before CanProgram because the old contents are already gone. Only a terminating header
    // or record clears it; a restart before that comes back in write mode.
    interrupted_ = true;
    if (!flash_.CanProgram(address, data, n))
        return 0;
    flash_.Program(address, data, n);
    return 1;
}

} // namespace sim
