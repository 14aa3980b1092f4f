/*
 * Runs the communication test: it opens the chosen link, learns whether the printer is in normal
 * or write mode, and fills the page's PrinterInfo with the answers. CommTest creates one Test
 * object per run, and Run leads it through connecting, reading the identity and, if needed, a
 * visit to write mode. Ask sends one question and overwrites the shared reply_, so an answer must
 * be used before the next question. The page receives progress, button states and results along
 * the way. The functions at the end pack interface codes and format the versions.
 */
#include "engine/writer/comm_test.h"

#include <cstdio>

#include "engine/writer/commands.h"
#include "engine/writer/firm_writer.h"
#include "platform/host.h"

namespace qv {
namespace {

// Waits lie between the reads, so ten reads have nine waits of up to 500 ms, 4.5 s in all besides
// the time the reads take.
constexpr int kProbeReads = 10;

struct Reply {
    std::uint8_t bytes[kReplyBufferSize];
    std::uint32_t length = 0;
    int kind = kReplyNone;

    bool IsStatus() const { return IsStatusReply(kind, bytes, length); }
    // A text answer: a block that begins with `lead`, its text up to the NUL.
    bool Text(std::initializer_list<char> leads, std::string& out) const
    {
        // A text block has at least the lead byte and the final byte; a shorter one would make the
        // unsigned length - 2 wrap. A length of exactly 2 is an empty text and counts as an
        // answer.
        if (kind != kReplyBlock || length <= 1)
            return false;
        for (char lead : leads) {
            if (bytes[0] == std::uint8_t(lead)) {
                out.assign(reinterpret_cast<const char*>(bytes) + 1, length - 2);
                return true;
            }
        }
        return false;
    }
};

class Test {
public:
    Test(TFirmWriter& engine, TCommTestPage& page) : engine_(engine), page_(page) {}

    int Run(bool keepWriteMode, bool fullQuery);

private:
    void Ask(const std::string& frame)
    {
        engine_.Send(frame);
        reply_.kind = engine_.ReadStatusReply(reply_.bytes, reply_.length);
    }
    // One text of the printer; an answer that is no such text leaves it empty.
    void AskText(std::uint8_t query, std::initializer_list<char> leads, std::string& out)
    {
        Ask(IdentifyQuery(query));
        if (!reply_.Text(leads, out))
            out.clear();
    }
    // One id byte of the printer; any other answer leaves `out` as it is.
    void AskByte(std::uint8_t query, std::uint8_t& out)
    {
        Ask(IdentifyQuery(query));
        if (reply_.kind == kReplyByte && reply_.length == 1)
            out = reply_.bytes[0];
    }
    // Common end of a failed run. The results are posted before WriteModePrinterID is cleared, so
    // the page gets what was learned up to then. The port is closed here even when the page asks
    // to keep it open.
    int Fail(int id)
    {
        page_.PostPrinterInfo();
        page_.PrinterInfo.WriteModePrinterID = 0;
        engine_.CurrentPort()->Close();
        page_.SetButtons(true, true, false);
        return id;
    }
    void ReadBootIdentity()
    {
        TQVIDFile& info = page_.PrinterInfo;
        // 255 marks an ID that was not read, so a missing answer cannot pass for an earlier value.
        info.BootID = 255;
        Ask(WriteModeQuery(kItemBootID));
        if (reply_.IsStatus())
            info.BootID = reply_.bytes[1];
        // Type 0 is the one that sets BootTypeEW, so starting from 1 keeps a query that leaves
        // `type` alone from setting it. This method never clears BootTypeEW again.
        int type = 1;
        engine_.QueryBootType(type);
        page_.BootTypeOther = std::uint32_t(type);
        if (type == 0)
            page_.BootTypeEW = 1;
    }

    int Connect(TFirmWriter::SyncAnswer& answer);
    void ShowInterfaceInfo();
    void ReadIdentity(bool foundInWriteMode);
    bool ProbeWriteMode(bool keepWriteMode);

