// Unattended writes of the Romburn program, run as a child process against the
// simulated boot-loader printer on a pseudo-terminal that the port map names
// as a COM port. Each case checks the exit code, the history lines (date
// fields aside) and what the printer received.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>

#include "engine/image/tests/zip_fixture.h"
#include "flashtool/tests/romburn_write_fixture.h"
#include "flashtool/tests/unshown_line_rows.h"
#include "platform/small_disk.h"

namespace qv {
namespace {

using testing_support::Child;
using testing_support::Firmware;
using testing_support::ReadAll;
using testing_support::RomburnWrite;
using testing_support::TempDir;
using testing_support::WithoutPlatform;
namespace fs = std::filesystem;

// What every history line of these runs holds about the printer before the
// write: the simulator's main version 1.00, main ID 3, boot version B1.00 and
// boot ID 16; a serial port has no interface text.
constexpr const char* kBeforeFields = "0,1.00,3,B1.00,16,,";

TEST_F(RomburnWrite, OptionStartWritesTheFileOverTheChosenPortAndLine)
{
    sim::BootOptions o;
    o.line = sim::LineParams{38400, 1};
    StartPrinter(o, "COM3");
    const auto fw = Firmware('M', "2.00");
    const std::string file = WriteFirmware("main.mot", fw);

    // COM3 at 38400 bit/s, odd parity: any other speed or parity garbles every byte.
    EXPECT_EQ(Run({"-c", "3", "-b", "38400", "-p", "o", file}), 0) << Said();
    EXPECT_EQ(
        History(),
        (std::vector<std::string>{"1,QV-T100,S0000001,main.mot,COM3,<date>,<date>," + std::string(kBeforeFields)}));
    EXPECT_EQ(Flash(), sim::TestFirmwareData(fw));
    EXPECT_EQ(printer_->HostLine().baud, 38400);
    Printer([](sim::BootPrinter& p) {
        EXPECT_FALSE(p.LogOf(sim::Frame::BlockHeader).empty()); // the block protocol was offered and used
        EXPECT_FALSE(p.LogOf(sim::Frame::WriteModeExit).empty());
        EXPECT_GE(p.Restarts(), 1);
        // The printer runs the new firmware and says so.
        EXPECT_EQ(p.Identity().mainVersion, "2.00");
    });
}

TEST_F(RomburnWrite, SettingsFileStartAsKalvaneWritesIt)
{
    sim::BootOptions o;
    o.line = sim::LineParams{57600, 0};
    StartPrinter(o, "COM2");
    const auto fw = Firmware('M', "2.10");
    const std::string file = WriteFirmware("upload.mot", fw);
    dir_.Write("Romburn.ini", "[Application]\r\nAutoWrite=2\r\n");
    // COMPort 1 is COM2; speed index 11 is 57600 bit/s.
    const std::string ini = UploadIni(1, 11, 0, {file});

    EXPECT_EQ(Run({ini}), 0) << Said();
    EXPECT_EQ(
        History(),
        (std::vector<std::string>{"1,QV-T100,S0000001,upload.mot,COM2,<date>,<date>," + std::string(kBeforeFields)}));
    EXPECT_EQ(Flash(), sim::TestFirmwareData(fw));
    EXPECT_EQ(printer_->HostLine().baud, 57600);
    // A clean one-shot run resets AutoWrite in the program's own file only.
    EXPECT_NE(ReadAll(dir_ / "Romburn.ini").find("AutoWrite=0"), std::string::npos);
    EXPECT_NE(ReadAll(ini).find("AutoWrite=2"), std::string::npos);
}

// A settings file whose serial line the port sheet cannot show: the
// unattended start identifies the printer over the line the sheet shows, as
// Execute does. The printer already holds the file, so the run ends there
// (nothing to write, 0) instead of writing and restarting it for each row.
TEST_F(RomburnWrite, UnattendedStartUsesTheLineThePortSheetShows)
{
    const auto fw = Firmware('M', "1.00"); // the version the printer reports
    for (const auto& row : testing_support::kUnshownLines) {
        SCOPED_TRACE(row.what);
        sim::BootOptions o;
        o.line = sim::LineParams{19200, 0};
        StartPrinter(o);
        const std::string file = WriteFirmware("main.mot", fw);
        const std::string ini = dir_.Write("setup.ini",
                                           "[Application]\r\nAutoWrite=1\r\n[Communication]\r\n" + std::string(row.keys)
                                               + "[File]\r\nFile0=" + file + "\r\nSheet=1\r\n");

        EXPECT_EQ(Run({ini}), 0) << Said();
        EXPECT_GE(Logged(sim::Frame::Identify), 1u);
        EXPECT_EQ(Logged(sim::Frame::Garbage), 0u) << "every byte arrived at the printer's speed";
        EXPECT_EQ(printer_->HostLine().baud, 19200);
        EXPECT_EQ(printer_->HostLine().bitsPerByte, 10);
        EndRun();
    }
}

TEST_F(RomburnWrite, VersionMismatchAfterTheWriteEnds90)
{
    StartPrinter({});
    // The file names main ID 7, but its data makes the printer report ID 3.
    auto fw = Firmware('M', "2.00");
    fw.verId = 7;
    const std::string file = WriteFirmware("main.mot", fw);

    EXPECT_EQ(Run({"-c", "1", "-b", "9600", file}), 90) << Said();
    // The file was written; the run's verdict is the version check's.
    EXPECT_EQ(
        History(),
        (std::vector<std::string>{"1,QV-T100,S0000001,main.mot,COM1,<date>,<date>," + std::string(kBeforeFields)}));
    EXPECT_EQ(Flash(), sim::TestFirmwareData(fw));
    Printer([](sim::BootPrinter& p) { EXPECT_EQ(p.Identity().mainId, 3); });
}

// A USB printer: the write-mode exit restarts it, the port is opened again and
// the printer identified anew, so the version check sees the new firmware.
// USB has no interface reset line here, so the reset mode takes the same road.
TEST_F(RomburnWrite, UsbWriteIdentifiesThePrinterAgain)
{
    const auto fw = Firmware('M', "2.00");
    const std::string file = WriteFirmware("main.mot", fw);
    const struct {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"option start", {"-u", "0", file}},
        {"settings file with the reset line",
         {dir_.Write("usb.ini",
                     "[Application]\r\nAutoWrite=1\r\nResetMode=2\r\n[Communication]\r\nIF=2\r\n"
                     "USBPort=0\r\n[File]\r\nFile0="
                         + file + "\r\nSheet=1\r\n")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartPrinter({}, "QVUSB000");
        EXPECT_EQ(Run(c.args), 0) << Said();
        EXPECT_EQ(History(),
                  (std::vector<std::string>{"1,QV-T100,S0000001,main.mot,QVUSB000,<date>,<date>,2,1.00,3,"
                                            "B1.00,16,,"}));
        EXPECT_EQ(Flash(), sim::TestFirmwareData(fw));
        // Restarted out of its boot loader into the new firmware.
        Printer([](sim::BootPrinter& p) { EXPECT_EQ(p.Identity().mainVersion, "2.00"); });
        EndRun();
    }
}

TEST_F(RomburnWrite, EmptyListEnds12WithoutTouchingThePrinter)
{
    StartPrinter({});
    const std::string ini = UploadIni(0, 6, 0, {});

    EXPECT_EQ(Run({ini}), 12) << Said();
    EXPECT_EQ(History(), (std::vector<std::string>{"0,Printer,-,File,COM1,<date>,<date>,0,-,-,-,-,,"}));
    EXPECT_EQ(Printer([](sim::BootPrinter& p) { return p.Log().size(); }), 0u);
}

TEST_F(RomburnWrite, SilentPrinterEndsWithTheIdentificationsId)
{
    sim::BootOptions o;
    StartPrinter(o);
    AddFault("identify*-1=none");
    const std::string file = WriteFirmware("main.mot", Firmware('M', "2.00"));

    // No answer to the printer-ID query: id 41, exit code 11.
    EXPECT_EQ(Run({"-c", "1", "-b", "9600", file}), 11) << Said();
    EXPECT_EQ(History(), (std::vector<std::string>{"0,QV-T100,-,main.mot,COM1,<date>,<date>,0,-,-,-,-,,"}));
    EXPECT_GE(Logged(sim::Frame::Init), 1u);
    EXPECT_GE(Logged(sim::Frame::Identify), 1u);
    EXPECT_EQ(Logged(sim::Frame::WriteModeEntry), 0u);
    EXPECT_TRUE(Flash().empty());
}

// A printer that names itself 0 or FF is no printer to write: the run ends as
// with a silent one, and the boot loader the identification entered is left.
TEST_F(RomburnWrite, PrinterWithoutAUsableIdIsTakenOutOfWriteMode)
{
    const std::string file = WriteFirmware("main.mot", Firmware('M', "2.00"));
    for (const int id : {0x00, 0xFF}) {
        SCOPED_TRACE(id);
        sim::BootOptions o;
        o.identity.printerId = static_cast<std::uint8_t>(id);
        StartPrinter(o);
        EXPECT_EQ(Run({"-c", "1", "-b", "9600", file}), 11) << Said();
        Printer([](sim::BootPrinter& p) {
            const auto entries = p.LogOf(sim::Frame::WriteModeEntry);
            const auto exits = p.LogOf(sim::Frame::WriteModeExit);
            ASSERT_EQ(entries.size(), 1u);
            ASSERT_EQ(exits.size(), 1u);
            EXPECT_TRUE(exits[0].inWriteMode);
            EXPECT_GE(exits[0].atMs, entries[0].atMs);
            EXPECT_NE(p.Mode(), sim::BootMode::Write);
        });
        EXPECT_TRUE(Flash().empty());
        EndRun();
    }
}

TEST_F(RomburnWrite, FailingFileInAListOfThreeLeavesWriteModeAndStops)
{
    sim::BootOptions o;
    o.identity.items[20] = 2; // the main ROM capacity item
    StartPrinter(o);
    const auto rewrite = Firmware('R', "R1.10");
    auto boot = Firmware('B', "B2.00");
    boot.checks = {{20, 2, 4}}; // needs item 20 >= 4
    const auto main = Firmware('M', "2.00");
    const std::string ini = UploadIni(
        0, 6, 0,
        {WriteFirmware("rewrite.mot", rewrite), WriteFirmware("boot.mot", boot), WriteFirmware("main.mot", main)});

    // Information check of item 20 failed: id 10303, exit code 43.
    EXPECT_EQ(Run({ini}), 43) << Said();
    EXPECT_EQ(
        History(),
        (std::vector<std::string>{"1,QV-T100,S0000001,rewrite.mot,COM1,<date>,<date>," + std::string(kBeforeFields),
                                  "0,QV-T100,S0000001,boot.mot,COM1,<date>,<date>," + std::string(kBeforeFields)}));
    // Only the first file reached the flash.
    EXPECT_EQ(Flash(), sim::TestFirmwareData(rewrite));
    Printer([](sim::BootPrinter& p) {
        // The boot loader was taken out of write mode after the failed check.
        const auto& log = p.Log();
        ASSERT_FALSE(log.empty());
        auto last = log.rbegin();
        while (last != log.rend() && last->frame != sim::Frame::WriteModeQuery
               && last->frame != sim::Frame::WriteModeExit)
            ++last;
        ASSERT_NE(last, log.rend());
        EXPECT_EQ(last->frame, sim::Frame::WriteModeExit);
        // Two exits in all: after the first file and after the failed second.
        EXPECT_EQ(p.LogOf(sim::Frame::WriteModeExit).size(), 2u);
    });
}

TEST_F(RomburnWrite, TerminationBeforeTheWriteStartsIsAStopToo)
{
    StartPrinter({});
    const std::string file = WriteFirmware("main.mot", Firmware('M', "2.00"));

    Child child;
    ASSERT_TRUE(Start(child, {"-c", "1", "-b", "9600", file}));
    // The instance socket exists once the program handles termination; the
    // write waits two seconds after that.
    ASSERT_TRUE(WaitFor([this] { return fs::exists(runtime_ / "RomburnMutex.sock"); }));
    child.Signal(SIGTERM);
    EXPECT_EQ(child.Wait(std::chrono::seconds(30)), 70) << Said();
    EXPECT_TRUE(Flash().empty());
}

// The printer's end of the link goes away while the run waits for a block
// header's status (a cable pulled, an adapter unplugged): that wait would
// last 31 s, but a line that is gone ends it at once, serial as USB.
TEST_F(RomburnWrite, LinkThatGoesAwayDuringTheTransferEndsTheRunAtOnce)
{
    const std::string file = WriteFirmware("main.mot", Firmware('M', "2.00"));
    const struct {
        const char* port;
        std::vector<std::string> args;
    } cases[] = {
        {"QVUSB000", {"-u", "0", file}},
        {"COM1", {"-c", "1", "-b", "9600", file}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        StartPrinter({}, c.port);
        AddFault("header#0=late,60000");
        Child child;
        ASSERT_TRUE(Start(child, c.args));
        ASSERT_TRUE(WaitFor([this] { return Logged(sim::Frame::BlockHeader) >= 1; }));
        printer_->Stop(); // the pty's master closes: the line hangs up
        // Well inside the status wait's 31 s.
        EXPECT_EQ(child.Wait(std::chrono::seconds(20)), 22) << Said();
        EXPECT_EQ(History(),
                  (std::vector<std::string>{"0,QV-T100,S0000001,main.mot," + std::string(c.port) + ",<date>,<date>,"
                                            + (c.port[0] == 'Q' ? "2," : "0,") + "1.00,3,B1.00,16,,"}));
        EndRun();
    }
}

// As from a terminal, a script or a service: no display, no platform chosen.
class RomburnHeadless : public RomburnWrite {
protected:
    std::vector<std::string> Env() const override { return WithoutPlatform(RomburnWrite::Env()); }
    bool HasLine(const std::string& part) const
    {
        const auto lines = Lines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
};

TEST_F(RomburnHeadless, WritesWithoutADisplayAndReportsProgressAndOutcome)
{
    StartPrinter({});
    const auto fw = Firmware('M', "2.00");
    const std::string file = WriteFirmware("main.mot", fw);

    EXPECT_EQ(Run({"-c", "1", "-b", "9600", file}), 0) << Said();
    EXPECT_EQ(Flash(), sim::TestFirmwareData(fw));
    const auto lines = Lines();
    ASSERT_FALSE(lines.empty()) << Said();
    EXPECT_EQ(lines.back(), "Romburn: done: Rewriting of all files was successful. (exit code 0)");
    // Not a terminal: each progress report is a line of its own.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return std::regex_match(l, std::regex(R"(Romburn: \w+( \(1/1\))? \d+\.\d%, overall \d+\.\d%)"));
    })) << Said();
    EXPECT_EQ(Said().find('\r'), std::string::npos);
    // The final version check's report, on one line.
    EXPECT_TRUE(HasLine("Romburn: Information: Rewriting was successful. Firmware Version 2.00")) << Said();
}

TEST_F(RomburnHeadless, ReadOnlyHistoryIsSaidAndTheWriteStillSucceeds)
{
    StartPrinter({});
    auto fw = Firmware('M', "2.00");
    fw.verId = 255; // no version to compare afterwards: the run does not wait out the restart
    const std::string file = WriteFirmware("main.mot", fw);
    const std::string history = dir_.Write("Romburn.csv", "earlier line,\r\n");
    ::chmod(history.c_str(), 0444);

    EXPECT_EQ(Run({"-c", "1", "-b", "9600", file}), 0) << Said();
    EXPECT_EQ(Flash(), sim::TestFirmwareData(fw));
    EXPECT_EQ(ReadAll(history), "earlier line,\r\n");
    EXPECT_TRUE(HasLine("Romburn: The history line was not recorded: the file is read-only. [" + history + "]"))
        << Said();
}

// A line that answers the printer-ID query with nothing but XON, again and
// again: flow bytes are no answer, so the reader's tries run out as on a
// silent line and the run ends, however long the line would chatter.
TEST_F(RomburnHeadless, ALineThatOnlyChattersFlowBytesIsNoAnswer)
{
    const std::string file = WriteFirmware("main.mot", Firmware('M', "2.00"));
    const struct {
        const char* port;
        std::vector<std::string> args;
    } cases[] = {
        {"COM1", {"-c", "1", "-b", "9600", file}},
        {"LPT1", {"-l", "1", file}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        StartPrinter({}, c.port);
        AddFault("identify:1=chatter,20");
        EXPECT_EQ(Run(c.args, std::chrono::seconds(60)), 11) << Said();
        EXPECT_TRUE(HasLine("Romburn: failed: Can't communicate with the printer.")) << Said();
        EXPECT_TRUE(Flash().empty());
        EndRun();
    }
}

// The printer written restarts and is gone; the port then leads to another
// printer that already runs the version written, as when the second of two
// USB printers becomes the first while the written one restarts. Its answer
// says nothing about the write.
TEST_F(RomburnHeadless, AnotherPrinterAnsweringAfterTheRestartIsNoCheck)
{
    const auto fw = Firmware('M', "2.00");
    const std::string file = WriteFirmware("main.mot", fw);
    // The printer written is the simulator's own: ID 20h, serial number S0000001.
    const struct {
        const char* port;
        std::vector<std::string> args;
        const char* otherId; // the other printer's ID, as the outcome gives it
        std::string otherSerial;
    } cases[] = {
        {"COM1", {"-c", "1", "-b", "9600", file}, "21", "OTHER0099"},
        {"QVUSB000", {"-u", "0", file}, "21", "OTHER0099"},
        {"LPT1", {"-l", "1", file}, "21", "OTHER0099"},
        {"QVUSB000", {"-u", "0", file}, "20", "OTHER0099"}, // same ID, another serial number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.port) + ", ID " + c.otherId);
        StartPrinter({}, c.port);
        sim::BootOptions o;
        o.identity.printerId = static_cast<std::uint8_t>(std::stoi(c.otherId, nullptr, 16));
        o.identity.serialNumber = c.otherSerial;
        o.identity.mainVersion = "2.00";
        sim::PtyPrinter other(o);
        std::string error;
        ASSERT_TRUE(other.Start(&error)) << error;

        Child child;
        ASSERT_TRUE(Start(child, c.args));
        // Once the transfer has ended the port no longer leads to the printer
        // written; the run holds it open until after the write-mode exit.
        ASSERT_TRUE(WaitFor([this] { return Printer([](sim::BootPrinter& p) { return p.TransferEnded(); }); }))
            << Said();
        fs::remove(ports_ / c.port);
        fs::create_symlink(other.SlavePath(), ports_ / c.port);

        EXPECT_EQ(child.Wait(std::chrono::seconds(120)), 90) << Said();
        EXPECT_EQ(Flash(), sim::TestFirmwareData(fw));
        EXPECT_GE(other.With([](sim::BootPrinter& p) { return p.LogOf(sim::Frame::Identify).size(); }), 1u)
            << "the other printer was not asked";
        const auto lines = Lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(),
                  "Romburn: failed: Another printer (printer ID " + std::string(c.otherId) + "h, serial number "
                      + c.otherSerial
                      + ") answered after the restart, not the printer written (printer ID 20h, serial number "
                        "S0000001), so the versions written could not be checked. (result 90, exit code 90)")
            << Said();
        other.Stop();
        EndRun();
    }
}

// A definition file names a history file that cannot be opened: the lines go
// to the default file, and standard error says so once, not once a line.
TEST_F(RomburnHeadless, HistoryFileThatCannotBeOpenedIsSaidOnce)
{
    StartPrinter({});
    auto main = Firmware('M', "2.00");
    main.verId = 255; // no version to compare afterwards: the run does not wait out the restart
    WriteFirmware("boot.mot", Firmware('B', "B2.00"));
    WriteFirmware("main.mot", main);
    const std::string folder = dir_ / "runs";
    fs::create_directory(folder);
    const std::string def = dir_.Write("fw/job.def",
                                       std::string("[Communication]\r\nCOMPort=0\r\nBaudRate=6\r\n[File]\r\nSheet=2\r\n"
                                                   "File0=boot.mot\r\nFile1=main.mot\r\n[History]\r\nHistoryFile=")
                                           + folder + "\r\n");

    EXPECT_EQ(Run({"-c", "1", "-b", "9600", def}), 0) << Said();
    const std::vector<std::string> history = History();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].substr(0, 27), "1,QV-T100,S0000001,boot.mot");
    EXPECT_EQ(history[1].substr(0, 27), "1,QV-T100,S0000001,main.mot");
    const std::string said = "Romburn: The history file could not be opened: Is a directory; the line went to the "
                             "default file "
        + dir_ / "Romburn.csv" + ". [" + folder + "]";
    const auto lines = Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), said), 1) << Said();
}

