#pragma once
// The memory read-back of the check sheet: copies a range of the printer's
// memory into an S-record file. The printer is identified and left in its
// boot loader's write mode, asked for the range once, and sends S2 records
// that are acknowledged one by one; after a silence or a refused record the
// rest of the range is asked for again. The file appears only when the whole
// range arrived.
#include <cstdint>
#include <string>

#include "engine/comm_file.h"
#include "engine/qvid_file.h"
#include "flashtool/core/message_table.h"

namespace qv {

class TQVCCC;

// The write engine as the read-back uses it.
class ReadBackEngine {
public:
    virtual ~ReadBackEngine() = default;
    virtual void SetCommSettings(const TCommFile& comm) = 0;
    // Identifies the printer and leaves it in write mode with the port open.
    virtual std::int32_t CommTest(bool keepWriteMode, bool fullQuery) = 0;
    virtual TQVIDFile PrinterInfo() = 0;
    virtual TQVCCC* CurrentPort() = 0;
    virtual bool CurrentIsSerial() = 0;
    // The serial component's speed code (0..14; anything else is no known rate).
    virtual int SerialSpeedCode() = 0;
    virtual std::int32_t NegotiateBaudRate() = 0;
    virtual void SetStopRequest(bool stop) = 0;
    virtual void LeaveWriteMode() = 0;
    virtual void ClosePort() = 0;
};

// The check sheet, the write page and the main window as the read-back drives them.
class ReadBackView {
public:
    virtual ~ReadBackView() = default;
    // The save dialog, offering `proposal`; false when cancelled.
    virtual bool ChooseFile(const std::string& proposal, std::string& path) = 0;
    virtual void SetLengthText(const std::string& /*text*/) {}
    virtual void SetRetryText(const std::string& /*text*/) {}
    virtual void SetBaudRateText(const std::string& /*text*/) {}
    virtual void SetProgress(int /*permille*/, const std::string& /*percent*/) {}
    // The write page's elapsed-time clock.
    virtual void StartClock() {}
    virtual void StopClock() {}
    // Busy mode; the check sheet's buttons and the write frame follow it.
    virtual void SetBusy(bool /*busy*/) {}
    // The write page's stop flag: a close of the main window sets it.
    virtual bool StopFlag() = 0;
    virtual void ClearStopFlag() = 0;
    // A line for the debug monitor's request pane.
    virtual void RequestLine(const std::string& /*text*/) {}
};

// The read-back fields as typed.
struct ReadBackFields {
    std::string start;         // "UpEdit01"
    std::string length;        // "UpEdit02"
    bool hexLength = true;     // "RadioButton2"
    std::string printerId;     // "CEdit1"
    std::string headerAddress; // "CEdit2"
    std::string title;         // "CEdit3"
};

enum class ReadBackResult {
    Done,
    InputRefused,  // a field's format; nothing touched
    Cancelled,     // the save dialog
    FileError,     // the file could not be made or written
    NotIdentified, // the communication test failed
    HeaderRefused, // a header field
    SendError,
    NoAnswer,  // a request not confirmed, or the re-request limit
    BadRecord, // a record that is not hexadecimal, or refused too often
    AckError,
    Stopped,
};

inline constexpr int kReadBackRetryLimit = 20;
inline constexpr int kConfirmReads = 201; // reads of one confirmation byte, 10 ms apart
inline constexpr int kRecordPolls = 400;  // 10 ms waits for one record before a re-request
inline constexpr int kMaxRecordChars = 4 + 2 * 255;
inline constexpr char kReadBackTerminator[] = "S804000000FB";

// The 11-byte request for `length` bytes from `start`.
std::string MemoryReadRequest(std::uint32_t start, std::uint32_t length);

// The bit rate of a serial speed code; 0 for any other code.
int SpeedOfCode(int code);

// The progress of a read-back in thousandths and its label text ("12.3 %").
int ReadBackPermille(std::uint64_t remaining, std::uint32_t length);
std::string PermilleText(int permille);

// The check sheet's upload button.
ReadBackResult MemoryReadBack(const ReadBackFields& fields, const TCommFile& comm, ReadBackEngine& engine,
                              ReadBackView& view, const BoxSettings& boxes);

} // namespace qv
