#pragma once
// The simulated boot-loader printer: a byte-driven peer that speaks the
// printer's side of the command set. The caller feeds received bytes with the
// current time and collects the reply bytes that are due; nothing here
// sleeps or owns a thread, so a transport decides what time means.
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sim/bootloader/boot_faults.h"
#include "sim/bootloader/flash_image.h"

namespace sim {

// Line settings of one end of the serial link (parity 0 none, 1 odd, 2 even,
// 3 mark, 4 space).
struct LineParams {
    int baud = 9600;
    int parity = 0;
    bool operator==(const LineParams&) const = default;
};

// What the printer says about itself. Version blocks in flash override the
// main and boot fields after a restart (version_block.h).
struct BootIdentity {
    std::uint8_t printerId = 0x20;
    std::uint8_t typeId = 0x02;
    std::uint8_t mainId = 0x03;
    std::string mainVersion = "1.00";
    std::string modelName = "QV-T100";
    std::string serialNumber = "S0000001";
    std::string extraInfo = "SIM";
    std::uint8_t bootId = 0x10;
    std::string bootVersion = "B1.00";
    char bootType = 'A';
    bool pathThrough = true;
    // Further write-mode items (WriteModeQuery n); unlisted items answer 0.
    std::map<std::uint8_t, std::uint8_t> items;
};

enum class HighSpeed { Offered, NotOffered, Unknown };

struct BootOptions {
    BootIdentity identity;
    std::string entryGuard = "QVBOOT";
    std::string exitGuard = "QVRESET";
    HighSpeed highSpeed = HighSpeed::Offered;
    std::uint8_t protocolVersion = 0x01;
    int maxBlockKB = 64; // answer to WriteModeQuery 41
    LineParams line;     // line settings at power-on and after a restart
    std::vector<int> speeds = {2400, 4800, 9600, 19200, 38400, 57600, 115200}; // SpeedChange accepts these
    std::vector<FlashRange> flashRanges = {{0x000000, 0x800000}};
    std::uint32_t sectorSize = 0x1000;
    int replyDelayMs = 0;         // turnaround of every reply
    int entryDelayMs = 0;         // extra time before the write-mode entry status
    int restartMs = 1000;         // silent time after the write-mode exit or a reset
    int frameTimeoutMs = 2000;    // a frame left incomplete this long is dropped (0: never)
    int readBackRecordBytes = 16; // data bytes per S2 record of the memory read-back
    bool startInWriteMode = false;
};

enum class BootMode { Normal, Write, Restarting };

struct LoggedFrame {
    std::int64_t atMs = 0;
    Frame frame = Frame::Garbage;
    int param = -1;
    bool inWriteMode = false;
    std::size_t size = 0; // bytes of the frame
    std::string head;     // its first bytes (up to 32)
    std::string reply;    // what the printer queued in answer (after faults)
};

struct OutputChunk {
    std::int64_t readyAtMs = 0;
    std::string bytes;
    LineParams line; // the printer's line settings when it sent them
};

class BootPrinter {
public:
    explicit BootPrinter(BootOptions options = {});

    // Bytes as the printer received them, at `nowMs`.
    void Receive(std::string_view bytes, std::int64_t nowMs);
    // Lets time pass without input (restart end, frame time-out).
    void Poll(std::int64_t nowMs);
    // The interface reset line: the printer restarts.
    void ResetLine(std::int64_t nowMs);

    // Reply chunks due at `nowMs`, in order.
    std::vector<OutputChunk> TakeReady(std::int64_t nowMs);
    // The time the next reply chunk is due, or -1 when none is queued.
    std::int64_t NextReadyAt() const;

    BootMode Mode(std::int64_t nowMs);
    BootMode Mode() const { return mode_; }
    LineParams Line() const { return line_; }
    const BootIdentity& Identity() const { return current_; }
    BootIdentity& MutableIdentity() { return current_; }
    BootOptions& Options() { return options_; }

    FlashImage& Flash() { return flash_; }
    const FlashImage& Flash() const { return flash_; }
    // Reads the version blocks from flash into the identity (done at every restart).
    void ReloadIdentityFromFlash();