TEST_F(RomburnHeadless, UnattendedFailuresNameTheirCauseOnOneLine)
{
    const std::string garbage = dir_.Write("fw/garbage.mot", "x");
    auto mismatch = Firmware('M', "2.00");
    mismatch.verId = 7; // the printer will report ID 3
    const std::string mismatchFile = WriteFirmware("mismatch.mot", mismatch);
    const std::string main = WriteFirmware("main.mot", Firmware('M', "2.00"));
    const std::string silent = "identify*-1=none";

    const struct {
        const char* name;
        std::string fault; // on the printer at COM1; empty: no fault
        std::function<std::vector<std::string>()> args;
        bool terminate; // SIGTERM once the first block's data is sent
        int exit;
        std::string cause;    // one line holds this
        std::string outcome;  // the last line
        int restartMs = 1000; // the printer's silence after its restart
    } cases[] = {
        {"missing port", "",
         [&] {
             return std::vector<std::string>{"-c", "2", "-b", "9600", main};
         },
         false, 10,
         "Romburn: Caution: Can't open communication port. Please check the communication setup of application and "
         "printer. Please check connection of I/F cable and power supply cable. [COM2: "
             + (ports_ / "COM2") + " -> /nowhere/tty: No such file or directory]",
         "Romburn: failed: Can't open communication port."},
        {"unreadable file", "",
         [&] {
             return std::vector<std::string>{"-c", "1", "-b", "9600", garbage};
         },
         false, 13, "Romburn: Caution: File format is incorrect. Please check the file setup. [" + garbage + "]",
         "Romburn: failed: File format is incorrect. Please check the file setup. [" + garbage + "]"},
        {"silent printer", silent,
         [&] {
             return std::vector<std::string>{"-c", "1", "-b", "9600", main};
         },
         false, 11,
         "Romburn: Caution: Can't communicate with the printer. Please check the communication setup of application "
         "and printer. Please check connection of I/F cable and power supply cable. [COM1: "
             + (ports_ / "COM1"),
         "Romburn: failed: Can't communicate with the printer."},
        {"version mismatch", "",
         [&] {
             return std::vector<std::string>{"-c", "1", "-b", "9600", mismatchFile};
         },
         false, 90,
         "Romburn: Caution: Attempted rewrite to the following version of QV-T100. Firmware Version 2.00 (Boot "
         "Version ID 16) However, this printer's firmware version is as shown below.",
         "Romburn: failed: the versions the printer reports after the write do not match the files. (result 90, exit "
         "code 90)"},
        {"no answer after the restart", "",
         [&] {
             return std::vector<std::string>{"-c", "1", "-b", "9600", main};
         },
         false, 90, "Romburn: Caution: Rewriting is finished. Please confirm the firmware version of this printer.",
         "Romburn: failed: the printer did not answer after its restart, so the versions written could not be checked. "
         "(result 90, exit code 90)",
         600000},
        {"network address out of range", "",
         [&] {
             return std::vector<std::string>{"-e", "300.1.1.1", main};
         },
         false, 10,
         "Romburn: -e 300.1.1.1: no network board address; give four numbers from 0 to 255, as in 192.168.1.20.",
         "Romburn: failed: Can't open communication port. Please check the communication setup of application and "
         "printer. Please check connection of I/F cable and power supply cable. [-e 300.1.1.1]"},
        {"empty list", "", [&] { return std::vector<std::string>{UploadIni(0, 6, 0, {})}; }, false, 12,
         "Romburn: Caution: File not found.", "Romburn: failed: File not found. (result 40, exit code 12)"},
        {"missing firmware file", "",
         [&] {
             return std::vector<std::string>{"-c", "1", "absent.mot"};
         },
         false, 12, "Romburn: File not found. \"absent.mot\" is no file in the current folder",
         "Romburn: failed: File not found. [absent.mot] (result 40, exit code 12)"},
        {"stop by SIGTERM", "data#0=late,60000",
         [&] {
             return std::vector<std::string>{"-c", "1", "-b", "9600", main};
         },
         true, 70,
         "Romburn: Question: Application is now writing this file to printer. Are you sure you want to abort "
         "writing? -> Yes",
         "Romburn: stopped: Stop writing. (result 70, exit code 70)"},
    };
    fs::create_symlink("/nowhere/tty", ports_ / "COM2");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (printer_) {
            printer_->Stop();
            fs::remove(ports_ / "COM1");
        }
        sim::BootOptions printer;
        printer.restartMs = c.restartMs;
        StartPrinter(printer);
        if (!c.fault.empty())
            AddFault(c.fault);
        Child child;
        ASSERT_TRUE(Start(child, c.args()));
        if (c.terminate) {
            ASSERT_TRUE(WaitFor([this] { return Logged(sim::Frame::BlockData) >= 1; }));
            child.Signal(SIGTERM);
        }
        EXPECT_EQ(child.Wait(std::chrono::seconds(120)), c.exit) << Said();
        EXPECT_TRUE(HasLine(c.cause)) << Said();
        const auto lines = Lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind(c.outcome, 0), 0u) << lines.back();
        EXPECT_NE(lines.back().find("exit code " + std::to_string(c.exit) + ")"), std::string::npos) << lines.back();
    }
}

