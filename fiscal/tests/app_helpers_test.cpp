// Kalvane's program logic without a printer: settings, log lines, helpers,
// port list, checks, the work folder and start-up.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "fiscal/app/common.h"
#include "fiscal/app/kalvane_app.h"
#include "fiscal/app/kalvane_settings.h"
#include "fiscal/app/port_list.h"
#include "fiscal/app/program_log.h"
#include "fiscal/app/setting_checks.h"
#include "fiscal/tests/disk_faults.h"
#include "platform/fake_host.h"
#include "platform/scoped_current_folder.h"
#include "platform/scoped_port_map.h"
#include "platform/temp_dir.h"

namespace kv {
namespace {

using qv::testing_support::ReadAll;
using qv::testing_support::SmallDisk;
using qv::testing_support::TempDir;
namespace fs = std::filesystem;

// Each value falls back on its own: a bad ComPort becomes 1 while BaudRate=4 and Parity=2 beside
// it are kept. The rows with 99, 0 and 4 hold values at the edge that must still load.
TEST(KalvaneSettingsTest, IntegersOutsideTheirRangeLoadAsTheDefault)
{
    struct Case {
        const char* stored;
        int comPort, baudRate, parity;
    };
    const Case cases[] = {
        {"ComPort=0\r\nBaudRate=7\r\nParity=3", 1, 3, 0},
        {"ComPort=100\r\nBaudRate=-1\r\nParity=-2", 1, 3, 0},
        {"ComPort=-5\r\nBaudRate=4\r\nParity=2", 1, 4, 2},
        {"ComPort=99\r\nBaudRate=0\r\nParity=1", 99, 0, 1},
        {"ComPort=abc\r\nBaudRate=\r\n", 1, 3, 0}, // unreadable: the default stays
        {"", 1, 3, 0},
    };
    // Folder and settings object are new for each row, so a value loaded by one row cannot pass
    // for the default in the next.
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.Write("ZAVO/Kalvane.ini", std::string("[Kalvane]\r\n") + c.stored + "\r\n");
        KalvaneSettings s;
        LoadRegistrySettings(s, path);
        EXPECT_EQ(s.ComPort, c.comPort) << c.stored;
        EXPECT_EQ(s.BaudRate, c.baudRate) << c.stored;
        EXPECT_EQ(s.Parity, c.parity) << c.stored;
    }
}

TEST(KalvaneSettingsTest, SavedValuesReadBackTrimmedAndAMissingFileGivesDefaults)
{
    TempDir dir;
    // Neither cfg nor ZAVO exists yet, so the first load meets a missing file and the later save
    // has to make the folders itself.
    const std::string path = dir / "cfg/ZAVO/Kalvane.ini";
    KalvaneSettings s;
    LoadRegistrySettings(s, path);
    EXPECT_EQ(s.ComPort, 1);
    EXPECT_EQ(s.BaudRate, 3);
    EXPECT_EQ(s.FNRomburn, "");

    // Only the outer spaces may go; the space inside the name and the two-byte ş must come back
    // unchanged.
    s.FNFirmware = "  /fw/main ş.mot ";
    s.FNRomburn = "/opt/Romburn";
    s.ComPort = 12;
    s.BaudRate = 1;
    s.Parity = 2;
    s.LastSNPfx = "KL";
    ASSERT_EQ(SaveRegistrySettings(s, path).error, 0);
    // Looks at the raw file, since reading it back through the loader would not show the CR LF
    // line ends.
    EXPECT_NE(ReadAll(path).find("ComPort=12\r\n"), std::string::npos);
    KalvaneSettings r;
    LoadRegistrySettings(r, path);
    EXPECT_EQ(r.FNFirmware, "/fw/main ş.mot");
    EXPECT_EQ(r.FNRomburn, "/opt/Romburn");
    EXPECT_EQ(r.ComPort, 12);
    EXPECT_EQ(r.BaudRate, 1);
    EXPECT_EQ(r.Parity, 2);
    EXPECT_EQ(r.LastSNPfx, "KL");
}

TEST(KalvaneSettingsTest, FileLivesUnderTheUsersConfigFolder)
{
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied because the pointer from getenv may no longer be valid once setenv changes the
    // variable.
    const std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", "/cfg/home", 1);
    EXPECT_EQ(SettingsFilePath(), "/cfg/home/ZAVO/Kalvane.ini");
    // A variable that was not set is removed again, as an empty one is not the same as none for
    // later tests.
    if (old)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST(ProgramLogTest, LineHasTimeStampTextAndCodeUnlessZero)
{
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so tm_mon = 2 is March and the stamp
    // starts with 20260304.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 4;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    EXPECT_EQ(ProgramLog::FormatLine(t, "Seri No Ayarlama", 0), "20260304 090507 Seri No Ayarlama");
    EXPECT_EQ(ProgramLog::FormatLine(t, "Başarısız!", 2013), "20260304 090507 Başarısız! (2013)");
    EXPECT_EQ(ProgramLog::FormatLine(t, "Başarısız!", 1994), "20260304 090507 Başarısız! (1994)");
}

TEST(ProgramLogTest, AppendsCrLfLinesAndReportsAFailureOnce)
{
    TempDir dir;
    ProgramLog log;
    log.SetPath(dir / "KALVANE.LOG");
    log.WriteLog("bir", 0);
    log.WriteLog("iki", 5);
    const std::string text = ReadAll(dir / "KALVANE.LOG");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    EXPECT_NE(text.find(" bir\r\n"), std::string::npos);
    EXPECT_NE(text.find(" iki (5)\r\n"), std::string::npos);

    int reports = 0;
    log.OnFailure = [&](const std::string&) { ++reports; };
    // The folder "missing" is not there, so both of the next writes fail; they form one run of
    // failures and must give one report.
    log.SetPath(dir / "missing/KALVANE.LOG");
    log.WriteLog("a");
    log.WriteLog("b");
    EXPECT_EQ(reports, 1);
}

TEST(HelpersTest, TextAndNumberHelpers)
{
    EXPECT_EQ(PadLeft("7", 3, '0'), "007");
    // The two pads cut from opposite ends when the text is too long: PadLeft keeps the first
    // characters ("123"), PadRight the last ("345").
    EXPECT_EQ(PadLeft("12345", 3, '0'), "123");
    EXPECT_EQ(PadRight("ab", 4, '*'), "ab**");
    EXPECT_EQ(PadRight("12345", 3, ' '), "345");
    EXPECT_EQ(ZeroPad(5, 2), "05");
    EXPECT_EQ(ZeroPad(101, 2), "10"); // a longer text keeps its first characters
    EXPECT_EQ(ZeroPad(8, 4), "0008");
    // An empty text counts as numeric, so a caller that needs at least one digit has to check for
    // that itself.
    EXPECT_TRUE(IsNumeric(""));
    EXPECT_TRUE(IsNumeric("0123"));
    EXPECT_FALSE(IsNumeric("12a"));
    EXPECT_FALSE(IsNumeric("-1"));
    EXPECT_EQ(StrToIntOrZero("42"), 42);
    EXPECT_EQ(StrToIntOrZero("4x2"), 0);
    EXPECT_EQ(StrToIntOrZero(""), 0);
    // Positions count from 1: position 4 of "COM17" is the "1". A length that runs past the end
    // takes what is there, and a start past the end gives 0.
    EXPECT_EQ(SubStrToInt("COM17", 4, 2), 17);
    EXPECT_EQ(SubStrToInt("COM5", 4, 2), 5);
    EXPECT_EQ(SubStrToInt("COM", 4, 2), 0);
    // Two pipes in a row leave a blank line, and CR LF becomes a single LF rather than two line
    // ends.
    EXPECT_EQ(PipesToLines("a||b|c\r\nd"), "a\n\nb\nc\nd");
}

TEST(HelpersTest, VersionText)
{
    // A third number of 100 or more is shown less 100 and the fourth is dropped, so 106 gives 6.
    // Below 100 it gets a "b" and the fourth number follows, which makes 99 and 100 the two sides
    // of the limit.
    EXPECT_EQ(FormatVersionText({1, 3, 106, 32}), "1.3.6");
    EXPECT_EQ(FormatVersionText({4, 0, 100, 0}), "4.0.0");
    EXPECT_EQ(FormatVersionText({4, 0, 2, 7}), "4.0.b2.7");
    EXPECT_EQ(FormatVersionText({2, 1, 99, 3}), "2.1.b99.3");
    EXPECT_EQ(GetFileVersionText("/bin/sh"), "0.0");
    EXPECT_EQ(GetFileVersionText(), FormatVersionText(ProgramVersion()));
}

TEST(PortListTest, NamesSortedAsTextAndOnlyNumbers1To99)
{
    // Text order puts COM10 before COM2 because '1' sorts before '2', and com3 last because small
    // letters sort after capitals. Its spelling is kept as found.
    EXPECT_EQ(ComPortList({"COM2", "COM10", "COM100", "LPT1", "com3", "COMX", "COM0"}),
              (std::vector<std::string>{"COM10", "COM2", "com3"}));
    // When no name is usable the list is not left empty: all of COM1 to COM99 are offered.
    const auto none = ComPortList({"COM100"});
    ASSERT_EQ(none.size(), 99u);
    EXPECT_EQ(none.front(), "COM1");
    EXPECT_EQ(none.back(), "COM99");
}

TEST(PortListTest, ListsThePortMap)
{
    TempDir dir;
    const qv::testing_support::ScopedPortMap ports;
    dir.Write("dev1", "");
    ports.Link("COM12", dir / "dev1");
    ports.Link("COM3", dir / "dev1");
    // Both names lead to the same device file, and each must still be listed under its own name.
    const auto list = ListComPorts();
    ASSERT_GE(list.size(), 2u);
    EXPECT_LT(std::find(list.begin(), list.end(), "COM12"), std::find(list.begin(), list.end(), "COM3"));
}

class ChecksTest : public ::testing::Test {
protected:
    // The host is declared before the scope that refers to it, so it is destroyed after it.
    // Message boxes raised by the checks are collected in host.boxes.
    qv::FakeHost host;
    qv::ScopedHost scope{host};
    TempDir dir;
};

TEST_F(ChecksTest, PortSettingsCheckedInOrder)
{
    struct Case {
        int com, baud, parity;
        const char* text;
    };
    // The first row is wrong in all three values, yet only the port is named: the check stops at
    // the first bad one. The next rows each put one more value right, and the last has all three
    // within range.
    const Case cases[] = {
        {0, 9, 9, "Seri port ayarı geçersiz!\n Lütfen seçenekleri kontrol edin!"},
        {1, 5, 9, "Hız ayarı geçersiz!\n Lütfen seçenekleri kontrol edin!"},
        {1, 4, 3, "Parite ayarı geçersiz!\n Lütfen seçenekleri kontrol edin!"},
        {99, 0, 2, nullptr},
    };
    for (const Case& c : cases) {
        // The host serves all rows, so boxes left from the row before would spoil the count.
        host.boxes.clear();
        KalvaneSettings s;
        s.ComPort = c.com;
        s.BaudRate = c.baud;
        s.Parity = c.parity;
        EXPECT_EQ(CheckPortSettings(s), c.text == nullptr);
        if (c.text) {
            ASSERT_EQ(host.boxes.size(), 1u);
            EXPECT_EQ(host.boxes[0].text, c.text);
            EXPECT_EQ(host.boxes[0].kind, qv::BoxKind::Error);
        } else {
            EXPECT_TRUE(host.boxes.empty());
        }
    }
}

TEST_F(ChecksTest, FilesCheckedInOrder)
{
    KalvaneSettings s;
    // Both files are missing at first, but only the firmware is reported. Once it exists the
    // Romburn path is reported, and the third call adds nothing, which makes two boxes in all.
    s.FNFirmware = dir / "none.mot";
    s.FNRomburn = dir / "none";
    EXPECT_FALSE(CheckFiles(s));
    s.FNFirmware = dir.Write("fw.mot", "S0");
    EXPECT_FALSE(CheckFiles(s));
    s.FNRomburn = dir.Write("Romburn", "x");
    EXPECT_TRUE(CheckFiles(s));
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(host.boxes[0].text, "Firmware dosyası bulunamadı!\n Lütfen seçenekleri kontrol edin!");
    EXPECT_EQ(host.boxes[1].text, "Romburn uygulaması bulunamadı!\n Lütfen seçenekleri kontrol edin!");
}

TEST(WorkFolderTest, PrivateFolderOfItsOwnRemovedWholeAndOnlyIt)
{
    TempDir temp;
    WorkFolder a, b;
    // The second argument is the place to fall back on; since it does not exist, success shows
    // that the temporary folder was used.
    ASSERT_TRUE(a.Create(temp.Path(), "/nonexistent/"));
    ASSERT_TRUE(b.Create(temp.Path(), "/nonexistent/"));
    EXPECT_NE(a.Path(), b.Path()); // two instances never share one
    EXPECT_EQ(a.Path().rfind(temp.Path() + "/KALVANE-", 0), 0u);
    // The closing slash matters because file names are joined straight onto the path, as with
    // "link" and "x.txt" below.
    EXPECT_EQ(a.Path().back(), '/');
    struct stat st {};
    ASSERT_EQ(::stat(a.Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A link inside leads out: what it points at stays.
    const std::string outside = temp.Write("keep/file", "data");
    fs::create_symlink(temp / "keep", a.Path() + "link");
    std::ofstream(a.Path() + "x.txt") << "x";
    // Kept aside so that the check after Remove does not depend on what Path() returns by then.
    const std::string aPath = a.Path();
    EXPECT_TRUE(a.Remove());
    EXPECT_FALSE(fs::exists(aPath));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(b.Path()));
    EXPECT_TRUE(b.Remove());
}

TEST(WorkFolderTest, WithoutATemporaryFolderItIsMadeBelowTheProgramsFolder)
{
    TempDir exe;
    WorkFolder w;
    // An empty temporary folder name stands for having none, which leaves only the second place.
    ASSERT_TRUE(w.Create("", exe.Path() + "/"));
    EXPECT_EQ(w.Path().rfind(exe.Path() + "/KALVANE-", 0), 0u);
    w.Remove();
}

// Runs the application's start and shutdown inside a temporary folder with a fake host. The log
// reached through Log() outlives a test, so the constructor points it into the folder and the
// destructor puts the usual name back before the folder goes.
class StartUpTest : public ::testing::Test {
protected:
    StartUpTest() { Log().SetPath(dir / "KALVANE.LOG"); }
    ~StartUpTest() override { Log().SetPath("KALVANE.LOG"); }

    // The log's lines without their time stamps.
    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        const std::string text = ReadAll(dir / "KALVANE.LOG");
        // Each line starts with a stamp of 16 characters, such as "20260304 090507 ", which is cut
        // off. Text without a closing CR LF is not counted as a line, and the search goes on 2
        // characters after each end found.
        for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
            lines.push_back(text.substr(at + 16, end - at - 16));
        return lines;
    }
    bool Logged(const std::string& line) const
    {
        // Compares whole lines, so a message with anything added or left out does not match.
        const auto lines = LogLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    KalvaneApp::Options Options(std::vector<std::string> args, std::string_view romburn)
    {
        KalvaneApp::Options o;
        o.args = std::move(args);
        // Nothing is created here: the settings, program and work folder paths merely all lie
        // below the test's folder, away from the user's own files.
        o.exePath = dir / "bin/Kalvane";
        o.romburn = romburn;
        o.settingsPath = dir / "cfg/Kalvane.ini";
        o.tempFolder = dir.Path();
        return o;
    }

    TempDir dir;
    qv::FakeHost host;
    qv::ScopedHost scope{host};
};

TEST_F(StartUpTest, EmbeddedRomburnIsWrittenAndUsedForThisRunOnly)
{
    KalvaneSettings saved;
    saved.FNRomburn = "/opt/tools/Romburn";
    ASSERT_EQ(SaveRegistrySettings(saved, dir / "cfg/Kalvane.ini").error, 0);

    KalvaneApp app;
    // The literal is split after \x7F because a hex escape takes in every hex digit that follows,
    // and the E of ELF is one.
    app.AppStartup(Options({"zorak"},
                           "\x7F"
                           "ELF-bytes"));
    EXPECT_TRUE(app.ServiceMode); // the start word in any case
    EXPECT_EQ(app.Caption, std::string(KalvaneApp::kBaseCaption) + " v" + GetFileVersionText());
    EXPECT_EQ(app.EmbeddedFolder, app.Work.Path());
    EXPECT_EQ(app.Settings.FNRomburn, app.Work.Path() + "Romburn");
    EXPECT_EQ(ReadAll(app.Settings.FNRomburn),
              "\x7F"
              "ELF-bytes");
    struct stat st {};
    // The owner needs the execute right to run the written copy; group and others get no rights at
    // all.
    ASSERT_EQ(::stat(app.Settings.FNRomburn.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Reads the file once more: a path into the work folder must not be saved, as that folder is
    // gone after shutdown.
    KalvaneSettings again;
    LoadRegistrySettings(again, dir / "cfg/Kalvane.ini");
    EXPECT_EQ(again.FNRomburn, "/opt/tools/Romburn");

    const std::string work = app.Work.Path();
    app.AppShutdown();
    EXPECT_FALSE(fs::exists(work));
    // Read after AppShutdown because the closing line is one of those looked for.
    const std::string log = ReadAll(dir / "KALVANE.LOG");
    EXPECT_NE(log.find(" " + std::string(80, '-') + "\r\n"), std::string::npos);
    EXPECT_NE(log.find(" " + app.Caption + "\r\n"), std::string::npos);
    EXPECT_NE(log.find(" Uygulama sonlandı.\r\n"), std::string::npos);
}

TEST_F(StartUpTest, WithoutAnEmbeddedCopyTheSavedPathStays)
{
    KalvaneSettings saved;
    saved.FNRomburn = "/opt/tools/Romburn";
    ASSERT_EQ(SaveRegistrySettings(saved, dir / "cfg/Kalvane.ini").error, 0);
    KalvaneApp app;
    // "service" is not the start word, so service mode stays off, and the empty second argument
    // stands for a program without an embedded copy.
    app.AppStartup(Options({"service"}, {}));
    EXPECT_FALSE(app.ServiceMode);
    EXPECT_EQ(app.EmbeddedFolder, "");
    EXPECT_EQ(app.Settings.FNRomburn, "/opt/tools/Romburn");
    app.AppShutdown();
}

// A full temporary folder: the start says which file it could not write and
// why, goes on with the saved Romburn path, and an upload that then finds no
// Romburn says the embedded copy could not be written instead of blaming the
// settings.
TEST_F(StartUpTest, AFullTemporaryFolderIsSaidAndTheUploadBlamesItNotTheSettings)
{
    SmallDisk disk(dir / "tmp");
    if (!disk.Mounted())
        GTEST_SKIP() << "needs root to mount a small file system";
    KalvaneSettings saved;
    // The firmware has to exist, or CheckFiles would stop there and never come to the Romburn
    // path, which is missing on purpose.
    saved.FNFirmware = dir.Write("fw/main.mot", "S0");
    saved.FNRomburn = dir / "gone/Romburn";
    ASSERT_EQ(SaveRegistrySettings(saved, dir / "cfg/Kalvane.ini").error, 0);
    // Filled only now, and the settings lie outside the small disk, so the start can still read
    // them and only writes to the work folder fail.
    disk.Fill();

    const std::string romburn(128 * 1024, 'R'); // more than the disk holds
    KalvaneApp app;
    KalvaneApp::Options o = Options({}, romburn);
    o.tempFolder = dir / "tmp";
    app.AppStartup(o);
    app.WriteHelpAndTestLogo("<html></html>");
    const std::string work = app.Work.Path();
    // The work folder itself can still be made on the full disk; the failures below concern the
    // files in it.
    ASSERT_EQ(work.rfind(dir / "tmp/KALVANE-", 0), 0u);
    EXPECT_EQ(app.EmbeddedFolder, "");
    EXPECT_EQ(app.Settings.FNRomburn, saved.FNRomburn);
    EXPECT_EQ(app.RomburnFault, work + "Romburn (diskte yer kalmadı)");
    EXPECT_TRUE(Logged("Gömülü Romburn yazılamadı: " + work + "Romburn (diskte yer kalmadı)"));
    EXPECT_TRUE(Logged("Yardım sayfası yazılamadı: " + work + "InitHelp.html (diskte yer kalmadı)"));
    EXPECT_TRUE(Logged("Test logosu yazılamadı: " + work + "TestLogo.tlg (diskte yer kalmadı)"));
    EXPECT_TRUE(fs::is_empty(work)); // nothing half written

    // With the fault text passed in, the box names the file and the reason instead of sending the
    // user to the settings.
    EXPECT_FALSE(CheckFiles(app.Settings, app.RomburnFault));
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "Gömülü Romburn uygulaması yazılamadı!\n\n" + work + "Romburn (diskte yer kalmadı)");
    app.AppShutdown();
}

TEST_F(StartUpTest, WithoutAWorkFolderItSaysWhereItTriedAndWritesNothingElsewhere)
{
    // A plain file where the temporary folder should be, and below a program folder that does not
    // exist: both places for the work folder fail, each for its own reason.
    const std::string notAFolder = dir.Write("tmp", "");
    fs::create_directories(dir / "start");
    // A file name joined to an empty work path would land in the current folder, so the test
    // starts in an empty one and checks that it stays empty.
    qv::testing_support::ScopedCurrentFolder start(dir / "start");
    KalvaneApp app;
    KalvaneApp::Options o = Options({}, "ELF");
    o.tempFolder = notAFolder;
    o.exePath = dir / "gone/Kalvane";
    app.AppStartup(o);
    app.WriteHelpAndTestLogo("<html></html>");
    // Both places appear in the order they were tried, each with its reason; the same text goes to
    // the log and into RomburnFault.
    const std::string said = "Çalışma klasörü oluşturulamadı: " + notAFolder + " (klasör değil), " + dir.Path()
        + "/gone/ (böyle bir dosya ya da klasör yok)";
    EXPECT_TRUE(Logged(said));
    EXPECT_EQ(app.RomburnFault, said);
    EXPECT_EQ(app.HelpFile, "");
    EXPECT_EQ(app.TestLogoFile, "");
    EXPECT_TRUE(fs::is_empty(dir / "start"));
    app.AppShutdown();
}

TEST_F(StartUpTest, ASettingsFileThatCannotBeReadIsSaidAndTheDefaultsStay)
{
    fs::create_directories(dir / "cfg");
    // Opening a FIFO to read normally waits for a writer, and none comes here, so the start has to
    // refuse it by its file type.
    ASSERT_EQ(::mkfifo((dir / "cfg/Kalvane.ini").c_str(), 0600), 0);
    ::alarm(60); // a load that waited on the FIFO would hang here
    KalvaneApp app;
    app.AppStartup(Options({}, {}));
    ::alarm(0);
    EXPECT_TRUE(Logged("Ayar dosyası okunamadı, varsayılan ayarlar kullanılıyor: " + dir.Path()
                       + "/cfg/Kalvane.ini (normal bir dosya değil)"));
    EXPECT_EQ(app.Settings.ComPort, 1);
    EXPECT_EQ(app.Settings.BaudRate, 3);
    app.AppShutdown();
}

} // namespace
} // namespace kv
