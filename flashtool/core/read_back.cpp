/*
 * Copies a range of printer memory into a text file of S-records. MemoryReadBack makes one
 * ReadBack object and calls Run, which goes through its steps in order and returns at the first
 * one that hands back a result. In the middle, ReceiveAll takes record after record; a silence or
 * a bad record leads to a new request for what is left. PendingFile gathers the lines under a
 * temporary name until Finish commits them. Once Identify has begun, an end has to go through End
 * or EndCheckOperation to release the printer.
 */
#include "flashtool/core/read_back.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

#include "engine/image/hex_digits.h"
#include "flashtool/core/check_fields.h"
#include "flashtool/core/check_numbers.h"
#include "flashtool/core/check_texts.h"
#include "platform/fresh_file.h"
#include "platform/host.h"
#include "platform/own_file.h"
#include "ports/qvccc.h"

namespace qv {

namespace {

constexpr char kPlainCaption[] = "Romburn";
constexpr int kPollMs = 10;
// The printer confirms a request with kAccepted and then kAck. In the other direction kAck and
// kRefuse answer its records.
constexpr std::uint8_t kAccepted = 0x31;
constexpr std::uint8_t kAck = 0x81;
constexpr std::uint8_t kRefuse = 0x01;

// The output file: written beside the chosen path under a name of its own and
// renamed over it only when the read-back succeeded, so a failure leaves
// neither a partial file nor a damaged earlier one. Something at the chosen
// name that is no regular file (a FIFO, a device) is never replaced.
class PendingFile {
public:
    ~PendingFile() { Discard(); }

    // Reserves the temporary file next to the target, so that the later rename stays in one folder
    // and replaces the target in one step. A target that is no regular file is turned down first,
    // with the reason left in error_.
    bool Create(const std::string& path)
    {
        path_ = path;
        error_ = NotRegularFileAt(path);
        if (error_ != 0)
            return false;
        fd_ = CreateFreshFile(AT_FDCWD, path + ".tmp", "_", temp_);
        return Keep(fd_ >= 0);
    }
    // Collects lines and writes them out once 64 KiB are reached. False can therefore mean that
    // earlier lines did not reach the disk, and true does not mean that this one did.
    bool Line(const std::string& text)
    {
        buffer_ += text;
        buffer_ += "\r\n";
        return buffer_.size() < kFlushAt || Flush();
    }
    bool Commit()
    {
        // fsync comes before the rename, so the final name does not point to data the disk has not
        // yet taken. The close stands left of "&& ok" so that it runs after a failed flush too,
        // and fd_ then becomes -1 so that Discard does not close it again.
        bool ok = Flush() && Keep(::fsync(fd_) == 0);
        ok = Keep(::close(fd_) == 0) && ok;
        fd_ = -1;
        ok = ok && Keep(::rename(temp_.c_str(), path_.c_str()) == 0);
        // The rename has used up the temporary name; clearing temp_ keeps Discard from unlinking
        // it.
        if (ok)
            temp_.clear();
        Discard();
        return ok;
    }
    // May be called repeatedly, as End, Finish and the destructor do, because fd_ and temp_ are
    // reset. path_ and error_ stay, so Failure still gives its text afterwards.
    void Discard()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        if (!temp_.empty())
            ::unlink(temp_.c_str());
        temp_.clear();
    }
    // The file and why it could not be made, for the text that says so.
    std::string Failure() const { return path_ + "\n" + OwnFileErrorText(error_); }

private:
    static constexpr std::size_t kFlushAt = 64 * 1024;

    bool Flush()
    {
        const bool ok = fd_ >= 0 && Keep(WriteAll(fd_, buffer_.data(), buffer_.size()));
        buffer_.clear();
        return ok;
    }
    // The first failure's reason is the one told.
    bool Keep(bool ok)
    {
        if (!ok && error_ == 0)
            error_ = errno;
        return ok;
    }