// One start writes one file: a command line that goes on after its firmware
// file ends before any write, naming what it could not use, rather than
// writing the first file and ending as success. A path with blanks, unquoted,
// is still one file.
TEST_F(RomburnWrite, ArgumentsAfterTheFirmwareFileEndTheStartBeforeAnyWrite)
{
    const auto main = Firmware('M', "2.00");
    const std::string a = WriteFirmware("a.mot", main);
    const std::string b = WriteFirmware("b.mot", Firmware('B', "B2.00"));
    fs::create_directories(dir_ / "my job");
    fs::rename(UploadIni(0, 6, 0, {a}), dir_ / "my job/Upload.ini");
    const struct {
        const char* name;
        std::vector<std::string> args;
        int exit;
        std::string named; // what the start could not use
    } cases[] = {
        {"extra file", {"-c", "1", "-b", "9600", a, b}, 12, b},
        {"extra file without options", {a, b}, 12, b},
        {"extra missing file", {"-c", "1", "-b", "9600", a, "missing.mot"}, 12, "missing.mot"},
        {"extra option-like token", {"-c", "1", a, "-b", "9600"}, 12, "-b 9600"},
        {"path with blanks", {dir_ / "my", "job/Upload.ini"}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartPrinter({});
        EXPECT_EQ(Run(c.args), c.exit) << Said();
        if (c.exit == 0) {
            EXPECT_EQ(Flash(), sim::TestFirmwareData(main));
        } else {
            EXPECT_NE(Said().find("Romburn: \"" + c.named.substr(0, c.named.find(' ')) + "\""), std::string::npos)
                << Said();
            EXPECT_NE(Said().find("Romburn: failed: The command line goes on after the firmware file; one start "
                                  "writes one file. Nothing was written. ["
                                  + c.named + "] (result 40, exit code 12)\n"),
                      std::string::npos)
                << Said();
            EXPECT_TRUE(Printer([](sim::BootPrinter& p) { return p.Log().empty(); })); // not a byte reached it
        }
        EndRun();
    }
}

// Each argument is a file's whole name, as the shell gave it; only '/' ends a
// folder in the names of the file system (the command line, the program's own
// path, the folder a settings file lies in). Beside each file stands a
// namesake (the name trimmed, or read at a backslash): the start writes the
// file named, or ends naming it, and never the namesake. The history records
// the name as the file system gives it, with no '"' that would break its row.
TEST_F(RomburnWrite, AFileIsFoundWrittenAndRecordedByTheNameGiven)
{
    auto a = Firmware('M', "2.00"); // the namesake, never to be written
    auto b = Firmware('M', "3.00"); // the file named
    a.verId = b.verId = 255;        // no version to compare afterwards: the run does not wait out the restart
    b.seed = 7;
    const std::vector<std::string> options = {"-c", "1", "-b", "9600"};
    const std::string def = "[File]\r\nSheet=1\r\nFile0=fw.mot\r\n";
    const struct {
        const char* name;
        std::string program;                             // the program's link below the test's folder
        std::string cwd;                                 // the current folder below the test's folder
        std::vector<std::string> args;                   // after the port options
        std::vector<std::pair<std::string, char>> files; // below the test's folder: 'A', 'B' or settings text
        int exit;
        bool written;        // B reached the printer
        std::string history; // the file name field of the history row (written runs)
        std::string outcome; // the end of the outcome line
    } cases[] = {
        {"blank before the name",
         "Romburn",
         "",
         {" fw.mot"},
         {{" fw.mot", 'B'}, {"fw.mot", 'A'}},
         0,
         true,
         " fw.mot",
         R"(done: .* \(exit code 0\)$)"},
        {"blank after the name",
         "Romburn",
         "",
         {"fw.mot "},
         {{"fw.mot ", 'B'}, {"fw.mot", 'A'}},
         12,
         false,
         "",
         R"(not a firmware file .* \[/.*/fw\.mot \] \(result 40, exit code 12\)$)"},
        {"tab after the name",
         "Romburn",
         "",
         {"fw.mot\t"},
         {{"fw.mot\t", 'B'}, {"fw.mot", 'A'}},
         12,
         false,
         "",
         R"(not a firmware file .* \[/.*/fw\.mot\\t\] \(result 40, exit code 12\)$)"},
        {"blank inside the name",
         "Romburn",
         "",
         {"my fw.mot"},
         {{"my fw.mot", 'B'}},
         0,
         true,
         "my fw.mot",
         R"(done: .* \(exit code 0\)$)"},
        {"backslash in the firmware file's name",
         "Romburn",
         "",
         {"x\\fw.mot"},
         {{"x\\fw.mot", 'B'}, {"x/fw.mot", 'A'}},
         0,
         true,
         "x\\fw.mot",
         R"(done: .* \(exit code 0\)$)"},
        {"double quote in the firmware file's name",
         "Romburn",
         "",
         {"\"q.mot"},
         {{"\"q.mot", 'B'}},
         0,
         true,
         " q.mot",
         R"(done: .* \(exit code 0\)$)"},
        {"backslash in the definition file's name",
         "Romburn",
         "",
         {"sub\\set.def"},
         {{"sub\\set.def", 'S'}, {"sub/fw.mot", 'A'}},
         12,
         false,
         "",
         R"(Can't open this file\. .* \[fw\.mot \(File0 of /.*/sub\\set\.def\)\] \(result 12, exit code 12\)$)"},
        {"backslash in the program's name",
         "Rom\\burn",
         "work",
         {"fw.mot"},
         {{"fw.mot", 'B'}, {"Rom/fw.mot", 'A'}},
         0,
         true,
         "fw.mot",
         R"(done: .* \(exit code 0\)$)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartPrinter({});
        for (const auto& [name, what] : c.files) {
            fs::create_directories(fs::path(dir_ / name).parent_path());
            if (what == 'S')
                dir_.Write(name, def);
            else
                ASSERT_TRUE(sim::WriteTestFirmware(dir_ / name, what == 'B' ? b : a));
        }
        const std::string program = dir_ / c.program;
        if (!fs::exists(program))
            fs::create_symlink(ROMBURN_PATH, program);
        const std::string cwd = c.cwd.empty() ? dir_.Path() : dir_ / c.cwd;
        fs::create_directories(cwd);
        std::vector<std::string> args = options;
        args.insert(args.end(), c.args.begin(), c.args.end());
        Child child;
        ASSERT_TRUE(child.Start(program, args, cwd, Env(), dir_ / "run.log"));
        EXPECT_EQ(child.Wait(std::chrono::seconds(120)), c.exit) << Said();
        EXPECT_TRUE(std::regex_search(LastLine(), std::regex(c.outcome))) << Said();
        const std::string history = ReadAll(fs::path(program).replace_extension(".csv"));
        if (c.written) {
            EXPECT_EQ(Flash(), sim::TestFirmwareData(b));
            EXPECT_EQ(history.find('"'), std::string::npos) << history;
            const std::string row = history.substr(0, history.find("\r\n"));
            std::vector<std::string> fields;
            for (std::size_t at = 0, comma; (comma = row.find(',', at)) != std::string::npos; at = comma + 1)
                fields.push_back(row.substr(at, comma - at));
            EXPECT_EQ(fields.size(), 13u) << history;
            EXPECT_EQ(fields.size() > 3 ? fields[3] : "(no row)", c.history) << history;
        } else {
            EXPECT_TRUE(Printer([](sim::BootPrinter& p) { return p.Log().empty(); })); // not a byte reached it
            EXPECT_EQ(history, "");
        }
        EndRun();
        for (const auto& [name, what] : c.files)
            fs::remove_all(dir_ / fs::path(name).begin()->string());
        fs::remove(fs::path(program).replace_extension(".csv"));
    }
}

// Archives and definition files named by an unattended start: unpacked into a
// private folder below TMPDIR that is gone when the program ends.
class RomburnArchive : public RomburnWrite {
protected:
    std::vector<std::string> Env() const override
    {
        std::vector<std::string> env = RomburnWrite::Env();
        env.push_back("TMPDIR=" + (tmpDir_.empty() ? tmp_.Path() : tmpDir_));
        return env;
    }
    std::string Archive(const std::string& name, const std::vector<testing_support::ZipMember>& members,
                        const std::string& stub = "")
    {
        return dir_.Write("fw/" + name, testing_support::MakeZip(members, stub));
    }
    bool Unpacked() const { return !fs::is_empty(tmp_.Path()); }

    TempDir tmp_;
    std::string tmpDir_; // TMPDIR when not tmp_
};

TEST_F(RomburnArchive, ZipAndSelfExtractingArchiveWriteTheFirmwareTheyHold)
{
    for (const std::string& stub : {std::string(), "MZ" + std::string(4000, '\x90')}) {
        SCOPED_TRACE(stub.empty() ? "zip" : "self-extracting");
        StartPrinter({});
        const auto fw = Firmware('M', "2.00");
        const std::string archive =
            Archive(stub.empty() ? "fw.zip" : "fw.exe",
                    {{"notes/", "", S_IFDIR | 0755}, {"notes/main.mot", sim::MakeTestFirmware(fw)}}, stub);
        EXPECT_EQ(Run({"-c", "1", "-b", "9600", archive}), 0) << Said();
        EXPECT_EQ(Flash(), sim::TestFirmwareData(fw));
        EXPECT_FALSE(Unpacked()); // the private folder went with the program
        EndRun();
    }
}

// Archives refused as a whole, or that cannot be unpacked: nothing to write,
// the run ends as an empty list does, and its outcome says why (what the
// refusal or the failure concerns, and the system's or the archive's words),
// never that the archive is not there.
TEST_F(RomburnArchive, AnArchiveRefusedWholeUnpacksNothing)
{
    const std::string main = sim::MakeTestFirmware(Firmware('M', "2.00"));
    testing_support::ZipMember bomb{"bomb.mot", ""};
    bomb.zeros = 300u << 20; // some 300 KB packed
    const std::string cantUnpack = "Can't unpack the archive\\. ";
    const struct {
        const char* name;
        std::vector<testing_support::ZipMember> members; // the archive, unless `bytes`
        std::string bytes;
        bool damaged;        // a byte of the first member's data changed: its CRC no longer fits
        std::string outcome; // after "failed: ", up to the archive's path
        std::string why;     // after the archive's path
    } cases[] = {
        {"a member outside the folder",
         {{"main.mot", main}, {"../evil.mot", main}},
         "",
         false,
         "The archive holds a member that points outside the unpack folder .* Nothing was unpacked from it\\. ",
         "\\.\\./evil\\.mot"},
        {"a link",
         {{"main.mot", main}, {"link.mot", "/etc/passwd", S_IFLNK | 0777}},
         "",
         false,
         ".*points outside.* ",
         "link\\.mot"},
        {"unpacks beyond any firmware",
         {{"main.mot", main}, bomb},
         "",
         false,
         "The archive would unpack to more than 256 MiB, far more than any firmware\\. Nothing was unpacked from it\\. ",
         "bomb\\.mot takes the members beyond 268435456 bytes"},
        {"a damaged member", {{"main.mot", main}}, "", true, cantUnpack, "main\\.mot: CRC error"},
        {"no archive at all", {}, "PK but nothing more", false, cantUnpack, "Not a zip archive"},
    };
    StartPrinter({});
    for (const auto& c : cases)
        for (const std::string name : {"refused.zip", "refused.exe"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + name);
            const std::string stub = name == "refused.exe" ? "MZ" + std::string(3000, '\x90') : "";
            std::string bytes = c.bytes.empty() ? testing_support::MakeZip(c.members, stub) : stub + c.bytes;
            if (c.damaged)
                bytes[stub.size() + 30 + c.members[0].name.size() + 100] ^= 0x01;
            const std::string archive = dir_.Write("fw/" + name, bytes);
            EXPECT_EQ(Run({"-c", "1", "-b", "9600", archive}), 12) << Said();
            EXPECT_TRUE(std::regex_search(LastLine(),
                                          std::regex("^Romburn: failed: " + c.outcome + "\\[/.*/" + name + ": " + c.why
                                                     + "\\] \\(result 40, exit code 12\\)$")))
                << Said();
            EXPECT_FALSE(fs::exists(dir_ / "evil.mot"));
            EXPECT_FALSE(fs::exists(tmp_ / "evil.mot"));
            EXPECT_FALSE(Unpacked());
            EXPECT_TRUE(Printer([](sim::BootPrinter& p) { return p.Log().empty(); })); // not a byte reached it
        }
}

// A temporary folder that is full or read-only: the archive is there, so the
// outcome says why it could not be unpacked, where, in the system's words.
TEST_F(RomburnArchive, AnArchiveThatCannotBeUnpackedSaysWhereAndWhy)
{
    using testing_support::SmallDisk;
    TempDir disks;
    SmallDisk full(disks / "full");
    SmallDisk readOnly(disks / "read-only", 64 * 1024, SmallDisk::Access::ReadOnly);
    if (!full.Mounted() || !readOnly.Mounted())
        GTEST_SKIP() << "needs root to mount a small file system";
    auto large = Firmware('M', "2.00");
    large.size = 0x10000; // some 150 KB of S-records
    const std::string main = sim::MakeTestFirmware(large);
    ASSERT_GT(main.size(), 64u << 10);
    const struct {
        const char* name;
        const SmallDisk& tmp;
        std::string why; // after the archive's path
    } cases[] = {
        {"full", full, "/.*/Romburn-[^/]*/1/main\\.mot: No space left on device"},
        {"read-only", readOnly, "can't make the unpack folder below /.*: Read-only file system"},
    };
    StartPrinter({});
    for (const auto& c : cases)
        for (const std::string name : {"fw.zip", "fw.exe"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + name);
            tmpDir_ = c.tmp.Path();
            const std::string archive =
                Archive(name, {{"main.mot", main}}, name == "fw.exe" ? "MZ" + std::string(3000, '\x90') : "");
            EXPECT_EQ(Run({"-c", "1", "-b", "9600", archive}), 12) << Said();
            EXPECT_TRUE(std::regex_search(LastLine(),
                                          std::regex("^Romburn: failed: Can't unpack the archive\\. \\[/.*/" + name
                                                     + ": " + c.why + "\\] \\(result 40, exit code 12\\)$")))
                << Said();
            EXPECT_TRUE(fs::is_empty(c.tmp.Path())); // the unpack folder went with the program
            EXPECT_TRUE(Printer([](sim::BootPrinter& p) { return p.Log().empty(); }));
        }
}

// A member's name with a control character is shown escaped and keeps its
// bytes: 0x1C, whose caret form would be a folder separator, included.
TEST_F(RomburnArchive, AMemberNamedWithAControlCharacterKeepsItsBytes)
{
    const auto fw = Firmware('M', "2.00");
    StartPrinter({});
    EXPECT_EQ(Run({"-c", "1", "-b", "9600", Archive("fw.zip", {{"fw\x1C.mot", sim::MakeTestFirmware(fw)}})}), 0)
        << Said();
    EXPECT_EQ(Flash(), sim::TestFirmwareData(fw));
    const std::vector<std::string> history = History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].substr(0, 29), "1,QV-T100,S0000001,fw^x1C.mot");
    EndRun();

    // Unpacked as the file "fw.mot^x1C" (no folder of that name), which is no firmware file by its name.
    StartPrinter({});
    EXPECT_EQ(Run({"-c", "1", "-b", "9600", Archive("fw.zip", {{"fw.mot\x1C", sim::MakeTestFirmware(fw)}})}), 12)
        << Said();
    EXPECT_TRUE(std::regex_search(LastLine(),
                                  std::regex(R"(^Romburn: failed: The archive holds no firmware file )"
                                             R"(that Romburn takes\. \[/.*/fw\.zip\] )"
                                             R"(\(result 40, exit code 12\)$)")))
        << Said();
    EXPECT_TRUE(Printer([](sim::BootPrinter& p) { return p.Log().empty(); }));
}