    TFirmWriter& engine_;
    TCommTestPage& page_;
    Reply reply_;
};

// Opens the port, sends the initialise sequence and asks the printer ID as
// the engine's synchronisation does; kStepOk or the test's failure id.
int Test::Connect(TFirmWriter::SyncAnswer& answer)
{
    // Comes before the first question so that no answer of a previously tested printer remains on
    // the page after a failure.
    page_.CommSetupPageControlChange();
    const int rc = engine_.OpenForTest();
    page_.StepProgress(1);
    if (rc != kPortOk)
        return kIdPortNotOpened;
    if (!engine_.SendInitSequence([this](int n) { page_.StepProgress(n); }))
        return kIdNoSync;
    // A silent printer and one with an unusable answer fail with the same id; the progress step
    // between the two tests is the only difference.
    answer = engine_.AskPrinterMode();
    if (answer.mode == TFirmWriter::PrinterMode::Silent)
        return kIdNoPrinterAnswer;
    page_.StepProgress(1);
    if (answer.mode == TFirmWriter::PrinterMode::Other)
        return kIdNoPrinterAnswer;
    return kStepOk;
}

// The interface information displays of the links that have one.
void Test::ShowInterfaceInfo()
{
    switch (engine_.CurrentLink()) {
    case Link::Usb: page_.UsbInterfaceInfo(); break;
    case Link::Network:
        CurrentHost().Sleep(50);
        page_.NetInterfaceInfo();
        break;
    default: break;
    }
}

// The printer's texts and ids; in write mode only what the boot loader knows.
void Test::ReadIdentity(bool foundInWriteMode)
{
    TQVIDFile& info = page_.PrinterInfo;
    if (!foundInWriteMode) {
        AskText(kQueryModelName, {'_'}, info.ModelName);
        page_.StepProgress(1);
        AskText(kQuerySerialNumber, {'_'}, info.SerialNumber);
        page_.StepProgress(1);
    }
    // The same question brings the boot program's version in write mode and the main program's in
    // normal mode, so the mode decides which field takes it.
    AskText(kQueryVersion, {'_', '1'}, foundInWriteMode ? info.BootVersion : info.MainVersion);
    page_.StepProgress(1);

    if (foundInWriteMode) {
        ReadBootIdentity();
        page_.StepProgress(1);
        return;
    }
    // AskByte leaves its target alone when the answer is of another kind, so the value that means
    // "not answered" is set first: 255 here and 0 for TypeID.
    info.MainID = 255;
    AskByte(kQueryMainID, info.MainID);
    page_.StepProgress(1);
    info.TypeID = 0;
    info.ExtraInfo.clear();
    AskByte(kQueryTypeID, info.TypeID);
    page_.StepProgress(1);
    AskText(kQueryExtraInfo, {'_'}, info.ExtraInfo);
    page_.StepProgress(1);
}

// Enters the boot loader's write mode and reads what it says of itself;
// false when the entry is not confirmed.
bool Test::ProbeWriteMode(bool keepWriteMode)
{
    TQVIDFile& info = page_.PrinterInfo;
    engine_.Send(WriteModeEntry());
    bool confirmed = false;
    // The confirmation may come late or behind other replies, so a reply that does not confirm is
    // dropped and the next one is read. No wait follows the last read, as nothing would be read
    // after it.
    for (int read = 1; read <= kProbeReads; ++read) {
        reply_.kind = engine_.ReadStatusReply(reply_.bytes, reply_.length);
        // The boot loader confirms with 0x81, or 0xFF as the write-mode entry takes it.
        if (reply_.IsStatus() && (reply_.bytes[1] == kStatusRecordOk || reply_.bytes[1] == kStatusEnd)) {
            confirmed = true;
            break;
        }
        if (read < kProbeReads) {
            WaitForInput(*engine_.CurrentPort(), 500);
            CurrentHost().Pump();
        }
    }
    page_.StepProgress(40);
    if (!confirmed) {
        // The entry may have been taken without its confirmation reaching
        // us: leave no printer stranded in its boot loader.
        if (!keepWriteMode)
            engine_.Send(WriteModeExit());
        return false;
    }
    // In write mode the printer ID is taken from the second byte of a status reply, not from a
    // single byte as AskByte expects, so it is read here directly. 0 means no usable answer.
    Ask(IdentifyQuery(kQueryPrinterID));
    info.WriteModePrinterID = reply_.IsStatus() ? reply_.bytes[1] : 0;
    AskText(kQueryVersion, {'_', '1'}, info.BootVersion);
    page_.StepProgress(1);
    // Must come before the exit below, because the boot ID is asked with a write-mode query.
    ReadBootIdentity();
    page_.StepProgress(1);
    if (!keepWriteMode) {
        // The probe's outcome is what the printer answered; the exit is a courtesy.
        static_cast<void>(engine_.LeaveWriteMode());
        CurrentHost().Sleep(200);
    }
    page_.StepProgress(10);
    return true;
}

int Test::Run(bool keepWriteMode, bool fullQuery)
{
    TQVIDFile& info = page_.PrinterInfo;
    page_.SetButtons(false, false, false);
    if (!page_.CloseCheckBox())
        engine_.CurrentPort()->Close();
    page_.UpdateCommSettings();
    engine_.SetCommSettings(page_.CommSettings());

    // Fetched only after SetCommSettings, since the settings choose the link and with it the
    // current port.
    TQVCCC& port = *engine_.CurrentPort();
    TFirmWriter::SyncAnswer answer{};
    if (const int rc = Connect(answer); rc != kStepOk)
        return Fail(rc);
    const bool foundInWriteMode = answer.mode == TFirmWriter::PrinterMode::Write;
    info.PrinterID = answer.printerId;
    info.WriteModePrinterID = 0;
    // A refused switch only shows a notice; the test goes on with the printer as it is.
    if (!foundInWriteMode && info.PrinterID == 0x6A && page_.QVPrinterItem()) {
        Ask(PathThroughSwitch());
        if (!(reply_.IsStatus() && reply_.bytes[1] == 0x01))
            engine_.Outputs().Notice("Error: Can't change to PathThroughMode.");
    }
    ShowInterfaceInfo();
    page_.StepProgress(15);
    page_.PostCommSettings();

    // A quick test skips the identity and the write-mode visit and keeps just the printer ID from
    // the connection. `fullQuery` overrides the page's check box.
    const bool quick = page_.CommTestCheckBox() && !fullQuery;
    if (!quick) {
        ReadIdentity(foundInWriteMode);
        // A BootTypeOther of 0 ends the test successfully without entering write mode, and BootID
        // is reported as 0. The flag goes back to 1 so that the next run is not cut short by it.
        // With keepWriteMode the shortcut is not taken, as the caller wants the printer left in
        // write mode.
        if (page_.BootTypeOther == 0 && !keepWriteMode) {
            info.BootID = 0;
            page_.BootTypeOther = 1;
            page_.PostPrinterInfo();
            info.WriteModePrinterID = 0;
            port.Close();
            page_.SetButtons(true, true, false);
            return kIdCommTestOk;
        }
        page_.BootTypeOther = 1;
        // A printer found in write mode has already given its boot identity in ReadIdentity, so it
        // is not made to enter again.
        if (!foundInWriteMode && !ProbeWriteMode(keepWriteMode))
            return Fail(kIdNoPrinterAnswer);
    }

    page_.PostPrinterInfo();
    if (page_.VerCheck())
        engine_.Outputs().Notice(VersionSummary(info));
    page_.SetButtons(true, true, true);
    // The port stays open for a caller that goes on in write mode, or when the page asks for it.
    if (!keepWriteMode && !page_.CloseCheckBox())
        port.Close();
    return kIdCommTestOk;
}

} // namespace

void TCommTestPage::CommSetupPageControlChange()
{
    // Assigns into the existing object, so the reference to PrinterInfo that Run holds stays
    // valid.
    PrinterInfo = TQVIDFile{};
    TCommFile& cf = CommSettings();
    cf.USBProductText.clear();
    cf.USBDriverText.clear();
    cf.USBSerialText.clear();
    cf.USBBoardText.clear();
    cf.NetProductText.clear();
}

int CommTest(TFirmWriter& engine, TCommTestPage& page, bool keepWriteMode, bool fullQuery)
{
    Test test(engine, page);
    return test.Run(keepWriteMode, fullQuery);
}

std::uint32_t UsbInterfaceCode(std::uint8_t exFlowFlag, std::uint32_t driverVerCode, std::uint8_t onBoardType)
{
    // Without a driver version the whole code is 0, whatever the other two values are.
    if (driverVerCode == 0)
        return 0;
    // The flag takes bits 0 to 7, the version the bits from 8 and the board type bits 24 to 31.
    // Flag 0x12, version 0x0600 and board type 5 give 0x05060012. A version above 0xFFFF would add
    // into the board type.
    return std::uint32_t(exFlowFlag) + (driverVerCode << 8) + (std::uint32_t(onBoardType) << 24);
}

std::uint32_t NetInterfaceCode(std::uint8_t flag1, std::int32_t versionNumber)
{
    // The version goes into the upper half, where its low 16 bits fit: flag 0x03 and version
    // 0x0105 give 0x01050003.
    return std::uint32_t(flag1) + (std::uint32_t(versionNumber) << 16);
}

void SetInterfaceFlags(TQVIDFile& info, std::uint32_t value)
{
    // Replaces the lower half and keeps the upper one: 0x05060012 with value 0xABCD becomes
    // 0x0506ABCD.
    info.InterfaceCode = (info.InterfaceCode & 0xFFFF0000u) | (value & 0xFFFFu);
}

std::string VersionSummary(const TQVIDFile& info)
{
    char line[128];
    std::string text;
    // The brackets and the length make trailing blanks visible: "1.23 " appears as [1.23 ](5).
    text += " Main Ver: [" + info.MainVersion + "](" + std::to_string(info.MainVersion.size()) + ")\r\n";
    std::snprintf(line, sizeof line, " Main ID : %d, %02Xh\r\n", info.MainID, info.MainID);
    text += line;
    text += " Boot Ver: [" + info.BootVersion + "](" + std::to_string(info.BootVersion.size()) + ")\r\n";
    std::snprintf(line, sizeof line, " Boot ID : %d, %02Xh", info.BootID, info.BootID);
    text += line;
    return text;
}

} // namespace qv