    std::string path_;
    std::string temp_;
    std::string buffer_;
    int fd_ = -1;
    int error_ = 0;
};

// The count of a record in `held` when it begins "S2" and a hexadecimal count; else -1.
int RecordCount(const std::string& held)
{
    // Four characters are needed to know the count, so the beginning of a record gives -1 while
    // the rest is still arriving.
    if (held.size() < 4 || held[0] != 'S' || held[1] != '2')
        return -1;
    return HexToByte(static_cast<unsigned char>(held[2]), static_cast<unsigned char>(held[3]));
}

// The sum of a whole record's bytes, count to checksum; -1 when one is not hexadecimal.
int RecordSum(const std::string& record, int count)
{
    // The loop covers the count byte and the bytes it counts, so the record must hold 4 + 2 *
    // count characters, which Receive ensures. For S20500100041A9 the sum is 05 + 00 + 10 + 00 +
    // 41 + A9 = FF, as it must be for a good record.
    unsigned sum = 0;
    for (int i = 0; i <= count; ++i) {
        const int b =
            HexToByte(static_cast<unsigned char>(record[2 + 2 * i]), static_cast<unsigned char>(record[3 + 2 * i]));
        if (b < 0)
            return -1;
        sum += static_cast<unsigned>(b);
    }
    return static_cast<int>(sum);
}

// Holds the state of one read-back and is made anew for each, so the counters start at zero. The
// fields, port settings, engine and view are kept as references and must outlive it.
class ReadBack {
public:
    ReadBack(const ReadBackFields& fields, const TCommFile& comm, ReadBackEngine& engine, ReadBackView& view,
             const BoxSettings& boxes)
        : fields_(fields), comm_(comm), engine_(engine), view_(view), boxes_(boxes), host_(CurrentHost())
    {
    }

    ReadBackResult Run();

private:
    // Silent covers a record that was not complete in time as well as a port that is gone.
    enum class Wait { Record, Silent, Stopped };

    // The steps of a run; each returns the run's result when the run ends there.
    void Prepare();
    std::optional<ReadBackResult> CheckInput();
    std::optional<ReadBackResult> OpenFile();
    std::optional<ReadBackResult> Identify();
    std::optional<ReadBackResult> CheckHeader();
    void SwitchSpeed();
    std::optional<ReadBackResult> Request();
    std::optional<ReadBackResult> ReceiveAll();
    std::optional<ReadBackResult> AfterSilence();
    std::optional<ReadBackResult> TakeRecord(const std::string& record);
    std::optional<ReadBackResult> AfterBadRecord();
    ReadBackResult Finish();

    std::string Text(CheckText which) const { return GetCheckText(which, boxes_.Language); }
    void Plain(CheckText which, const char* caption = kPlainCaption) { host_.PlainBox(Text(which), caption); }
    void Caution(CheckText which) { ShowMessageBox(Text(which), BoxKind::Caution, boxes_); }
    // The file and the system's reason after the fixed text: a full disk and a wrong folder differ.
    void CantMakeFile()
    {
        ShowMessageBox(Text(CheckText::CantMakeFile) + "\n" + file_.Failure(), BoxKind::Caution, boxes_);
    }

    // An end before the printer is touched.
    ReadBackResult Refuse(ReadBackResult result)
    {
        view_.StopClock();
        return result;
    }
    // An end once the printer was touched: out of write mode, port closed, not busy.
    ReadBackResult End(ReadBackResult result)
    {
        file_.Discard();
        EndCheckOperation();
        return result;
    }
    void EndCheckOperation()
    {
        engine_.LeaveWriteMode();
        engine_.ClosePort();
        view_.SetBusy(false);
        view_.StopClock();
    }

    bool Send(const std::string& bytes);
    bool SendByte(std::uint8_t b) { return Send(std::string(1, static_cast<char>(b))); }
    bool WaitFor(std::uint8_t wanted, bool pump);
    // The two bytes must come in this order, each with a wait of its own. The window is served
    // during the second wait alone.
    bool Confirmed() { return WaitFor(kAccepted, false) && WaitFor(kAck, true); }
    bool ReRequest();
    Wait Receive(std::string& record);
    void ShowProgress();