// What a caller does to end a run: a service manager's SIGTERM, or the SIGHUP
// of a terminal or session that closes. Each closes the window as its close
// box does; the run comes from an archive, so its unpack folder exists.
TEST_F(RomburnArchive, TerminationOrHangUpDuringTheTransferStopsWith70)
{
    const auto fw = Firmware('M', "2.00");
    const std::string archive = Archive("fw.zip", {{"main.mot", sim::MakeTestFirmware(fw)}});
    for (const int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGHUP");
        StartPrinter({});
        AddFault("data#0=late,60000"); // the first block's status never comes in time

        Child child;
        ASSERT_TRUE(Start(child, {"-c", "1", "-b", "9600", archive}));
        ASSERT_TRUE(WaitFor([this] { return Logged(sim::Frame::BlockData) >= 1; }));
        ASSERT_TRUE(Unpacked());
        child.Signal(sig);
        EXPECT_EQ(child.Wait(std::chrono::seconds(30)), 70) << Said();
        EXPECT_EQ(
            History(),
            (std::vector<std::string>{"0,QV-T100,S0000001,main.mot,COM1,<date>,<date>," + std::string(kBeforeFields)}));
        Printer([](sim::BootPrinter& p) {
            EXPECT_EQ(p.LogOf(sim::Frame::BlockData).size(), 1u); // nothing sent after the stop
            EXPECT_FALSE(p.TransferEnded());
        });
        EXPECT_FALSE(Unpacked()); // the private folder went with the program
        EXPECT_NE(Said().find("Romburn: stopped: Stop writing. (result 70, exit code 70)\n"), std::string::npos)
            << Said();
        EndRun();
    }
}

