// The upload end to end: the upload dialog starts the real Romburn program,
// which writes the firmware into the simulated boot-loader printer on a
// pseudo-terminal mapped as a COM port.
#include <QLabel>
#include <QPushButton>
#include <optional>
#include <regex>
#include <sys/stat.h>

#include "fiscal/app/printer_actions.h"
#include "fiscal/app/setting_checks.h"
#include "fiscal/tests/window_host.h"
#include "fiscal/ui/upload_dialog.h"
#include "platform/link_lock.h"
#include "platform/scoped_current_folder.h"
#include "platform/text_codec.h"
#include "sim/bootloader/pty_printer.h"
#include "sim/bootloader/test_firmware.h"

namespace kv {
namespace {

using qv::testing_support::WindowBase;
namespace fs = std::filesystem;

class UploadDialogTest : public WindowBase {
protected:
    UploadDialogTest()
    {
        // Romburn runs from a folder of the test (its history and settings land there).
        fs::create_directories(dir / "rb");
        fs::create_symlink(ROMBURN_PATH, dir / "rb/Romburn");
        ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app.Settings.FNRomburn = dir / "rb/Romburn";
        app.Settings.ComPort = 2;
        app.Settings.BaudRate = 3; // 57600 bit/s
        app.Settings.Parity = 0;
        fw.kind = 'M';
        fw.version = "2.10";
        fw.verId = 3;
        fw.programId = 3;
        fw.size = 0x3000;
        app.Settings.FNFirmware = dir / "fw/upload.mot";
        fs::create_directories(dir / "fw");
        std::string error;
        EXPECT_TRUE(sim::WriteTestFirmware(app.Settings.FNFirmware, fw, &error)) << error;
    }
    ~UploadDialogTest() override
    {
        if (boot)
            boot->Stop();
    }

    void StartBootPrinter()
    {
        sim::BootOptions o;
        o.line = sim::LineParams{57600, 0};
        boot = std::make_unique<sim::PtyPrinter>(o);
        std::string error;
        ASSERT_TRUE(boot->Start(&error)) << error;
        fs::create_symlink(boot->SlavePath(), ports + "/COM2");
    }
    std::map<std::uint32_t, std::uint8_t> Flash()
    {
        return boot->With([](sim::BootPrinter& p) { return p.Flash().Bytes(); });
    }

