#pragma once
// TOrvexPrinter: Kalvane's fiscal printer protocol client. One object, one
// port, one exchange at a time; every operation answers a status (0 success,
// a printer error code above 0, a transport failure below 0).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fiscal/core/fiscal_line.h"
#include "fiscal/core/fiscal_record.h"
#include "fiscal/core/traffic_dump.h"

namespace kv {

constexpr int kReplyTimeoutSeconds = 3;
// Setting the serial number, formatting the journal and the journal report.
constexpr int kLongReplyTimeoutSeconds = 300;
constexpr int kReceiveBufferSize = 2048;

// How an exchange tells its reply from a frame that came late for an earlier
// command (sequence numbers cannot: a printer may number its replies itself).
// Either way, a frame that starts with the text of an exchange that ended
// without its answer (and not with this request's own) is that late answer.
enum class ReplyMatch {
    // Commands whose reply is not read: the first whole frame that is no late
    // answer and does not begin with the code of another command of the set.
    FirstFrame,
    Echo, // passes over valid frames that neither start with the command text nor are an error reply
};

class TOrvexPrinter {
public:
    TOrvexPrinter(); // on the serial port
    explicit TOrvexPrinter(std::unique_ptr<FiscalLine> line);
    ~TOrvexPrinter();
    TOrvexPrinter(const TOrvexPrinter&) = delete;
    TOrvexPrinter& operator=(const TOrvexPrinter&) = delete;

    // ---- transport ----
    // Sets the port opened next; an open port stays in use until closed.
    void SelectComPort(int n) { portNumber_ = n; }
    bool OpenPrinterPort();
    // Closes the port; the action in progress has ended, so a cancel that
    // nobody took is dropped with it.
    void ClosePrinterPort();
    bool SetRtsCtsFlow(bool on);
    // Sends RequestFrame and takes the reply, waiting at most `timeoutSeconds`.
    // Whole frames that are no answer to the request (see ReplyMatch) are
    // passed over (dumped as drained) and the wait goes on to its deadline.
    void Transact(int timeoutSeconds = kReplyTimeoutSeconds, ReplyMatch match = ReplyMatch::FirstFrame);
    // Frames `data` (UTF-8 command text), runs one exchange, answers LastStatus.
    // For commands whose reply is not read: the first whole frame that is no
    // late answer and no other command's answer is taken, so a printer that
    // does not repeat the command text in such replies is still understood.
    int SendCommand(const std::string& data, int timeoutSeconds = kReplyTimeoutSeconds);
    // The same for a command whose reply data is read: the printer answers it
    // with the command text before its fields, so only such a reply (or an
    // error reply) is taken, never a late answer to an earlier command.
    int SendQuery(const std::string& data);
    // The raw reachability test: any read of three bytes or more within a second.
    bool TestConnection();
    // After an exchange that ended without its reply (time-out or cancel), on
    // a port still open: waits, pumping, at most `timeoutMs` for that reply,
    // so no frame reaches a printer still busy with the last one. The bytes
    // are taken as drained; true when a reply ended.
    bool AwaitLateReply(int timeoutMs);
    // The text of LastStatus; for a port that could not be opened because
    // another run holds it, that reason, naming the port and the run.
    std::string GetLastErrorText() const;
    // Marks the start of a user action: a cancel left from an earlier one is
    // dropped. The action ends with ClosePrinterPort.
    void BeginAction();
    // The user's cancel: ends the exchange that waits (or the next one of the
    // same action) with -9. Ignored while no action is under way.
    void bCancelClick();
    // Whether a cancel reached the action in progress (sequences stop between steps on it).
    bool CancelRequested() const { return cancelRequested_; }
    void ClearCancel();

    bool IsPortOpen() const;
    bool Busy() const { return busy_; }
    int PortNumber() const { return portNumber_; }
    int LastStatus() const { return lastStatus_; }
    // Seconds the current (or last) exchange waits for its reply.
    int ReplyTimeout() const { return replyTimeout_; }
    int CancelState() const { return cancelState_; }
    // Request texts (as on the wire) whose late answer is still passed over when it comes.
    const std::vector<std::string>& UnansweredRequests() const { return unanswered_; }
    // Data of the last valid reply: UTF-8, and as it came on the wire.
    const std::string& ReplyData() const { return replyData_; }
    const std::string& ReplyWire() const { return replyWire_; }
    const std::string& RequestFrame() const { return requestFrame_; }
    // Builds RequestFrame from command text (advances the sequence).
    const std::string& BuildFrame(const std::string& data);
    int FrameSequence() const { return frameSequence_; }
    void SetFrameSequence(int n) { frameSequence_ = n; }
    TrafficDump& Dump() { return dump_; }