// A printer that takes every block as fast as it comes (a line without
// pacing) never makes a status wait block: a termination still ends the
// transfer at once, with at most the block under way sent after it.
TEST_F(RomburnWrite, TerminationOfAnUnpacedWriteEndsWithinOneBlock)
{
    sim::BootOptions o;
    o.maxBlockKB = 1;
    StartPrinter(o);
    auto fw = Firmware('M', "2.00");
    fw.size = 0x40000;
    const std::string file = WriteFirmware("main.mot", fw);

    Child child;
    ASSERT_TRUE(Start(child, {"-c", "1", "-b", "9600", file}));
    // Counted and signalled under the printer's lock: no block is taken in between.
    std::size_t atSignal = 0;
    ASSERT_TRUE(WaitFor([&] {
        return Printer([&](sim::BootPrinter& p) {
            atSignal = p.LogOf(sim::Frame::BlockData).size();
            if (atSignal < 3)
                return false;
            child.Signal(SIGTERM);
            return true;
        });
    }));
    EXPECT_EQ(child.Wait(std::chrono::seconds(60)), 70) << Said();
    Printer([&](sim::BootPrinter& p) {
        EXPECT_LE(p.LogOf(sim::Frame::BlockData).size(), atSignal + 1);
        EXPECT_FALSE(p.TransferEnded());
    });
    EXPECT_EQ(LastLine(), "Romburn: stopped: Stop writing. (result 70, exit code 70)") << Said();
}

// Every file below a folder with its content (links by their target).
std::map<std::string, std::string> Snapshot(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(e.path(), root).string();
        if (e.is_symlink())
            files[name] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            files[name] = ReadAll(e.path());
        else
            files[name] = "folder";
    }
    return files;
}

// A run's history line lands in the program's history file and nowhere else:
// a definition file from an archive does not choose it (the line carries
// names the archive chose), and a relative name is the program folder's.
TEST_F(RomburnArchive, TheHistoryLineLandsInTheProgramsHistoryFile)
{
    TempDir home, cwd;
    home.Write(".profile", "# the shell's start-up\n");
    cwd.Write("notes.txt", "kept");
    fs::create_symlink("/nowhere/tty", ports_ / "COM1"); // the run ends at the port (10), after its history line
    const std::string main = sim::MakeTestFirmware(Firmware('M', "2.00"));
    const std::string job = "[Application]\r\nAutoWrite=1\r\n[Communication]\r\nCOMPort=0\r\nBaudRate=6\r\n"
                            "[File]\r\nSheet=1\r\nFile0=main.mot\r\n[History]\r\nHistoryFile=";
    const struct {
        const char* name;
        std::function<std::vector<std::string>()> args;
        std::string history; // the file that takes the line
        std::string said;    // on standard error
    } cases[] = {
        {"definition file from an archive names a file in the home folder",
         [&] {
             return std::vector<std::string>{
                 "-c", "1", Archive("job.zip", {{"job.def", job + home / ".profile" + "\r\n"}, {"main.mot", main}})};
         },
         dir_ / "Romburn.csv",
         "Romburn: Caution: A setup file from an archive does not choose the history file: HistoryFile is ignored. "
         "[HistoryFile="
             + home / ".profile"},
        {"relative history file",
         [&] {
             dir_.Write("fw/main.mot", main);
             return std::vector<std::string>{dir_.Write("fw/job.def", job + "runs.csv\r\n")};
         },
         dir_ / "runs.csv", "Romburn: failed: Can't open communication port."},
    };
    std::vector<std::string> env;
    for (const std::string& e : Env())
        env.push_back(e.rfind("HOME=", 0) == 0 ? "HOME=" + home.Path() : e);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto homeBefore = Snapshot(home.Path());
        const auto cwdBefore = Snapshot(cwd.Path());
        Child child;
        ASSERT_TRUE(child.Start(Program(), c.args(), cwd.Path(), env, dir_ / "run.log"));
        EXPECT_EQ(child.Wait(std::chrono::seconds(60)), 10) << Said();
        const std::string history = ReadAll(c.history);
        EXPECT_EQ(history.rfind("0,QV-T100,-,main.mot,COM1,", 0), 0u) << history;
        EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 1);
        EXPECT_NE(Said().find(c.said), std::string::npos) << Said();
        EXPECT_EQ(Snapshot(home.Path()), homeBefore);
        EXPECT_EQ(Snapshot(cwd.Path()), cwdBefore);
        fs::remove(c.history);
    }
}