    const ReadBackFields& fields_;
    const TCommFile& comm_;
    ReadBackEngine& engine_;
    ReadBackView& view_;
    const BoxSettings boxes_;
    Host& host_;
    PendingFile file_;
    TQVCCC* port_ = nullptr;

    // While records are still due, done_ + remaining_ equals length_, which lets ReRequest work
    // out the rest of the range. retries_ counts over the whole run; a good record does not reset
    // it.
    std::uint32_t start_ = 0;
    std::uint32_t length_ = 0;
    std::uint64_t remaining_ = 0;
    std::uint32_t done_ = 0;
    int retries_ = 0;
    int shown_ = 0;
};

// Counts as sent only when the port took the full length. The port is fetched again at each use,
// and a null one is a failed send.
bool ReadBack::Send(const std::string& bytes)
{
    port_ = engine_.CurrentPort();
    if (!port_)
        return false;
    int written = 0;
    const int rc = port_->Write(bytes.data(), static_cast<int>(bytes.size()), &written);
    return rc == kPortOk && written == static_cast<int>(bytes.size());
}

// Reads single bytes until the wanted one comes and drops the others. 201 reads with 200 pauses of
// 10 ms between them make about two seconds, besides the time of the reads.
bool ReadBack::WaitFor(std::uint8_t wanted, bool pump)
{
    port_ = engine_.CurrentPort();
    if (!port_)
        return false;
    for (int i = 0; i < kConfirmReads; ++i) {
        char b = 0;
        int n = 0;
        port_->Read(&b, 1, &n);
        if (n == 1 && static_cast<std::uint8_t>(b) == wanted)
            return true;
        if (i + 1 == kConfirmReads)
            break;
        host_.Sleep(kPollMs);
        if (pump)
            host_.Pump();
    }
    return false;
}

// Puts a record together from the pieces the port delivers. It is complete when its length fits
// its own count: a count of 05 needs 4 + 2 * 5 = 14 characters. Text that does not begin with S2,
// or runs past its count, does not match and ends as Silent.
ReadBack::Wait ReadBack::Receive(std::string& record)
{
    record.clear();
    int polls = 0;
    for (;;) {
        port_ = engine_.CurrentPort();
        if (!port_)
            return Wait::Silent;
        char buffer[kMaxRecordChars];
        int n = 0;
        // Asks for no more than the room left up to the longest record, so the collected text
        // cannot grow past kMaxRecordChars.
        const int rc = port_->Read(buffer, kMaxRecordChars - static_cast<int>(record.size()), &n);
        if (n > 0)
            record.append(buffer, static_cast<std::size_t>(n));
        const int count = RecordCount(record);
        if (count >= 0 && record.size() == 4 + 2 * static_cast<std::size_t>(count))
            return Wait::Record;
        // 2 is a read that took fewer bytes than asked; anything else is the port's error.
        if (count < 0 && rc != kPortOk && rc != 2)
            view_.RequestLine(std::to_string(rc));
        host_.Sleep(kPollMs);
        // The polls are counted for the record as a whole and arriving bytes do not restart them,
        // so a record that trickles in too slowly also ends here, after some four seconds.
        if (++polls > kRecordPolls)
            return Wait::Silent;
        host_.Pump();
        // Looked at after Pump, because serving the window is what can set the flag.
        if (view_.StopFlag())
            return Wait::Stopped;
    }
}

// Refuses what came and asks for the part not yet accepted: with start 1000h, length 100h and 40h
// bytes done, that is C0h bytes from 1040h. The results of the two sends are not looked at, since
// a lost request shows as a missing confirmation.
bool ReadBack::ReRequest()
{
    SendByte(kRefuse);
    Send(MemoryReadRequest(start_ + done_, length_ - done_));
    ++retries_;
    view_.SetRetryText(std::to_string(retries_));
    if (!Confirmed())
        return false;
    host_.Pump();
    return true;
}

void ReadBack::ShowProgress()
{
    const int p = ReadBackPermille(remaining_, length_);
    if (p == shown_)
        return;
    shown_ = p;
    view_.SetProgress(p, PermilleText(p));
}

ReadBackResult ReadBack::Run()
{
    Prepare();
    if (const auto end = CheckInput())
        return *end;
    if (const auto end = OpenFile())
        return *end;
    if (const auto end = Identify())
        return *end;
    if (const auto end = CheckHeader())
        return *end;
    SwitchSpeed();
    if (const auto end = Request())
        return *end;
    if (const auto end = ReceiveAll())
        return *end;
    return Finish();
}

void ReadBack::Prepare()
{
    // A stop confirmed during an earlier write run must not end this one.
    view_.ClearStopFlag();
    engine_.SetStopRequest(false);

    view_.SetRetryText("");
    view_.StartClock();
    view_.SetBaudRateText("");
}

std::optional<ReadBackResult> ReadBack::CheckInput()
{
    // ParseLength also fills length_. A bad hexadecimal length or an overflow resets the field to
    // zeros, while a wrong decimal entry stays as typed.
    switch (ParseLength(fields_.length, fields_.hexLength, length_)) {
    case LengthCheck::Ok: break;
    case LengthCheck::TooLong:
        Plain(CheckText::ValueOver32Bit);
        view_.SetLengthText("00000000");
        return Refuse(ReadBackResult::InputRefused);
    case LengthCheck::NotHex:
        Plain(CheckText::BadHexNumeral);
        view_.SetLengthText("00000000");
        return Refuse(ReadBackResult::InputRefused);
    case LengthCheck::NotWhole:
        host_.PlainBox(NotWholeNumberText(fields_.length, boxes_.Language), kPlainCaption);
        return Refuse(ReadBackResult::InputRefused);
    }
    switch (ParseStartAddress(fields_.start, start_)) {
    case StartCheck::Ok: break;
    case StartCheck::NotEightChars:
        Caution(CheckText::UploadStartNot32Bit);
        return Refuse(ReadBackResult::InputRefused);
    case StartCheck::NotHex: Caution(CheckText::UploadStartNotHex); return Refuse(ReadBackResult::InputRefused);
    }
    // Zero is a well-formed length but would leave ReceiveAll nothing to fetch, and Finish would
    // then report success for a file without data.
    if (length_ == 0) {
        Caution(CheckText::LengthZero);
        return Refuse(ReadBackResult::InputRefused);
    }
    return std::nullopt;
}

// The file is created before the printer is contacted, so a wrong folder is reported while there
// is nothing to undo on the printer. The proposed name uses the model the engine holds at this
// point, ahead of Identify.
std::optional<ReadBackResult> ReadBack::OpenFile()
{
    std::string path;
    const std::string proposal =
        ProposedReadBackName(engine_.PrinterInfo().ModelName, start_, length_, fields_.hexLength);
    if (!view_.ChooseFile(proposal, path) || path.empty())
        return Refuse(ReadBackResult::Cancelled);
    if (!file_.Create(path)) {
        CantMakeFile();
        return Refuse(ReadBackResult::FileError);
    }
    return std::nullopt;
}

std::optional<ReadBackResult> ReadBack::Identify()
{
    // From here on the busy state, the open port and the write mode that CommTest is asked to keep
    // must be taken back at the end.
    view_.SetBusy(true);
    engine_.SetCommSettings(comm_);
    const std::int32_t identified = engine_.CommTest(true, true);
    if (identified != kIdCommTestOk) {
        ShowMessageId(identified, BoxKind::Caution, boxes_);
        return End(ReadBackResult::NotIdentified);
    }
    return std::nullopt;
}

// The header fields are checked before the printer's speed is touched.
std::optional<ReadBackResult> ReadBack::CheckHeader()
{
    if (fields_.printerId.size() != 2) {
        Plain(CheckText::PrinterIdLength, kHeaderBoxCaption);
        return End(ReadBackResult::HeaderRefused);
    }
    if (fields_.headerAddress.size() != 6) {
        Plain(CheckText::HeaderAddressLength, kHeaderBoxCaption);
        return End(ReadBackResult::HeaderRefused);
    }
    if (fields_.title.size() > 247) {
        Plain(CheckText::TitleLength, kHeaderBoxCaption);
        return End(ReadBackResult::HeaderRefused);
    }
    // The header becomes the first line of the file. It may only be buffered here, so a full disk
    // can show itself much later.
    if (!file_.Line(HeaderRecordLine(fields_.printerId, fields_.headerAddress, fields_.title))) {
        CantMakeFile();
        return End(ReadBackResult::FileError);
    }
    return std::nullopt;
}

// A failed negotiation is reported but does not end the run, which goes on at the speed the engine
// then has. For codes 6 and 12 the label reads BaudRate:9600->115200.
void ReadBack::SwitchSpeed()
{
    if (engine_.CurrentIsSerial()) {
        const int before = SpeedOfCode(engine_.SerialSpeedCode());
        if (engine_.NegotiateBaudRate() != 1)
            Plain(CheckText::NegotiationFailed, kHeaderBoxCaption);
        const int after = SpeedOfCode(engine_.SerialSpeedCode());
        view_.SetBaudRateText("BaudRate:" + std::to_string(before) + "->" + std::to_string(after));
    }
    view_.SetProgress(0, PermilleText(0));
}

std::optional<ReadBackResult> ReadBack::Request()
{
    // The first request gets no second try: unsent or unconfirmed, it ends the run.
    if (!Send(MemoryReadRequest(start_, length_))) {
        Caution(CheckText::SendCmdError);
        return End(ReadBackResult::SendError);
    }
    if (!Confirmed()) {
        Caution(CheckText::ReceiveDataError);
        return End(ReadBackResult::NoAnswer);
    }
    return std::nullopt;
}

std::optional<ReadBackResult> ReadBack::ReceiveAll()
{
    remaining_ = length_;
    std::string record;
    while (remaining_ > 0) {
        // A stop can be set while the window is served after an accepted record, so it is looked
        // at before the next wait as well.
        if (view_.StopFlag()) {
            SendByte(kRefuse);
            return End(ReadBackResult::Stopped);
        }
        const Wait wait = Receive(record);
        if (wait == Wait::Stopped) {
            SendByte(kRefuse);
            return End(ReadBackResult::Stopped);
        }
        const auto end = wait == Wait::Silent ? AfterSilence() : TakeRecord(record);
        if (end)
            return end;
    }
    return std::nullopt;
}

// The limit is shared with bad records: after 20 new requests the next fault of either kind ends
// the run.
std::optional<ReadBackResult> ReadBack::AfterSilence()
{
    if (retries_ >= kReadBackRetryLimit) {
        SendByte(kRefuse);
        Caution(CheckText::ReceiveDataError);
        return End(ReadBackResult::NoAnswer);
    }
    Plain(CheckText::ReRequest);
    if (!ReRequest()) {
        Caution(CheckText::ReceiveStatusError);
        return End(ReadBackResult::NoAnswer);
    }
    return std::nullopt;
}

std::optional<ReadBackResult> ReadBack::TakeRecord(const std::string& record)
{
    const int count = RecordCount(record);
    const int sum = RecordSum(record, count);
    // A character that is no hexadecimal digit ends the run at once, whereas a wrong checksum gets
    // a new request.
    if (sum < 0) {
        SendByte(kRefuse);
        Caution(CheckText::ReceiveDataError);
        return End(ReadBackResult::BadRecord);
    }
    // A record that fails its checksum, or too short to hold its address,
    // is refused and the rest of the range asked for again.
    if ((sum & 0xFF) != 0xFF || count < 4)
        return AfterBadRecord();

    // The file takes the line before the acknowledgement goes out, so the printer does not move on
    // from a record the file has refused.
    if (!file_.Line(record)) {
        SendByte(kRefuse);
        CantMakeFile();
        return End(ReadBackResult::FileError);
    }
    if (!SendByte(kAck)) {
        Caution(CheckText::SendAckError);
        return End(ReadBackResult::AckError);
    }
    // Besides the data the count covers three address bytes and the checksum, so a count of 14h,
    // which is 20, brings 16 data bytes. The min keeps the unsigned remaining_ from wrapping when
    // the last record reaches past the range.
    const std::uint32_t data = static_cast<std::uint32_t>(count - 4);
    remaining_ -= std::min<std::uint64_t>(data, remaining_);
    done_ += data;
    ShowProgress();
    host_.Pump();
    return std::nullopt;
}

std::optional<ReadBackResult> ReadBack::AfterBadRecord()
{
    view_.RequestLine(Text(CheckText::S2FormatError));
    if (retries_ >= kReadBackRetryLimit) {
        SendByte(kRefuse);
        Caution(CheckText::S2FormatError);
        return End(ReadBackResult::BadRecord);
    }
    if (!ReRequest()) {
        Caution(CheckText::ReceiveStatusError);
        return End(ReadBackResult::NoAnswer);
    }
    return std::nullopt;
}

ReadBackResult ReadBack::Finish()
{
    // The file gets its real name only after the terminator is in it. On success and failure alike
    // the printer is released before the box opens, so it does not stay in write mode until the
    // user answers.
    if (!file_.Line(kReadBackTerminator) || !file_.Commit()) {
        file_.Discard();
        EndCheckOperation();
        CantMakeFile();
        return ReadBackResult::FileError;
    }
    EndCheckOperation();
    ShowMessageBox(Text(CheckText::UploadSuccessful), BoxKind::Information, boxes_);
    return ReadBackResult::Done;
}

} // namespace