    qv::testing_support::TempDir runtime;
    KalvaneContext ctx{app, printer, gate};
    sim::TestFirmware fw;
    std::unique_ptr<sim::PtyPrinter> boot;
};

TEST_F(UploadDialogTest, RomburnWritesTheFirmwareAndTheDialogSaysSo)
{
    StartBootPrinter();
    // An action left the port open: the upload must free it before Romburn opens it.
    printer.SelectComPort(2);
    ASSERT_TRUE(printer.OpenPrinterPort());
    TfrmUpload d(ctx);
    d.show();
    EXPECT_EQ(d.Label5->text(), "Dosya: upload.mot");
    d.bStart->click();
    EXPECT_EQ(LastBox(), "Firmware başarıyla yüklendi!");
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(Flash(), sim::TestFirmwareData(fw));
    EXPECT_FALSE(fs::exists(dir / "rb/Upload.ini"));
    const auto log = LogLines();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "Firmware Yükleme");
    EXPECT_EQ(log[1], "Firmware: " + app.Settings.FNFirmware);
    EXPECT_EQ(log[2], "Başarılı.");
}

// The settings as the user may have given them: relative to Kalvane's start
// folder, or with blanks in their folders.
struct PathCase {
    const char* name;
    const char* romburn;  // below the test's folder
    const char* firmware; // below the test's folder
    bool relativeRomburn;
    bool relativeFirmware;
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.name;
}

class UploadPathTest : public UploadDialogTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(UploadPathTest, RomburnFindsItselfAndTheFirmware)
{
    const PathCase& c = GetParam();
    for (const char* file : {c.romburn, c.firmware})
        fs::create_directories(fs::path(dir / file).parent_path());
    if (!fs::exists(dir / c.romburn))
        fs::create_symlink(ROMBURN_PATH, dir / c.romburn);
    if (!fs::exists(dir / c.firmware))
        fs::copy_file(app.Settings.FNFirmware, dir / c.firmware);
    qv::testing_support::ScopedCurrentFolder start(dir.Path());
    app.Settings.FNRomburn = c.relativeRomburn ? c.romburn : dir / c.romburn;
    app.Settings.FNFirmware = c.relativeFirmware ? c.firmware : dir / c.firmware;
    StartBootPrinter();
    TfrmUpload d(ctx);
    d.show();
    d.bStart->click();
    EXPECT_EQ(LastBox(), "Firmware başarıyla yüklendi!");
    EXPECT_EQ(Flash(), sim::TestFirmwareData(fw));
    EXPECT_FALSE(fs::exists(fs::path(dir / c.romburn).parent_path() / "Upload.ini"));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, UploadPathTest,
    ::testing::Values(PathCase{"relative firmware path", "rb/Romburn", "fw/upload.mot", false, true},
                      PathCase{"relative Romburn path", "rb/Romburn", "fw/upload.mot", true, false},
                      PathCase{"blanks in both paths", "rom burn/Romburn", "fw files/up load.mot", false, false}));

// A firmware path that Upload.ini cannot carry unchanged would hand Romburn a
// namesake: the path trimmed, cut to what the settings reader keeps, or read
// in another code page. Each is refused before anything reaches the printer;
// so is one with a backslash, which Romburn reads in a listed name as the end
// of a folder. A path the file carries (a blank in its name, a namesake beside
// Romburn) is written as named.
TEST_F(UploadDialogTest, OnlyTheFileNamedIsUploaded)
{
    sim::TestFirmware namesake = fw;
    namesake.version = "2.20";
    namesake.seed = 99;
    // 2055 bytes whose first 2047 name a file of their own.
    std::string longPath = dir / "fw";
    while (2047 - 7 - longPath.size() > 202)
        longPath += "/" + std::string(200, 'd');
    longPath += "/" + std::string(2047 - 7 - longPath.size() - 1, 'e') + "/fw.mot";
    ASSERT_EQ(longPath.size(), 2047u);
    const std::string cp932 = "\x8f\x91.mot"; // a name that is no UTF-8; read as cp932 it is another one
    const struct {
        const char* name;
        std::string named;    // the firmware file the settings name
        std::string namesake; // the file the settings file would give back
        bool written;
        std::string why; // the refusal's reason
    } cases[] = {
        {"blank at the end", dir / "fw/fw.mot ", dir / "fw/fw.mot", false, "boşluk veya sekme var"},
        {"longer than the reader keeps", longPath + ".new.mot", longPath, false, "Yol 2055 bayt"},
        {"no UTF-8", dir / ("fw/" + cp932), dir / ("fw/" + qv::Cp932ToUtf8(cp932).value_or("?")), false,
         "geçerli bir UTF-8 metni değil"},
        {"backslash", dir / "fw/x\\up load.mot", dir / "rb/up load.mot", false, "ters eğik çizgi"},
        {"blank inside", dir / "fw/up load.mot", dir / "rb/up load.mot", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(PathNotCarried(c.namesake), "");
        fs::create_directories(fs::path(c.named).parent_path());
        std::string error;
        ASSERT_TRUE(sim::WriteTestFirmware(c.named, fw, &error)) << error;
        ASSERT_TRUE(sim::WriteTestFirmware(c.namesake, namesake, &error)) << error;
        app.Settings.FNFirmware = c.named;
        StartBootPrinter();
        TfrmUpload d(ctx);
        d.show();
        d.bStart->click();
        if (c.written) {
            EXPECT_EQ(LastBox(), "Firmware başarıyla yüklendi!");
            EXPECT_EQ(Flash(), sim::TestFirmwareData(fw));
        } else {
            EXPECT_EQ(LastBox().rfind("Firmware dosyasının yolu ayarlara olduğu gibi yazılamıyor!\n\n\"", 0), 0u)
                << LastBox();
            EXPECT_NE(LastBox().find(c.why), std::string::npos) << LastBox();
            EXPECT_TRUE(boot->With([](sim::BootPrinter& p) { return p.Log().empty(); })); // not a byte reached it
            EXPECT_TRUE(d.isVisible());
        }
        EXPECT_FALSE(fs::exists(dir / "rb/Upload.ini"));
        boot->Stop();
        boot.reset();
        fs::remove(ports + "/COM2");
        fs::remove(c.named);
        fs::remove(c.namesake);
    }
}

TEST_F(UploadDialogTest, FailedUploadShowsTheTextOfRomburnsCode)
{
    app.Settings.ComPort = 9; // nothing there: Romburn cannot open the port
    TfrmUpload d(ctx);
    d.show();
    d.bStart->click();
    EXPECT_EQ(LastBox(), "Firmware yüklemesi başarısız!\n\nPort açılamadı.  (10)");
    EXPECT_EQ(LogLines().back(), "Başarısız! (2010)");
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.Panel1->isVisible());
    EXPECT_FALSE(fs::exists(dir / "rb/Upload.ini"));
}

// A standalone Romburn run holds the port's link (its printer restarting, its
// port closed): Kalvane's Romburn does not write the printer meanwhile, and
// Kalvane says so by the port's code, in its message and its log naming the
// port and the run. Once the link is free, the upload goes through.
TEST_F(UploadDialogTest, AnUploadWhileAnotherRunHoldsThePortEndsWith10)
{
    StartBootPrinter();
    TfrmUpload d(ctx);
    d.show();
    {
        qv::LinkLock otherRun;
        ASSERT_EQ(otherRun.Take(qv::DeviceLink(ports + "/COM2")), qv::LinkLock::Result::Held) << otherRun.Failure();
        d.bStart->click();
        const std::string held =
            "Seri port COM2 başka bir işlem tarafından kullanılıyor (işlem " + std::to_string(::getpid()) + ").";
        EXPECT_EQ(LastBox(), "Firmware yüklemesi başarısız!\n\nPort açılamadı.  (10)\n" + held);
        EXPECT_EQ(LogLines().back(), "Başarısız! " + held + " (2010)");
        EXPECT_TRUE(Flash().empty()) << "the printer was not written";
    }
    d.bStart->click();
    EXPECT_EQ(LastBox(), "Firmware başarıyla yüklendi!");
    EXPECT_EQ(Flash(), sim::TestFirmwareData(fw));
}

// Kalvane's refresh while Romburn writes the same printer: the port is held
// by that run, and the refresh names it; the write goes on undisturbed.
TEST_F(UploadDialogTest, ARefreshWhileRomburnWritesThePrinterNamesThatRun)
{
    StartBootPrinter();
    TOrvexPrinter second; // the client of another Kalvane on the same port
    second.SelectComPort(2);
    std::optional<std::string> said;
    std::string holder;
    host.onPump = [&] {
        // From its first frame to its end, the run holds the link.
        if (said || boot->With([](sim::BootPrinter& p) { return p.LogOf(sim::Frame::WriteModeEntry).empty(); }))
            return;
        PrinterInfoView view;
        RefreshPrinterInfo(second, view);
        said = LastBox();
        std::smatch m;
        if (std::regex_search(*said, m, std::regex(R"(\(işlem (\d+)\))")))
            holder = qv::testing_support::ReadAll("/proc/" + m[1].str() + "/comm");
    };
    TfrmUpload d(ctx);
    d.show();
    d.bStart->click();
    host.onPump = nullptr;
    ASSERT_TRUE(said) << "the refresh ran while Romburn wrote";
    EXPECT_EQ(
        said->rfind("Mali yazıcı erişim hatası!\n\nSeri port COM2 başka bir işlem tarafından kullanılıyor (işlem ", 0),
        0u)
        << *said;
    EXPECT_EQ(holder, "Romburn\n") << *said;
    EXPECT_EQ(LastBox(), "Firmware başarıyla yüklendi!");
    EXPECT_EQ(Flash(), sim::TestFirmwareData(fw));
}

TEST_F(UploadDialogTest, CrashingChildIsAFailure)
{
    app.Settings.FNRomburn = dir.Write("crash/Romburn", "#!/bin/sh\nkill -SEGV $$\n");
    ::chmod(app.Settings.FNRomburn.c_str(), 0755);
    TfrmUpload d(ctx);
    d.show();
    d.bStart->click();
    EXPECT_EQ(LastBox(), "Firmware yüklemesi başarısız!\n\nBilinmeyen hata.  (139)");
    EXPECT_EQ(host.boxes.back().kind, qv::BoxKind::Error);
    EXPECT_FALSE(fs::exists(dir / "crash/Upload.ini"));
}

TEST_F(UploadDialogTest, ConnectionTestReachesTheBootLoader)
{
    StartBootPrinter();
    TfrmUpload d(ctx);
    d.bTest->click();
    EXPECT_EQ(LastBox(), "Bağlantı testi başarılı...");
    EXPECT_FALSE(printer.IsPortOpen());
}

} // namespace
} // namespace kv