    void AddFault(const Fault& fault) { faults_.push_back(fault); }

    const std::vector<LoggedFrame>& Log() const { return log_; }
    // Frames of one kind in the log.
    std::vector<LoggedFrame> LogOf(Frame frame) const;

    int Restarts() const { return restarts_; }
    // The transfer ended with the end status (terminator record or 'Z' header).
    bool TransferEnded() const { return ended_; }
    // A write session programmed flash and has not reached its end status.
    bool Interrupted() const { return interrupted_; }

private:
    enum class State { Command, BlockData, Echo, ReadBack };
    struct Match {
        enum Kind { NeedMore, Unknown, Zeros, Found } kind = Unknown;
        Frame frame = Frame::Garbage;
        std::size_t length = 1;
    };
    struct Applied {
        bool noReply = false, lose = false, crc = false, reset = false, merge = false, replaced = false;
        bool failEcho = false;
        int chatter = 0; // period in ms; 0: none
        int status = -1;
        int late = 0;
        int split = -1;
        std::string notice;
        std::string replace;
        int flow = -1;
        int resetAfter = -1;
    };

    void Process(std::int64_t now);
    Match MatchCommand(std::size_t pos) const;
    void Handle(Frame frame, const std::string& bytes, std::int64_t now);
    void HandleNormal(Frame frame, const std::string& bytes, const Applied& a, LoggedFrame& entry, std::int64_t now);
    void HandleWrite(Frame frame, const std::string& bytes, const Applied& a, LoggedFrame& entry, std::int64_t now);
    void FinishBlock(std::int64_t now);
    void HandleEchoByte(std::uint8_t b, std::int64_t now);
    void HandleReadBackByte(std::uint8_t b, std::int64_t now);
    void SendReadBackRecord(std::int64_t now);

    Applied Collect(Frame frame, int param);
    int CountFrame(Frame frame);
    void Reply(std::string bytes, const Applied& a, LoggedFrame* entry, std::int64_t now, int extraDelay = 0);
    void Emit(const std::string& bytes, std::int64_t at);
    // Queues the chatter's XON bytes that are due by `now`.
    void Chatter(std::int64_t now);
    void LogCoalesced(Frame frame, const std::string& bytes, std::int64_t now);
    LoggedFrame& LogFrame(Frame frame, int param, const std::string& bytes, std::int64_t now);

    void StartRestart(std::int64_t now);
    void FinishRestartIfDue(std::int64_t now);
    void EnterWrite(bool newSession);
    // Erases untouched sectors, then programs; answers the status byte.
    std::uint8_t ProgramFlash(std::uint32_t address, const std::uint8_t* data, std::size_t n);
    static bool IsSuccessStatus(Frame frame, int status);

    BootOptions options_;
    BootIdentity current_;
    FlashImage flash_;
    BootMode mode_ = BootMode::Normal;
    LineParams line_;
    State state_ = State::Command;
    std::string in_;
    std::int64_t lastByteAt_ = 0;
    std::int64_t restartEndsAt_ = 0;

    // Block in progress.
    std::uint32_t blockAddress_ = 0, blockLength_ = 0, blockCrc_ = 0;
    std::string blockData_;
    Applied blockFaults_;
    int blockIndex_ = -1;

    // Echo test.
    int echoIndex_ = 0;
    // Memory read-back.
    std::uint32_t readAddress_ = 0, readRemaining_ = 0;
    bool readAwaitAck_ = false;

    std::set<std::uint32_t> erased_;
    bool interrupted_ = false;
    bool ended_ = false;
    int restarts_ = 0;

    std::deque<OutputChunk> out_;
    std::int64_t lastReadyAt_ = 0;
    std::string held_;
    bool holding_ = false;
    int chatterMs_ = 0; // a chattering printer's XON period; 0: quiet
    std::int64_t chatterAt_ = 0;

    std::vector<Fault> faults_;
    std::map<Frame, int> counts_;
    std::vector<LoggedFrame> log_;
};

} // namespace sim
