// The memory read-back against the simulated boot-loader printer: in process
// with virtual time, and once over a pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include "engine/writer/tests/pty_rig.h"
#include "flashtool/core/check_fields.h"
#include "flashtool/core/check_texts.h"
#include "flashtool/core/self_test.h"
#include "flashtool/tests/read_back_rig.h"
#include "platform/small_disk.h"
#include "sim/bootloader/test_firmware.h"

namespace qv {
namespace {

using testing_support::CompareRange;
using testing_support::ReadBackRig;
using testing_support::SmallDisk;
using testing_support::TempDir;

// The plain successful run, which the fault tests below vary. 0x100 bytes at 16 a record make 16
// records, and with header and terminator 18 lines.
TEST(ReadBack, RangeLandsInFileAsReceivedBetweenHeaderAndTerminator)
{
    ReadBackRig rig;
    ASSERT_EQ(rig.Run(), ReadBackResult::Done);

    const auto lines = rig.Lines();
    const auto sent = rig.SentRecords();
    ASSERT_EQ(sent.size(), 16u) << "16 data bytes a record";
    ASSERT_EQ(lines.size(), 18u);
    // Count 0A covers three address bytes, six data bytes and the checksum. The data are the ID 29
    // with its complement D6, the pair 94 and 6B, likewise complements, and the title "AB" as 41
    // 42. The bytes from 0A to 42 add up to 0x489, and the complement of 89 is the checksum 76.
    EXPECT_EQ(lines.front(), "S20AFFFF0029D6946B414276");
    // The records are compared as text with what the printer sent, so the file must hold them
    // unchanged and not rebuilt from their data.
    for (std::size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(lines[i + 1], sent[i]) << "record " << i;
    EXPECT_EQ(lines.back(), "S804000000FB");
    EXPECT_EQ(CompareRange(rig.view.chosen, rig.Dump(), 0x1000, 0x1100), 0) << "data equal the flash";

    EXPECT_EQ(rig.Texts(), std::vector<std::string>{"Upload was successful."});
    EXPECT_EQ(rig.view.baudText, "BaudRate:9600->115200");
    EXPECT_EQ(rig.view.progress.back(), 1000);
    EXPECT_EQ(rig.view.percent, "100.0 %");
    EXPECT_EQ(rig.Acks(), std::vector<int>(16, 0x81));
    EXPECT_TRUE(rig.LeftWriteMode());
    EXPECT_FALSE(rig.port.GetIsOpen());
    EXPECT_FALSE(rig.view.busy);
    EXPECT_FALSE(rig.view.clockRunning);
    // Relies on Dump having been called above: out.mot and flash.mot make the two.
    EXPECT_EQ(testing_support::FilesInOrZero(rig.dir.Path()), 2u) << "the file and the flash dump, nothing else";
}

TEST(ReadBack, ProposedNameComesFromTheLastIdentification)
{
    ReadBackRig rig;
    rig.settings.Negotiation = 0; // the in-process link keeps the speed the printer left
    ASSERT_EQ(rig.Run(), ReadBackResult::Done);
    // Moves the virtual clock only, so the test itself does not wait.
    rig.host.Advance(5000); // the printer restarts after leaving write mode
    rig.fields.hexLength = false;
    // The same 256 bytes, now given in decimal; the proposed name repeats the number as 256.
    rig.fields.length = "256";
    ASSERT_EQ(rig.Run(), ReadBackResult::Done);
    ASSERT_EQ(rig.view.proposals.size(), 2u);
    // The file is chosen before the printer is spoken to, so the first run has no model to name.
    // The second uses what the first one identified.
    EXPECT_EQ(rig.view.proposals[0], "") << "no printer identified yet";
    EXPECT_EQ(rig.view.proposals[1], "QV-T100_Address00001000h_length256.mot");
}

TEST(ReadBack, WithoutNegotiationTheBoxShowsAndTheSpeedStays)
{
    ReadBackRig rig;
    rig.settings.Negotiation = 0;
    ASSERT_EQ(rig.Run(), ReadBackResult::Done);
    EXPECT_EQ(rig.view.baudText, "BaudRate:9600->9600");
    // The box does not end the run: it comes first, and the read-back still finishes with Done at
    // 9600. Its text is Japanese although the other boxes of this rig are English.
    ASSERT_FALSE(rig.host.boxes.empty());
    EXPECT_EQ(rig.host.boxes.front().text, "ネゴシエーションに失敗しました。");
    EXPECT_EQ(rig.host.boxes.front().caption, "MKHD");
    EXPECT_TRUE(rig.host.boxes.front().plain);
}

TEST(ReadBack, RecordOfTheLargestCountCompletes)
{
    sim::BootOptions o;
    // 251 data bytes, three of address and one of checksum make 255, the most a one-byte count can
    // hold. In characters that is 4 + 2 * 255 = 514.
    o.readBackRecordBytes = 251; // count FF: 514 characters
    ReadBackRig rig(o);
    rig.printer.Flash().Load(0x1000, testing_support::Pattern(0x200));
    rig.fields.length = "200";
    ASSERT_EQ(rig.Run(), ReadBackResult::Done);
    const auto lines = rig.Lines();
    // 512 bytes split into records of 251, 251 and 10, with the header and terminator around them.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1].substr(0, 4), "S2FF");
    EXPECT_EQ(lines[1].size(), 514u);
    EXPECT_EQ(CompareRange(rig.view.chosen, rig.Dump(), 0x1000, 0x1200), 0);
}

TEST(ReadBack, BadRecordIsRefusedAndTheRestAskedForAgain)
{
    // Faults count records from 0, so #3 is the fourth. The second fault's checksum is right, as
    // FF - 03 = FC, so it must be refused for its length.
    for (const char* fault :
         {"readrec#3=crc", "readrec#3=replace,53323033303030304643"}) { // "S2030000FC": no room for the address
        SCOPED_TRACE(fault);
        ReadBackRig rig;
        rig.AddFault(fault);
        ASSERT_EQ(rig.Run(), ReadBackResult::Done);
        // Three accepted records are 0x30 bytes, so the second request starts at 0x1030 and asks
        // for the remaining 0xD0.
        const std::vector<std::pair<std::uint32_t, std::uint32_t>> asked = {{0x1000, 0x100}, {0x1030, 0xD0}};
        EXPECT_EQ(rig.Requests(), asked) << "only the three accepted records count";
        EXPECT_EQ(rig.Acks()[3], 0x01);
        EXPECT_EQ(rig.view.retryText, "1");
        EXPECT_EQ(rig.view.requests, std::vector<std::string>{"S2 format error"});
        const auto lines = rig.Lines();
        // Three records from the first request and 13 from the second, plus header and terminator.
        EXPECT_EQ(lines.size(), 18u) << "the refused record is not in the file";
        EXPECT_EQ(CompareRange(rig.view.chosen, rig.Dump(), 0x1000, 0x1100), 0);
    }
}

TEST(ReadBack, SilenceMidRangeIsAnsweredByARequestForTheRest)
{
    ReadBackRig rig;
    rig.AddFault("readrec#8=none");
    const std::int64_t before = rig.host.NowMs();
    ASSERT_EQ(rig.Run(), ReadBackResult::Done);
    // Eight records of 16 bytes arrived before the gap, so 0x80 bytes are done and 0x80 remain.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> asked = {{0x1000, 0x100}, {0x1080, 0x80}};
    EXPECT_EQ(rig.Requests(), asked);
    EXPECT_EQ(rig.Texts(), (std::vector<std::string>{"A Error", "Upload was successful."}));
    EXPECT_GE(rig.host.NowMs() - before, 4000) << "about 4 s of silence before the re-request";
    EXPECT_EQ(CompareRange(rig.view.chosen, rig.Dump(), 0x1000, 0x1100), 0);
}

TEST(ReadBack, PrinterSilentForGoodEndsAfterTwentyReRequests)
{
    ReadBackRig rig;
    bool silenced = false;
    // Lets eight records through and then silences the printer for good. The flag keeps the fault
    // from being added again at each later pump, as the count stays at 8.
    rig.host.onPump = [&] {
        if (!silenced && rig.printer.LogOf(sim::Frame::ReadRecord).size() == 8) {
            silenced = true;
            rig.AddFault("readrec*-1=none");
        }
    };
    ASSERT_EQ(rig.Run(), ReadBackResult::NoAnswer);
    const auto asked = rig.Requests();
    // The first request and twenty repeats. No repeat brings any data, so each one asks for the
    // same remaining half.
    ASSERT_EQ(asked.size(), 21u);
    for (std::size_t i = 1; i < asked.size(); ++i)
        EXPECT_EQ(asked[i], (std::pair<std::uint32_t, std::uint32_t>{0x1080, 0x80}));
    const auto texts = rig.Texts();
    // One box for each of the twenty repeats, then the one that ends the run.
    ASSERT_EQ(texts.size(), 21u);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "A Error"), 20);
    EXPECT_EQ(texts.back(), "Receive data error.");
    EXPECT_EQ(rig.Acks().back(), 0x01);
    EXPECT_EQ(rig.view.retryText, "20");
    EXPECT_TRUE(rig.LeftWriteMode());
    EXPECT_FALSE(rig.port.GetIsOpen());
    EXPECT_EQ(testing_support::FilesInOrZero(rig.dir.Path()), 0u) << "nothing left behind";
}

TEST(ReadBack, ChecksumErrorsBeyondTheLimitEndTheReadBack)
{
    ReadBackRig rig;
    // Every record arrives with a bad checksum, so none is ever accepted and the retries run out
    // at the same limit as with a silent printer.
    rig.AddFault("readrec*-1=crc");
    ASSERT_EQ(rig.Run(), ReadBackResult::BadRecord);
    EXPECT_EQ(rig.Requests().size(), 21u);
    EXPECT_EQ(rig.Texts().back(), "S2 format error");
    EXPECT_EQ(rig.view.retryText, "20");
    EXPECT_EQ(testing_support::FilesInOrZero(rig.dir.Path()), 0u);
}

TEST(ReadBack, PrinterThatStopsConfirmingReRequests)
{
    ReadBackRig rig;
    // The lost record forces a second request. The other fault lets request 0 be answered and
    // silences every later one, so the run fails waiting for the confirmation and not for data.
    rig.AddFault("readrec#4=none");
    rig.AddFault("read#1*-1=none");
    ASSERT_EQ(rig.Run(), ReadBackResult::NoAnswer);
    EXPECT_EQ(rig.Texts().back(), "Receive status error.");
    EXPECT_TRUE(rig.LeftWriteMode());
}

TEST(ReadBack, StopEndsQuietlyAndKeepsTheEarlierFile)
{
    ReadBackRig rig;
    // A file under the chosen name from before the run; its content must survive a read-back that
    // does not finish.
    rig.dir.Write("out.mot", "earlier\r\n");
    rig.host.onPump = [&] {
        // The stop is raised from inside the pump, while records are still arriving, as a press of
        // the button would be.
        if (rig.printer.LogOf(sim::Frame::ReadRecord).size() == 4)
            rig.view.stop = true;
    };
    ASSERT_EQ(rig.Run(), ReadBackResult::Stopped);
    EXPECT_TRUE(rig.Texts().empty());
    EXPECT_EQ(rig.Acks().back(), 0x01);
    // At most one more record may come after the fourth, at which the stop was raised.
    EXPECT_LE(rig.SentRecords().size(), 5u);
    EXPECT_TRUE(rig.LeftWriteMode());
    EXPECT_EQ(testing_support::ReadText(rig.view.chosen), "earlier\r\n");
    EXPECT_EQ(testing_support::FilesInOrZero(rig.dir.Path()), 1u);
}

TEST(ReadBack, WorksAfterAStoppedWriteRun)
{
    ReadBackRig rig;
    sim::TestFirmware fw;
    // The firmware carries this printer's own ID, so file and printer match.
    fw.headerId = rig.printer.Identity().printerId;
    fw.size = 0x30000; // several blocks
    const std::string file = rig.dir.Write("fw.mot", sim::MakeTestFirmware(fw));
    testing_support::TestPage writePage(rig.settings);
    writePage.Bind(rig.engine);
    rig.host.onPump = [&] {
        // Either kind of data frame counts, so the stop comes right after the first data whichever
        // form the engine sends.
        if (rig.printer.LogOf(sim::Frame::Record).size() + rig.printer.LogOf(sim::Frame::BlockData).size() >= 1) {
            rig.engine.SetStopRequest(true);
            rig.view.stop = true; // the write page's flag after a confirmed stop
        }
    };
    ASSERT_EQ(rig.engine.WriteFirmware(file, true), kIdUserStop);
    // The log still holds the written records, so the callback would raise the stop flag again
    // during the read-back if it stayed in place.
    rig.host.onPump = nullptr;
    ASSERT_TRUE(rig.view.stop);

    ASSERT_EQ(rig.Run(), ReadBackResult::Done);
    // The read-back has to clear the stale flag itself; otherwise it would end as Stopped at once.
    EXPECT_FALSE(rig.view.stop);
    EXPECT_EQ(rig.Lines().size(), 18u);
    EXPECT_EQ(CompareRange(rig.view.chosen, rig.Dump(), 0x1000, 0x1100), 0);
}

// One refused input and its box. An empty lengthAfter means that no new text is expected in the
// length field.
struct InputCase {
    const char* name;
    const char* start;
    const char* length;
    bool hex;
    const char* text;
    bool plain;
    const char* lengthAfter;
};

TEST(ReadBack, InputErrorsEndBeforeTheDialogAndThePrinter)
{
    // An unusable hexadecimal length sets the field to eight zeros, while the other refusals leave
    // it alone. The start address needs all eight digits, so "1000" is refused although it is a
    // valid number.
    const InputCase cases[] = {
        {"hex length too long", "00001000", "123456789", true, "Please set value<=32bit", true, "00000000"},
        {"hex length not hex", "00001000", "12G4", true, "Bad hexadecimal numeral", true, "00000000"},
        {"decimal length not whole", "00001000", "12.5", false, "'12.5' is not a whole number.", true, ""},
        {"start short", "1000", "100", true, "Please set Upload:Start Address==32bit", false, ""},
        {"start not hex", "0000100G", "100", true, "Please set Upload:Start Address is Hex", false, ""},
        {"length zero", "00001000", "0", false, "Please set Upload:Length>=1", false, ""},
    };
    // A new rig for each case, so that the single box and the empty printer log belong to that
    // case alone.
    for (const InputCase& c : cases) {
        ReadBackRig rig;
        rig.fields.start = c.start;
        rig.fields.length = c.length;
        rig.fields.hexLength = c.hex;
        EXPECT_EQ(rig.Run(), ReadBackResult::InputRefused) << c.name;
        ASSERT_EQ(rig.host.boxes.size(), 1u) << c.name;
        EXPECT_EQ(rig.host.boxes[0].text, c.text) << c.name;
        EXPECT_EQ(rig.host.boxes[0].plain, c.plain) << c.name;
        EXPECT_EQ(rig.view.lengthText, c.lengthAfter) << c.name;
        EXPECT_TRUE(rig.view.proposals.empty()) << c.name;
        EXPECT_TRUE(rig.printer.Log().empty()) << c.name;
        EXPECT_FALSE(rig.view.clockRunning) << c.name;
    }
}

TEST(ReadBack, JapaneseTexts)
{
    ReadBackRig rig;
    // The language comes from the box settings. The short start address is just a quick way to get
    // a box without reaching the printer.
    rig.boxes.Language = kLangJapanese;
    rig.fields.start = "1000";
    rig.Run();
    ASSERT_EQ(rig.host.boxes.size(), 1u);
    EXPECT_EQ(rig.host.boxes[0].text, "開始アドレスは 32bitで指定してください");
}

TEST(ReadBack, HeaderFieldsAreCheckedBeforeTheSpeedChanges)
{
    struct Case {
        const char* id;
        const char* address;
        std::string title;
        const char* text;
    };
    // One value beyond each rule: an ID of one character, an address of five, and a title one
    // longer than the 247 that fit.
    const Case cases[] = {
        {"2", "FFFF00", "AB", "PrinterID Length != 2 char"},
        {"29", "FFFF0", "AB", "Header address length != 6 char"},
        {"29", "FFFF00", std::string(248, 'T'), "Title Length > 247 char"},
    };
    for (const Case& c : cases) {
        ReadBackRig rig;
        rig.fields.printerId = c.id;
        rig.fields.headerAddress = c.address;
        rig.fields.title = c.title;
        EXPECT_EQ(rig.Run(), ReadBackResult::HeaderRefused) << c.text;
        ASSERT_EQ(rig.host.boxes.size(), 1u) << c.text;
        EXPECT_EQ(rig.host.boxes[0].text, c.text);
        EXPECT_EQ(rig.host.boxes[0].caption, "MKHD");
        // The printer has already been identified by the time the header is refused, so the run
        // must still take it out of write mode and close the port, but neither change the speed
        // nor ask for memory.
        EXPECT_TRUE(rig.printer.LogOf(sim::Frame::SpeedChange).empty()) << c.text;
        EXPECT_TRUE(rig.printer.LogOf(sim::Frame::MemoryRead).empty()) << c.text;
        EXPECT_TRUE(rig.LeftWriteMode()) << c.text;
        EXPECT_FALSE(rig.port.GetIsOpen()) << c.text;
        EXPECT_FALSE(rig.view.busy) << c.text;
        EXPECT_EQ(testing_support::FilesInOrZero(rig.dir.Path()), 0u) << c.text;
    }
}

TEST(ReadBack, TitleOf247CharactersFillsTheHeaderCount)
{
    ReadBackRig rig;
    // Three address bytes, four ID bytes, 247 of title and one checksum make 255, so the count is
    // FF. One character more would not fit.
    rig.fields.title = std::string(247, 'T');
    ASSERT_EQ(rig.Run(), ReadBackResult::Done);
    EXPECT_EQ(rig.Lines().front().substr(0, 4), "S2FF");
}

TEST(ReadBack, FailedIdentificationEndsWithItsText)
{
    ReadBackRig rig;
    // Each way of getting an answer out of the printer is silenced for good; leaving one open
    // could still let the identification succeed.
    rig.AddFault("init*-1=none");
    rig.AddFault("identify*-1=none");
    rig.AddFault("entry*-1=none");
    rig.AddFault("query*-1=none");
    EXPECT_EQ(rig.Run(), ReadBackResult::NotIdentified);
    ASSERT_EQ(rig.host.boxes.size(), 1u);
    EXPECT_EQ(rig.host.boxes[0].text, GetMessageText(kIdNoPrinterAnswer, kLangEnglish));
    EXPECT_TRUE(rig.printer.LogOf(sim::Frame::MemoryRead).empty());
    EXPECT_FALSE(rig.port.GetIsOpen());
    EXPECT_EQ(testing_support::FilesInOrZero(rig.dir.Path()), 0u);
}

TEST(ReadBack, CancelledDialogTouchesNothing)
{
    ReadBackRig rig;
    rig.view.cancel = true;
    EXPECT_EQ(rig.Run(), ReadBackResult::Cancelled);
    EXPECT_TRUE(rig.printer.Log().empty());
    EXPECT_TRUE(rig.host.boxes.empty());
    EXPECT_FALSE(rig.view.busy);
}

// The file and the system's reason follow the fixed text: a wrong folder, a
// FIFO at the name (refused, never replaced, before the printer is touched)
// and a disk that fills up during the read-back each say what it was.
TEST(ReadBack, AFileThatCannotBeMadeIsNamedWithItsReason)
{
    TempDir dir;
    SmallDisk disk(dir / "disk");
    ASSERT_EQ(::mkfifo((dir / "fifo.mot").c_str(), 0644), 0);
    // printerTouched tells the cases apart that fail before the first byte is sent from the one
    // that fails only once data are being written.
    const struct {
        const char* name;
        std::string chosen;
        const char* reason;
        bool printerTouched;
    } cases[] = {
        {"missing folder", dir / "missing/out.mot", "No such file or directory", false},
        {"FIFO", dir / "fifo.mot", "not a regular file", false},
        {"full disk", disk / "out.mot", "No space left on device", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This case comes last because the skip leaves the whole test: without the mount, the two
        // cases before it have still run, but the checks after the loop have not.
        if (std::string(c.name) == "full disk") {
            if (!disk.Mounted())
                GTEST_SKIP() << "needs a tmpfs mount: " << disk.Failure();
            ASSERT_TRUE(disk.Fill());
        }
        ReadBackRig rig;
        rig.view.chosen = c.chosen;
        EXPECT_EQ(rig.Run(), ReadBackResult::FileError);
        // Comparing the whole list also shows that this is the only box, with no message of
        // success or second error after it.
        EXPECT_EQ(rig.Texts(), std::vector<std::string>{"Can't make file.\n" + c.chosen + "\n" + c.reason});
        EXPECT_EQ(rig.printer.Log().empty(), !c.printerTouched);
        EXPECT_FALSE(rig.port.GetIsOpen());
        EXPECT_FALSE(rig.view.busy);
    }
    // stat looks at the FIFO without opening it, so it cannot block waiting for a writer.
    struct stat st {};
    ASSERT_EQ(::stat((dir / "fifo.mot").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(testing_support::FilesInOrZero(disk.Path()), 1u) << "the filler only: no part of a file";
}

TEST(SelfTest, SendsTheTestPageCommandAndClosesThePort)
{
    testing_support::SimRig rig;
    SendSelfTest(rig.port);
    // The frames are joined before comparing, so it does not matter how the printer's log divides
    // the command.
    std::string seen;
    for (const auto& f : rig.printer.Log())
        seen += f.head;
    EXPECT_EQ(seen, SelfTestCommand());
    EXPECT_EQ(SelfTestCommand().size(), 8u);
    EXPECT_FALSE(rig.port.GetIsOpen());
    // The virtual clock counts from 1000000 ms, so 200 is the time the whole call took.
    EXPECT_EQ(rig.host.NowMs() - 1000000, 200) << "100 ms on each side of the command";
}

// Repeats the main path over a real terminal device. The rig is a different one, so the view, page
// and fields that ReadBackRig would supply are set up by hand.
TEST(ReadBackPty, RangeWithARefusedRecordOverAPseudoTerminal)
{
    testing_support::PtyRig rig;
    rig.settings.Negotiation = 1;
    rig.printer->With([](sim::BootPrinter& p) { p.Flash().Load(0x1000, testing_support::Pattern(0x100)); });
    // The sixth record is refused once, which accounts for the retry count of 1; the file must
    // still come out with 18 lines.
    rig.AddFault("readrec#5=crc");
    testing_support::TestPage page(rig.settings);
    WriterReadBack access(rig.engine, page);
    testing_support::RecordingView view;
    testing_support::TempDir dir;
    view.chosen = dir / "out.mot";
    ReadBackFields fields;
    fields.start = "00001000";
    fields.length = "00000100";
    fields.printerId = "29";
    fields.headerAddress = "FFFF00";
    fields.title = "AB";

    ASSERT_EQ(MemoryReadBack(fields, rig.settings, access, view, BoxSettings{}), ReadBackResult::Done);
    EXPECT_EQ(rig.host.boxes, std::vector<std::string>{"Upload was successful."});
    EXPECT_EQ(view.baudText, "BaudRate:9600->115200");
    EXPECT_EQ(view.retryText, "1");
    const auto lines = testing_support::CrLfLines(testing_support::ReadText(view.chosen));
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines.front(), "S20AFFFF0029D6946B414276");
    EXPECT_EQ(lines.back(), "S804000000FB");
    // The dump is taken through With, as is the loading above, because here the printer is not a
    // plain member of the rig.
    const std::string dump =
        dir.Write("flash.mot", rig.printer->With([](sim::BootPrinter& p) { return p.Flash().ToSRecords(); }));
    EXPECT_EQ(CompareRange(view.chosen, dump, 0x1000, 0x1100), 0);
    EXPECT_FALSE(rig.engine.CurrentPort()->GetIsOpen());
}

} // namespace
} // namespace qv