    // ---- fiscal commands (each answers the status of its last command) ----
    int SetDateTime(const std::string& text = {}); // ddmmyyhhnn; empty: now
    int GetDateTime(FiscalDateTime& out);
    int SetFiscalSerial(const std::string& serial); // 10 characters
    int FormatEJ();
    int SetTrainingMode(bool on);
    int GetTrainingMode(bool& on);
    int QueryCounterPair(int a, int b, std::int64_t& first, std::int64_t& second);
    int PrintEJReport(int a = 0, int b = 0, const std::string& text = "6");
    int SendCommand1088();
    int OpenDrawer();
    int EndLogoTest();
    int ReadStatus();
    int ReadEJInfo();
    int WriteHeader();
    int ReadHeader();
    int WriteVatRates();
    int ReadVatRates();
    int ReadAllInfo();

    std::string GetPrinterStatusText() const;
    std::string GetFiscalMemoryStatusText() const;
    std::string GetEJStatusText() const;

    // ---- logo download ----
    // Sends a logo command file through the pass-through command and, with
    // `print`, prints it. Answers 0, a command status, or -90 to -94; the
    // result is also LastStatus, so GetLastErrorText names it.
    int DownloadLogo(const std::string& file, bool print);

    // ---- printer state ----
    TFiscal Fiscal;
    std::string SoftwareVersion;
    std::string BoardVersion;
    int FiscalMemoryState = -1;
    int PrinterState = -1;
    int EJState = -1;
    int FiscalMemoryDetail = -1;
    int EJInfoState = 0;
    int EJFillPercent = 0;
    int EJNumber = 0;
    int EJSizeMB = 0;

    // Bounds of the logo transfer: the CTS wait after each chunk, and the
    // status polls (with a pause between failed ones) after the transfer.
    int CtsTimeoutMs = 5000;
    int LogoStatusTries = 10;
    int LogoStatusPauseMs = 200;
    // Bounds of the drain before each frame.
    int DrainMaxReads = 32;
    // The reply wait of the three long commands; tests on a real line shorten it.
    int LongReplyTimeoutSeconds = kLongReplyTimeoutSeconds;

private:
    class BusyScope;
    int Exchange(const std::string& data, int timeoutSeconds, ReplyMatch match);
    void Drain();
    // Whether the whole frame received is an answer to another command, to be
    // passed over; a late answer recognised is forgotten.
    bool IsForeignFrame(int received, ReplyMatch match);
    // Forgets the remembered text that `replyData` answers; true when there was one.
    bool TakeLateAnswer(const std::string& replyData);
    // The whole frames among bytes taken as drained answer nothing that waits.
    void ForgetAnsweredIn(const std::string& bytes);
    // The request's data as on the wire.
    std::string RequestText() const;
    // After an exchange that ended without its answer: that answer may still come.
    void RememberUnanswered();
    bool TakeCancel();
    void DumpTraffic(const std::uint8_t* bytes, int count, char direction);
    void ResetStatusFields();
    // Reply characters counted from 1 (0 / empty past the end).
    std::uint8_t ReplyChar(int pos) const;
    std::int64_t ReplyNumber(int pos, int count) const;
    std::string ReplyText(int pos, int count) const;

    std::unique_ptr<FiscalLine> line_;
    TrafficDump dump_;
    std::array<std::uint8_t, kReceiveBufferSize> receiveBuffer_{};
    int portNumber_ = 1;
    int replyTimeout_ = kReplyTimeoutSeconds;
    int cancelState_ = 0;
    bool cancelRequested_ = false;
    bool actionActive_ = false;
    int lastStatus_ = 0;
    int frameSequence_ = 0;
    bool busy_ = false;
    std::string requestFrame_;
    // Request texts (as on the wire) of the exchanges that ended without their
    // answer, until that answer has been passed over or drained. Kept across
    // port closes: the printer is still on the line and may answer later.
    std::vector<std::string> unanswered_;
    std::string replyData_;
    std::string replyWire_;
    // Why the last open failed, when another run holds the port: the port
    // and that run's process (0 when not known).
    struct PortHeld {
        int port;
        int holderPid;
    };
    std::optional<PortHeld> portHeld_;
};

} // namespace kv