// Both values go out low byte first. The string is built from single characters because the third
// byte is zero and would end a literal. Start 12000h and length 100h give 1C 2B 00, 00 20 01 00,
// 00 01 00 00.
std::string MemoryReadRequest(std::uint32_t start, std::uint32_t length)
{
    std::string r{'\x1C', '\x2B', '\x00'};
    for (std::uint32_t v : {start, length})
        for (int i = 0; i < 4; ++i)
            r += static_cast<char>((v >> (8 * i)) & 0xFF);
    return r;
}

// The code is the index into the table, so 8 gives 19200.
int SpeedOfCode(int code)
{
    static constexpr int kRates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                     19200, 38400, 56000, 57600, 115200, 128000, 256000};
    if (code < 0 || code >= static_cast<int>(sizeof kRates / sizeof kRates[0]))
        return 0;
    return kRates[code];
}

// The division cuts off, so progress rounds up: with 1000 of 3000 bytes left it is 1000 - 333 =
// 667, and with 1 of 100000 left it is already 1000. The first branch also keeps a zero length out
// of the division.
int ReadBackPermille(std::uint64_t remaining, std::uint32_t length)
{
    if (length == 0 || remaining >= length)
        return remaining == 0 ? 1000 : 0;
    return static_cast<int>(1000 - remaining * 1000 / length);
}

// 667 becomes "66.7 %".
std::string PermilleText(int permille)
{
    return std::to_string(permille / 10) + "." + std::to_string(permille % 10) + " %";
}

ReadBackResult MemoryReadBack(const ReadBackFields& fields, const TCommFile& comm, ReadBackEngine& engine,
                              ReadBackView& view, const BoxSettings& boxes)
{
    ReadBack run(fields, comm, engine, view, boxes);
    return run.Run();
}

} // namespace qv