// A definition file with its own start settings, listing a boot and a main program.
constexpr const char* kJobDefinition = "[Application]\r\nAutoWrite=1\r\nUserLevel=1\r\n"
                                       "[Communication]\r\nCOMPort=0\r\nBaudRate=6\r\n"
                                       "[File]\r\nSheet=2\r\nFile0=boot.mot\r\nFile1=main.mot\r\n";

TEST_F(RomburnArchive, DefinitionFileWritesItsFilesInKindOrder)
{
    const auto boot = Firmware('B', "B2.00");
    const auto main = Firmware('M', "2.00");
    auto both = sim::TestFirmwareData(boot);
    for (const auto& [address, byte] : sim::TestFirmwareData(main))
        both[address] = byte;
    // The definition file beside its files, and the same packed into an archive.
    WriteFirmware("boot.mot", boot);
    WriteFirmware("main.mot", main);
    const std::string def = dir_.Write("fw/job.def", kJobDefinition);
    const std::string zip = Archive("job.zip",
                                    {{"job.def", kJobDefinition},
                                     {"main.mot", sim::MakeTestFirmware(main)},
                                     {"boot.mot", sim::MakeTestFirmware(boot)}});
    for (const std::string& start : {def, zip}) {
        SCOPED_TRACE(start);
        StartPrinter({});
        EXPECT_EQ(Run({"-c", "1", "-b", "9600", start}), 0) << Said();
        const std::vector<std::string> history = History();
        ASSERT_EQ(history.size(), 2u);
        EXPECT_EQ(history[0].substr(0, 27), "1,QV-T100,S0000001,boot.mot");
        EXPECT_EQ(history[1].substr(0, 27), "1,QV-T100,S0000001,main.mot");
        EXPECT_EQ(Flash(), both);
        EXPECT_FALSE(Unpacked());
        EndRun();
        fs::remove(dir_ / "fw/boot.mot"); // the archive's run must use its own members
        fs::remove(dir_ / "fw/main.mot");
    }
}

// A definition file from an archive writes the firmware the archive delivered:
// a name the archive holds is taken from it alone, never from a namesake
// beside the program; a name it lacks is looked for where any settings file's
// names are (as written, beside the program, beside the file).
TEST_F(RomburnArchive, ADefinitionFileFromAnArchiveTakesTheArchivesOwnMembers)
{
    auto delivered = Firmware('M', "2.00");
    auto stale = Firmware('M', "1.50");
    delivered.verId = stale.verId = 255; // no version to compare afterwards: the run does not wait out the restart
    const std::string fresh = sim::MakeTestFirmware(delivered);
    const std::string def = "[Communication]\r\nCOMPort=0\r\nBaudRate=6\r\n[File]\r\nSheet=1\r\nFile0=";
    const struct {
        const char* name;
        std::vector<testing_support::ZipMember> members;
        bool staleBesideProgram;
        int exit;
        const sim::TestFirmware* flashed; // null: nothing reaches the printer
        std::string outcome;              // the end of the outcome line
    } cases[] = {
        {"own member only",
         {{"set.def", def + "main.mot\r\n"}, {"main.mot", fresh}},
         false,
         0,
         &delivered,
         R"(done: .* \(exit code 0\)$)"},
        {"own member and a namesake beside the program",
         {{"set.def", def + "main.mot\r\n"}, {"main.mot", fresh}},
         true,
         0,
         &delivered,
         R"(done: .* \(exit code 0\)$)"},
        {"own member in a folder, named by its path, and a namesake beside the program",
         {{"set.def", def + "fw/main.mot\r\n"}, {"fw/", "", S_IFDIR | 0755}, {"fw/main.mot", fresh}},
         true,
         0,
         &delivered,
         R"(done: .* \(exit code 0\)$)"},
        {"own member that does not load, and a namesake beside the program",
         {{"set.def", def + "main.mot\r\n"}, {"main.mot", fresh.substr(0, fresh.size() / 2)}},
         true,
         12,
         nullptr,
         R"(failed: File format is incorrect\. .* \[/.*/main\.mot\] \(result 12, exit code 12\)$)"},
        {"a name the archive lacks, beside the program",
         {{"set.def", def + "main.mot\r\n"}},
         true,
         0,
         &stale,
         R"(done: .* \(exit code 0\)$)"},
        {"definition file in a folder, its member at the archive's root",
         {{"sub/set.def", def + "main.mot\r\n"}, {"main.mot", fresh}},
         true,
         0,
         &delivered,
         R"(done: .* \(exit code 0\)$)"},
        {"definition file in a folder, its member in another",
         {{"sub/set.def", def + "main.mot\r\n"}, {"other/main.mot", fresh}},
         true,
         0,
         &delivered,
         R"(done: .* \(exit code 0\)$)"},
        {"definition file in a folder, its member named up from it",
         {{"sub/set.def", def + "../main.mot\r\n"}, {"main.mot", fresh}},
         true,
         0,
         &delivered,
         R"(done: .* \(exit code 0\)$)"},
        {"two members of the name",
         {{"sub/set.def", def + "main.mot\r\n"}, {"other/main.mot", fresh}, {"x/main.mot", fresh}},
         true,
         12,
         nullptr,
         R"(failed: The archive holds more than one file of the name the setup file lists, .* None of them is )"
         R"(taken\. \[main\.mot \(File0 of /.*/sub/set\.def\): other/main\.mot, x/main\.mot\] )"
         R"(\(result 12, exit code 12\)$)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartPrinter({});
        if (c.staleBesideProgram) {
            ASSERT_TRUE(sim::WriteTestFirmware(dir_ / "main.mot", stale));
        }
        const std::string zip = Archive("set.zip", c.members);
        EXPECT_EQ(Run({"-c", "1", "-b", "9600", zip}), c.exit) << Said();
        EXPECT_TRUE(std::regex_search(LastLine(), std::regex(c.outcome))) << Said();
        if (c.flashed) {
            EXPECT_EQ(Flash(), sim::TestFirmwareData(*c.flashed));
            const std::vector<std::string> history = History();
            ASSERT_EQ(history.size(), 1u);
            EXPECT_EQ(history[0].substr(0, 27), "1,QV-T100,S0000001,main.mot");
        } else {
            EXPECT_TRUE(Printer([](sim::BootPrinter& p) { return p.Log().empty(); })); // not a byte reached it
            EXPECT_FALSE(fs::exists(dir_ / "Romburn.csv"));
        }
        EXPECT_FALSE(Unpacked());
        EndRun();
        fs::remove(dir_ / "main.mot");
        fs::remove_all(dir_ / "fw");
    }
}

// One file the test makes below the program's folder: its text, or an archive of these members.
struct MadeFile {
    std::string path; // below the program's folder
    std::string text;
    std::vector<testing_support::ZipMember> members{};
};

// A start from a settings file (or an archive) writes every file the file
// names, each from where the file names it, or ends before any write saying
// which it could not take: an archive after a file, or after another
// archive, adds to the list; a definition file from one archive never takes
// another's member; members that come to one path are two members of one
// name; a definition file on the way keeps the start unattended; a file found
// and refused is named with why. A package's names, written with backslashes,
// find its own files from any folder, never an older file of their name; two
// files of one name are never written as one. In `names`, "$" is the
// program's folder.
TEST_F(RomburnArchive, ASettingsFileStartWritesEveryFileItNamesOrSaysWhichNot)
{
    auto boot = Firmware('B', "B2.00");
    auto main = Firmware('M', "2.00");
    boot.size = main.size = 0x400; // small, fast writes: what matters is which files are written
    boot.verId = main.verId = 255; // no version to compare afterwards: the run does not wait out the restart
    auto older = Firmware('M', "1.50");
    older.size = main.size;
    older.verId = 255;
    const std::string bootText = sim::MakeTestFirmware(boot);
    const std::string mainText = sim::MakeTestFirmware(main);
    const std::string olderText = sim::MakeTestFirmware(older);
    std::string damaged = mainText;
    damaged[damaged.find("\nS2") + 10] ^= 1; // a data record's checksum no longer fits
    const std::string line = "[Communication]\r\nCOMPort=0\r\nBaudRate=12\r\n";
    const std::string unattended = "[Application]\r\nAutoWrite=1\r\n" + line;
    const std::string alone = "[Application]\r\nUserLevel=0\r\n" + line; // no AutoWrite of its own
    const auto files = [](const std::vector<std::string>& names) {
        std::string text = "[File]\r\nSheet=" + std::to_string(names.size()) + "\r\n";
        for (std::size_t i = 0; i < names.size(); ++i)
            text += "File" + std::to_string(i) + "=" + names[i] + "\r\n";
        return text;
    };
    const std::vector<std::string> withOptions{"-c", "1", "-b", "115200", "fw.zip"};
    const auto twoOfOneName = [&](const std::string& first, const std::string& second) {
        return std::vector<testing_support::ZipMember>{
            {"set.def", alone + files({first})}, {first, mainText}, {second, mainText}};
    };
    const struct {
        const char* name;
        std::vector<MadeFile> made;
        std::vector<std::string> args; // the options and the file, or the file alone
        std::string cwd;               // below the program's folder; empty: that folder
        int exit;
        std::vector<const sim::TestFirmware*> written{}; // in order; none: nothing reached the printer
        std::string outcome{};                           // the end of the outcome line, when the start failed
        std::string names{};                             // what the outcome line names
    } cases[] = {
        {"an archive after a file",
         {{"set.ini", unattended + files({"boot.mot", "fw.zip"})},
          {"boot.mot", bootText},
          {"fw.zip", "", {{"main.mot", mainText}}}},
         {"set.ini"},
         "",
         0,
         {&boot, &main}},
        {"an archive after an archive",
         {{"set.ini", unattended + files({"one.zip", "two.zip"})},
          {"one.zip", "", {{"boot.mot", bootText}}},
          {"two.zip", "", {{"main.mot", mainText}}}},
         {"set.ini"},
         "",
         0,
         {&boot, &main}},
        {"a definition file that lists an archive",
         {{"set.def", unattended + files({"boot.mot", "fw.zip"})},
          {"boot.mot", bootText},
          {"fw.zip", "", {{"main.mot", mainText}}}},
         {"set.def"},
         "",
         0,
         {&boot, &main}},
        {"the second archive's definition file lacks what the first holds",
         {{"set.ini", unattended + files({"one.zip", "two.zip"})},
          {"one.zip", "", {{"main.mot", mainText}}},
          {"two.zip", "", {{"in.def", alone + files({"main.mot"})}}}},
         {"set.ini"},
         "",
         12,
         {},
         R"(failed: Can't open this file\. .* \[main\.mot \(File0 of /.*/Romburn-[^/]*/2/in\.def\)\] )"
         R"(\(result 12, exit code 12\)$)"},
        {"a definition file's name two members bear, one written with ./",
         {{"fw.zip", "", twoOfOneName("main.mot", "./main.mot")}},
         withOptions,
         "",
         12,
         {},
         R"(failed: The archive holds more than one file of the name .* \[main\.mot \(File0 of /.*/set\.def\): )"
         R"(main\.mot \(member 2\), main\.mot \(member 3\)\] \(result 12, exit code 12\)$)"},
        {"a definition file's name two members bear, one with a control character",
         {{"fw.zip", "", twoOfOneName("^A.mot", "\x01.mot")}},
         withOptions,
         "",
         12,
         {},
         R"(failed: The archive holds more than one file of the name .* \[\^A\.mot \(File0 of /.*/set\.def\): )"
         R"(\^A\.mot \(member 2\), \^A\.mot \(member 3\)\] \(result 12, exit code 12\)$)"},
        {"two members of one path without a definition file",
         {{"fw.zip", "", {{"main.mot", mainText}, {"./main.mot", bootText}}}},
         withOptions,
         "",
         13,
         {},
         R"(failed: This application already contains this file\. \[/.*/fw\.zip: main\.mot \(member 2\)\] )"
         R"(\(result 52, exit code 13\)$)"},
        {"a definition file without AutoWrite",
         {{"set.ini", unattended + files({"in.def"})}, {"in.def", alone + files({"main.mot"})}, {"main.mot", mainText}},
         {"set.ini"},
         "",
         0,
         {&main}},
        {"an archive's definition file without AutoWrite",
         {{"set.ini", unattended + files({"fw.zip"})},
          {"fw.zip", "", {{"in.def", alone + files({"main.mot"})}, {"main.mot", mainText}}}},
         {"set.ini"},
         "",
         0,
         {&main}},
        {"a file found beside the program and refused, none as written",
         {{"s/set.ini", unattended + files({"main.mot"})}, {"main.mot", damaged}},
         {"set.ini"},
         "s",
         13,
         {},
         R"(failed: File format is incorrect\. .* \(result 54, exit code 13\)$)",
         "[$/main.mot]"},
        // A package made on Windows names its files with backslashes, from its own folder; older files of
        // their names lie at its top and beside the program.
        {"a package started from its folder",
         {{"pkg/SETUP.DEF", unattended + files({"FW\\main.mot"})},
          {"pkg/FW/main.mot", mainText},
          {"pkg/main.mot", olderText},
          {"main.mot", olderText}},
         {"-c", "1", "-b", "115200", "SETUP.DEF"},
         "pkg",
         0,
         {&main}},
        {"a package started from another folder",
         {{"pkg/SETUP.DEF", unattended + files({"FW\\main.mot"})},
          {"pkg/FW/main.mot", mainText},
          {"pkg/main.mot", olderText},
          {"main.mot", olderText}},
         {"-c", "1", "-b", "115200", "pkg/SETUP.DEF"},
         "",
         0,
         {&main}},
        {"a package's definition file in a sub-folder naming its file up from there",
         {{"pkg/def/SETUP.DEF", unattended + files({"..\\FW\\main.mot"})},
          {"pkg/FW/main.mot", mainText},
          {"pkg/def/main.mot", olderText},
          {"main.mot", olderText}},
         {"-c", "1", "-b", "115200", "pkg/def/SETUP.DEF"},
         "",
         0,
         {&main}},
        {"a package's settings file started alone from another folder",
         {{"pkg/set.ini", unattended + files({"FW\\main.mot"})},
          {"pkg/FW/main.mot", mainText},
          {"pkg/main.mot", olderText},
          {"main.mot", olderText}},
         {"pkg/set.ini"},
         "",
         0,
         {&main}},
        {"a package's definition file named by a one-shot upload file as Kalvane writes it",
         {{"Upload.ini",
           "[Application]\r\nLanguage=2\r\nWindowState=1\r\nUserLevel=1\r\nAutoWrite=2\r\nResetMode=1\r\n" + line
               + files({"pkg/SETUP.DEF"})},
          {"pkg/SETUP.DEF", alone + files({"FW\\main.mot"})},
          {"pkg/FW/main.mot", mainText},
          {"pkg/main.mot", olderText},
          {"main.mot", olderText}},
         {"Upload.ini"},
         "",
         0,
         {&main}},
        {"a settings file naming two files of one name",
         {{"set.ini", unattended + files({"main.mot", "sub/main.mot"})},
          {"main.mot", mainText},
          {"sub/main.mot", olderText}},
         {"set.ini"},
         "",
         12,
         {},
         R"(failed: This application already contains this file\. \[sub/main\.mot \(File1 of /.*/set\.ini\)\] )"
         R"(\(result 12, exit code 12\)$)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::BootOptions fast;
        fast.line = sim::LineParams{115200, 0};
        StartPrinter(fast);
        for (const MadeFile& f : c.made)
            dir_.Write(f.path, f.members.empty() ? f.text : testing_support::MakeZip(f.members));
        Child child;
        ASSERT_TRUE(
            child.Start(Program(), c.args, c.cwd.empty() ? dir_.Path() : dir_ / c.cwd, Env(), dir_ / "run.log"));
        EXPECT_EQ(child.Wait(std::chrono::seconds(120)), c.exit) << Said();
        std::map<std::uint32_t, std::uint8_t> flash;
        std::vector<std::string> history;
        for (const sim::TestFirmware* fw : c.written) {
            for (const auto& [address, byte] : sim::TestFirmwareData(*fw))
                flash[address] = byte;
            history.push_back(std::string("1,QV-T100,S0000001,") + (fw->kind == 'B' ? "boot.mot" : "main.mot"));
        }
        if (c.written.empty()) {
            EXPECT_TRUE(std::regex_search(LastLine(), std::regex(c.outcome))) << Said();
            std::string names = c.names;
            if (const auto at = names.find('$'); at != std::string::npos)
                names.replace(at, 1, dir_.Path());
            EXPECT_NE(LastLine().find(names), std::string::npos) << Said();
            EXPECT_TRUE(Printer([](sim::BootPrinter& p) { return p.Log().empty(); })); // not a byte reached it
        } else {
            EXPECT_EQ(Flash(), flash);
            std::vector<std::string> lines = History();
            for (std::string& l : lines)
                l = l.substr(0, l.find(".mot") + 4);
            EXPECT_EQ(lines, history);
        }
        EXPECT_FALSE(Unpacked());
        EndRun();
        for (const MadeFile& f : c.made)
            fs::remove_all(dir_ / f.path.substr(0, f.path.find('/')));
    }
}

// A listed file that is there but does not load is the file the settings file
// means: no file of its name from a later place (beside the program, beside
// the settings file) is written in its place. The start ends before any write,
// naming the file and why. A name no earlier place finds still falls back.
TEST_F(RomburnWrite, AListedFileThatDoesNotLoadIsNotReplacedByANamesake)
{
    auto good = Firmware('M', "1.50");
    good.verId = 255; // no version to compare afterwards: the run does not wait out the restart
    std::string damaged = sim::MakeTestFirmware(Firmware('M', "2.00"));
    damaged[damaged.find("\nS2") + 10] ^= 1; // a data digit of the first data record: its checksum no longer fits
    const std::string ini = "[Application]\r\nAutoWrite=1\r\n[Communication]\r\nCOMPort=0\r\nBaudRate=6\r\n";
    const struct {
        const char* name;
        std::string file; // below the program's folder, which is the current folder
        std::string listed;
        std::string refusedAt, goodAt; // below the program's folder; empty: none there
        int exit;
        std::string outcome; // the end of the outcome line
        char refused = 'D';  // at refusedAt: a damaged firmware file, a folder ('F') or a text file ('T')
    } cases[] = {
        {"found as written, a namesake beside the program", "job/set.def", "job/main.mot", "job/main.mot", "main.mot",
         12, R"(: File format is incorrect\. .* \[/.*/job/main\.mot\] \(result 12, exit code 12\)$)"},
        {"found beside the program, a namesake beside the definition file", "job/set.def", "main.mot", "main.mot",
         "job/main.mot", 12,
         R"(: File format is incorrect\. .* \[/[^\[]*[^b]/main\.mot\] \(result 12, exit code 12\)$)"},
        {"a settings file, found as written, a namesake beside the program", "job/set.ini", "job/main.mot",
         "job/main.mot", "main.mot", 13,
         R"(: File format is incorrect\. .* \[/.*/job/main\.mot\] \(result 54, exit code 13\)$)"},
        {"found beside the definition file only", "job/set.def", "main.mot", "", "job/main.mot", 0,
         R"(done: .* \(exit code 0\)$)"},
        // There, but no firmware file: refused as such, naming it.
        {"a folder found as written, a namesake beside the program", "job/set.def", "job/main.mot", "job/main.mot",
         "main.mot", 12, R"(not a firmware file .* \[(/.*/)?job/main\.mot\] \(result 12, exit code 12\)$)", 'F'},
        {"a folder found beside the program, a namesake beside the definition file", "job/set.def", "main.mot",
         "main.mot", "job/main.mot", 12, R"(not a firmware file .* \[(/.*/)?main\.mot\] \(result 12, exit code 12\)$)",
         'F'},
        {"a text file found as written", "job/set.def", "job/notes.txt", "job/notes.txt", "", 12,
         R"(not a firmware file .* \[(/.*/)?job/notes\.txt\] \(result 12, exit code 12\)$)", 'T'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartPrinter({});
        if (c.refused == 'F')
            fs::create_directories(dir_ / c.refusedAt);
        else if (!c.refusedAt.empty())
            dir_.Write(c.refusedAt, c.refused == 'T' ? "bench 4: load the main program first\r\n" : damaged);
        if (!c.goodAt.empty()) {
            fs::create_directories(dir_ / "job");
            ASSERT_TRUE(sim::WriteTestFirmware(dir_ / c.goodAt, good));
        }
        const std::string file = dir_.Write(c.file, ini + "[File]\r\nSheet=1\r\nFile0=" + c.listed + "\r\n");
        const bool options = c.file.ends_with(".def");
        EXPECT_EQ(
            Run(options ? std::vector<std::string>{"-c", "1", "-b", "9600", file} : std::vector<std::string>{file}),
            c.exit)
            << Said();
        EXPECT_TRUE(std::regex_search(LastLine(), std::regex(c.outcome))) << Said();
        if (c.exit == 0) {
            EXPECT_EQ(Flash(), sim::TestFirmwareData(good));
        } else {
            EXPECT_TRUE(Printer([](sim::BootPrinter& p) { return p.Log().empty(); })); // not a byte reached it
            EXPECT_FALSE(fs::exists(dir_ / "Romburn.csv"));
        }
        EndRun();
        fs::remove_all(dir_ / "job");
        fs::remove(dir_ / "main.mot");
    }
}

// Every start that turns unattended checks a definition file's list before
// anything reaches the printer, whatever the file's own AutoWrite says, and
// ends with 12 on any listed file that did not reach the list: one missing,
// one that does not load, a Sheet beyond the File entries. A file that lists
// nothing at all ends the same way. The outcome names the listed file (and
// why the list refused it) or the definition file and why it lists nothing.
TEST_F(RomburnArchive, ADefinitionFilesListIsCheckedBeforeAnyWrite)
{
    const std::string main = sim::MakeTestFirmware(Firmware('M', "2.00"));
    const std::string cut = main.substr(0, main.size() / 2);
    const struct {
        const char* name;
        std::string files;   // the definition file's [File] section
        bool utf16;          // the whole file saved as UTF-16
        std::string outcome; // the end of the outcome line
    } lists[] = {
        {"missing", "[File]\r\nSheet=2\r\nFile0=main.mot\r\nFile1=absent.mot\r\n", false,
         R"(: Can't open this file\. .* \[absent\.mot \(File1 of /.*/set\.def\)\] \(result 12, exit code 12\)$)"},
        {"corrupt", "[File]\r\nSheet=2\r\nFile0=main.mot\r\nFile1=cut.mot\r\n", false,
         R"(: File format is incorrect\. .* \[/.*/cut\.mot\] \(result 12, exit code 12\)$)"},
        {"Sheet beyond the entries", "[File]\r\nSheet=3\r\nFile0=main.mot\r\n", false,
         R"(\[/.*/set\.def has no File1\] \(result 12, exit code 12\)$)"},
        {"Sheet=0", "[File]\r\nSheet=0\r\nFile0=main.mot\r\n", false,
         R"(: The definition file's Sheet is not 1 to 254: it lists no firmware file\. \[Sheet=0 in /.*/set\.def\] )"
         R"(\(result 12, exit code 12\)$)"},
        {"Sheet out of range", "[File]\r\nSheet=300\r\nFile0=main.mot\r\n", false,
         R"(\[Sheet=300 in /.*/set\.def\] \(result 12, exit code 12\)$)"},
        {"no [File] section", "", false,
         R"(: The definition file has no \[File\] section: it lists no firmware file\. \[/.*/set\.def\] )"
         R"(\(result 12, exit code 12\)$)"},
        {"UTF-16", "[File]\r\nSheet=1\r\nFile0=main.mot\r\n", true,
         R"(: The definition file is not text: .*UTF-16.* \[/.*/set\.def\] \(result 12, exit code 12\)$)"},
    };
    const struct {
        const char* name;
        std::string autoWrite;
        bool archive;
        bool options;
    } starts[] = {
        {"option start", "", false, true},
        {"option start, AutoWrite=0", "AutoWrite=0\r\n", false, true},
        {"archive", "", true, true},
        {"one-file start", "AutoWrite=1\r\n", false, false},
    };
    for (const auto& l : lists)
        for (const auto& st : starts) {
            // A one-file start takes AutoWrite from the file itself: one it cannot read starts attended.
            if (l.utf16 && !st.options)
                continue;
            SCOPED_TRACE(std::string(l.name) + ", " + st.name);
            StartPrinter({});
            std::string def = "[Application]\r\n" + st.autoWrite
                + "UserLevel=0\r\n[Communication]\r\nCOMPort=0\r\nBaudRate=6\r\n" + l.files;
            if (l.utf16) {
                std::string wide = "\xFF\xFE";
                for (const char ch : def)
                    wide += std::string{ch, '\0'};
                def = wide;
            }
            std::string start;
            if (st.archive) {
                start = Archive("set.zip", {{"set.def", def}, {"main.mot", main}, {"cut.mot", cut}});
            } else {
                dir_.Write("fw/main.mot", main);
                dir_.Write("fw/cut.mot", cut);
                start = dir_.Write("fw/set.def", def);
            }
            const std::vector<std::string> args =
                st.options ? std::vector<std::string>{"-c", "1", "-b", "9600", start} : std::vector<std::string>{start};
            EXPECT_EQ(Run(args), 12) << Said();
            const std::string outcome = LastLine();
            EXPECT_EQ(outcome.rfind("Romburn: failed: ", 0), 0u) << Said();
            EXPECT_TRUE(std::regex_search(outcome, std::regex(l.outcome))) << Said();
            EXPECT_TRUE(Printer([](sim::BootPrinter& p) { return p.Log().empty(); })); // not a byte reached it
            EXPECT_FALSE(fs::exists(dir_ / "Romburn.csv"));                            // the start ended before any run
            EXPECT_FALSE(Unpacked());
            fs::remove_all(dir_ / "fw");
            EndRun();
        }
}

// An option start naming a definition file stays unattended, whatever the
// file's own AutoWrite says (AutoWrite=1: the test above).
class RomburnDefinitionStart : public RomburnArchive, public ::testing::WithParamInterface<const char*> {
protected:
    std::vector<std::string> Env() const override { return WithoutPlatform(RomburnArchive::Env()); }
};

TEST_P(RomburnDefinitionStart, WritesUnattended)
{
    auto main = Firmware('M', "2.00");
    main.verId = 255; // no version to compare afterwards: the run does not wait out the restart

    const std::string def = std::string("[Application]\r\n") + GetParam()
        + "UserLevel=0\r\n[Communication]\r\nCOMPort=0\r\nBaudRate=6\r\n[File]\r\nSheet=1\r\nFile0=main.mot\r\n";
    WriteFirmware("main.mot", main);
    const std::string plain = dir_.Write("fw/job.def", def);
    const std::string zip = Archive("job.zip", {{"job.def", def}, {"main.mot", sim::MakeTestFirmware(main)}});
    for (const std::string& start : {plain, zip}) {
        SCOPED_TRACE(start);
        StartPrinter({});
        EXPECT_EQ(Run({"-c", "1", "-b", "9600", start}), 0) << Said();
        EXPECT_EQ(Flash(), sim::TestFirmwareData(main));
        EndRun();
    }
}

INSTANTIATE_TEST_SUITE_P(AutoWrite, RomburnDefinitionStart, ::testing::Values("", "AutoWrite=0\r\n", "AutoWrite=2\r\n"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             const std::string line = info.param;
                             return line.empty() ? std::string("Absent") : "Is" + line.substr(10, 1);
                         });

} // namespace
} // namespace qv
