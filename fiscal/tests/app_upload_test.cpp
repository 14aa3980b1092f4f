// The upload's side of the contract with Romburn: Upload.ini, the start of
// the program (argument list, its own folder), its exit code in Turkish.
// Stand-in programs are small scripts, so every exit path can be reached.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "fiscal/app/firmware_upload.h"
#include "fiscal/app/program_log.h"
#include "fiscal/app/setting_checks.h"
#include "fiscal/core/orvex_printer.h"
#include "platform/fake_host.h"
#include "platform/profile_file.h"
#include "platform/temp_dir.h"

namespace kv {
namespace {

using qv::testing_support::ReadAll;
using qv::testing_support::TempDir;
namespace fs = std::filesystem;

// The whole text is compared in one piece, so the order of the keys, the CRLF line ends and the
// one after the last line are all fixed. ComPort 1 must come out as COMPort=0: the settings count
// ports from one, the file from zero.
TEST(UploadIniTest, SixteenLinesWithTheSpeedIndexOfEachSetting)
{
    // Indexed by BaudRate. The codes have gaps, so adding a fixed offset to the index can't
    // replace the table: index 0 gives 6, index 1 gives 8 and index 3 gives 11.
    const int codes[] = {6, 8, 9, 11, 12};
    for (int baud = 0; baud < 5; ++baud) {
        KalvaneSettings s;
        s.ComPort = 1;
        s.BaudRate = baud;
        s.Parity = 2;
        s.FNFirmware = "/fw/ana program.mot";
        EXPECT_EQ(UploadIniText(s),
                  "[Application]\r\nLanguage=2\r\nWindowState=1\r\nUserLevel=1\r\nAutoWrite=2\r\n"
                  "ResetMode=1\r\n[Communication]\r\nIF=0\r\nByteSize=4\r\nStopBit=0\r\n"
                  "COMPort=0\r\nBaudRate="
                      + std::to_string(codes[baud])
                      + "\r\nParity=2\r\n[File]\r\nFile0=/fw/ana program.mot\r\nSheet=1\r\n");
    }
}

// An unknown code borrows the sentence of 99 but keeps its own number, so the user can still
// report it. The number is padded to at least two digits and not cut: 5 shows as (05), 101 and -1
// in full.
TEST(ExitCodeTextTest, KeyedByTwoDigitsWithUnknownCodesAsNinetyNine)
{
    const std::pair<int, const char*> cases[] = {
        {13, "Dosya formatı hatalı.  (13)"},
        {10, "Port açılamadı.  (10)"},
        {27, "İletişim hatası. Flash ROM’u silme başarısız.  (27)"},
        {90, "Yüklemenin başarılı olup olmadığı belirlenemiyor.  (90)"},
        {99, "Bilinmeyen hata.  (99)"},
        {5, "Bilinmeyen hata.  (05)"},
        {101, "Bilinmeyen hata.  (101)"},
        {-1, "Bilinmeyen hata.  (-1)"},
        // The codes Romburn ends with beyond the original list.
        {1, "Ekran bulunamadı. Romburn pencereli başlatılamadı.  (01)"},
        {49, "Kayıt 3 kontrol hatası. Yüksek hızlı protokol bilgisi uyuşmuyor.  (49)"},
        {53, "Blok protokolü bilgisi uyuşmuyor.  (53)"},
        {54, "Blok protokolü bilgisi uyuşmuyor.  (54)"},
        {55, "Blok protokolü bilgisi uyuşmuyor.  (55)"},
        {255, "Başka bir Romburn çalışıyor. Lütfen onu kapatıp tekrar deneyin.  (255)"}, // -1 as Linux hands it over
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(GetExitCodeText(code), text) << code;
}

// Runs RunFirmwareUpload against a real child process in a temporary folder. The fake host
// collects the message boxes, and the script leaves files behind that show how it was started.
class UploadRunTest : public ::testing::Test {
protected:
    UploadRunTest()
    {
        // The script runs in real time, so waiting for it has to take real time too. If sleeps
        // returned at once, a bounded wait could run out before the script ended.
        host.onSleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
        Log().SetPath(dir / "KALVANE.LOG");
        settings.FNFirmware = dir.Write("fw/main.mot", "S0");
        settings.ComPort = 3;
        settings.BaudRate = 4;
    }
    // The log object outlives the test, so its path is put back. This body runs before the members
    // are destroyed, so the log has left the folder before dir goes.
    ~UploadRunTest() override { Log().SetPath("KALVANE.LOG"); }

    // A stand-in Romburn in `folder`: records where it ran and with what, then runs `tail`.
    void Program(const std::string& folder, const std::string& tail)
    {
        // The script copies its first argument to "ini" because Upload.ini is gone once the upload
        // returns. Its text names only files directly under dir, so shell characters in `folder`
        // don't get into the script and can't be expanded by it.
        settings.FNRomburn =
            dir.Write(folder + "/Romburn",
                      "#!/bin/sh\npwd > \"" + dir / "cwd" + "\"\n" + "printf '%s\\n' \"$#\" \"$@\" > \"" + dir / "args"
                          + "\"\ncat \"$1\" > \"" + dir / "ini" + "\"\n" + tail + "\n");
        ::chmod(settings.FNRomburn.c_str(), 0755);
    }
    // With no box shown this gives an empty text, so a comparison fails cleanly where back() on an
    // empty list would be undefined.
    std::string LastBox() const { return host.boxes.empty() ? "" : host.boxes.back().text; }

    // Must stand before scope, which is built from it; destruction in reverse order then ends
    // scope while host still exists.
    qv::FakeHost host;
    qv::ScopedHost scope{host};
    TempDir dir;
    KalvaneSettings settings;
    TOrvexPrinter printer;
};

TEST_F(UploadRunTest, SuccessRunsTheProgramInItsFolderWithOneArgument)
{
    // Blanks and shell characters in the folder reach the program as they are.
    const std::string folder = "tools/rom burn $(touch injected)";
    Program(folder, "exit 0");
    std::vector<bool> running;
    EXPECT_TRUE(RunFirmwareUpload(settings, printer, [&](bool r) { running.push_back(r); }));
    const std::string abs = dir / folder;
    EXPECT_EQ(ReadAll(dir / "cwd"), abs + "\n");
    // The first line is the argument count. Split at its blanks, the path would arrive as at least
    // 4 arguments instead of 1.
    EXPECT_EQ(ReadAll(dir / "args"), "1\n" + abs + "/Upload.ini\n");
    EXPECT_EQ(ReadAll(dir / "ini"), UploadIniText(settings));
    EXPECT_FALSE(fs::exists(abs + "/Upload.ini"));
    // A shell that expanded the folder name while standing in this folder would have left the file
    // here.
    EXPECT_FALSE(fs::exists(fs::path(abs) / "injected"));
    EXPECT_EQ(running, (std::vector<bool>{true, false}));
    EXPECT_EQ(LastBox(), "Firmware başarıyla yüklendi!");
    EXPECT_EQ(host.boxes.back().kind, qv::BoxKind::Information);
    // The searched texts begin with a blank and end with CRLF: the end of each line is fixed,
    // while whatever stands before the blank is left open.
    const std::string log = ReadAll(dir / "KALVANE.LOG");
    EXPECT_NE(log.find(" Firmware Yükleme\r\n"), std::string::npos);
    EXPECT_NE(log.find(" Firmware: " + settings.FNFirmware + "\r\n"), std::string::npos);
    EXPECT_NE(log.find(" Başarılı.\r\n"), std::string::npos);
    EXPECT_GT(host.pumps, 0); // the window kept pumping
}

TEST_F(UploadRunTest, FailureCodesGiveTheirTextAndLogCode)
{
    // The log code is 2000 plus the code in the text, so 13 becomes 2013. `$$` is the script's own
    // process, so the last two rows end by signal and have no exit code; they count as 128 plus
    // the signal number: 11 gives 139, 9 gives 137.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"exit 13", "Dosya formatı hatalı.  (13)", "(2013)"},
        {"exit 53", "Blok protokolü bilgisi uyuşmuyor.  (53)", "(2053)"},
        {"exit 255", "Başka bir Romburn çalışıyor. Lütfen onu kapatıp tekrar deneyin.  (255)", "(2255)"},
        {"kill -SEGV $$", "Bilinmeyen hata.  (139)", "(2139)"}, // a crash is a failure
        {"kill -KILL $$", "Bilinmeyen hata.  (137)", "(2137)"},
    };
    for (const auto& [tail, text, code] : cases) {
        // Without this, a run that showed no box could pass on the box of the row before.
        host.boxes.clear();
        Program("rb", tail);
        EXPECT_FALSE(RunFirmwareUpload(settings, printer)) << tail;
        EXPECT_EQ(LastBox(), std::string("Firmware yüklemesi başarısız!\n\n") + text) << tail;
        EXPECT_EQ(host.boxes.back().kind, qv::BoxKind::Error);
        // Lines of earlier rows may still be in the log. That does no harm, as each row looks for
        // a different code.
        const std::string log = ReadAll(dir / "KALVANE.LOG");
        EXPECT_NE(log.find(std::string(" Başarısız! ") + code + "\r\n"), std::string::npos) << tail;
        EXPECT_FALSE(fs::exists(dir / "rb/Upload.ini"));
    }
}

TEST_F(UploadRunTest, ProgramThatCannotStartIsLoggedWithCode1)
{
    // Written directly because Program() would make the file executable. A failed start is logged
    // as plain 1, outside the 2000 range used for exit codes.
    settings.FNRomburn = dir.Write("rb/Romburn", "not a program"); // no execute permission
    EXPECT_FALSE(RunFirmwareUpload(settings, printer));
    EXPECT_EQ(LastBox(), "Romburn uygulaması çalıştırılamadı!");
    EXPECT_NE(ReadAll(dir / "KALVANE.LOG").find(" Başarısız! (1)\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "rb/Upload.ini"));
}

// Upload.ini is Kalvane's to write, but something else in its place is not
// Kalvane's to take over (nor to wait on): the upload stops and says why.
TEST_F(UploadRunTest, SomethingElseInUploadInisPlaceIsRefused)
{
    // A program that would succeed, so only the object in Upload.ini's place can make the upload
    // fail.
    Program("rb", "exit 0");
    const std::string ini = dir / "rb/Upload.ini";
    const std::pair<const char*, const char*> rows[] = {{"fifo", "normal bir dosya değil"}, {"folder", "bir klasör"}};
    for (const auto& [kind, reason] : rows) {
        SCOPED_TRACE(kind);
        // On the first pass there is nothing to remove, which is no error; on the second it clears
        // the FIFO so that the folder can take its name.
        fs::remove(ini);
        if (std::string(kind) == "fifo")
            ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
        else
            fs::create_directory(ini);
        // Opening a FIFO for writing normally blocks until a reader comes, so an upload that
        // opened it without looking first would hang here.
        EXPECT_FALSE(RunFirmwareUpload(settings, printer));
        EXPECT_EQ(LastBox(), "Upload.ini yazılamadı!\n\n" + ini + " (" + reason + ")");
        EXPECT_EQ(host.boxes.back().kind, qv::BoxKind::Error);
        EXPECT_NE(ReadAll(dir / "KALVANE.LOG").find(" Başarısız! (1)\r\n"), std::string::npos);
        // The object must survive: the clean-up that removes Upload.ini after a normal run must
        // not touch it.
        EXPECT_TRUE(std::string(kind) == "fifo" ? fs::is_fifo(ini) : fs::is_directory(ini));
    }
    EXPECT_FALSE(fs::exists(dir / "args")); // never started
}

// A firmware path that Upload.ini (read back by Romburn's reader) or Kalvane's
// own settings file would give back as another path is refused before
// anything is written; every path they carry unchanged is taken.
TEST(FirmwarePathTest, RefusedExactlyWhenTheSettingsFilesWouldChangeIt)
{
    TempDir dir;
    // The 10 is the 4 bytes of "/fw/" plus the 6 of "/a.mot", which makes 2047 in all. The
    // assertion below ties this to the reader's limit, so if the limit changes the test stops
    // instead of missing the boundary.
    const std::string deep = "/fw/" + std::string(2047 - 10, 'd') + "/a.mot";
    ASSERT_EQ(deep.size(), qv::ProfileFile::kMaxValue);
    const struct {
        std::string path;
        bool carried;
    } cases[] = {
        {"/fw/main.mot", true},
        {"/fw/ana program.mot", true},
        {"/fw/çizelge ş.mot", true},
        {"/fw/x\\y.mot", false}, // Romburn reads it as the folder x
        {"/fw/\"q.mot", true},
        {"/fw/a=b;c[d].mot", true},
        {deep, true},
        {deep + "x", false},
        {"/fw/fw.mot ", false},
        {"/fw/fw.mot\t", false},
        {" /fw/fw.mot", false},
        {"/fw/a\nFile1=/etc/x.mot", false},
        {"/fw/a\r.mot", false},
        {"/fw/\xff.mot", false},
        {"/fw/\x8f\x91.mot", false}, // cp932 bytes: the file would be read in that code page
    };
    for (const auto& c : cases) {
        // Long paths are traced by their last 20 characters, since the two longest differ only in
        // the final "x".
        SCOPED_TRACE(c.path.size() > 60 ? c.path.substr(c.path.size() - 20) : c.path);
        EXPECT_EQ(PathNotCarried(c.path).empty(), c.carried) << PathNotCarried(c.path);
        EXPECT_EQ(FirmwarePathRefusal(c.path).empty(), c.carried);
        KalvaneSettings s;
        s.FNFirmware = c.path;
        qv::ProfileFile upload(dir.Write("Upload.ini", UploadIniText(s)));
        ASSERT_TRUE(upload.Load());
        SaveRegistrySettings(s, dir / "Kalvane.ini");
        KalvaneSettings back;
        LoadRegistrySettings(back, dir / "Kalvane.ini");
        // What the check says is what the readers do; Romburn ends a folder at a backslash in a listed name.
        std::string listed = upload.ReadString("File", "File0", "");
        std::replace(listed.begin(), listed.end(), '\\', '/');
        // Works in both directions: a refused path must really come back changed from at least one
        // of the two files, so a check that refuses too much fails as well.
        EXPECT_EQ(listed == c.path && back.FNFirmware == c.path, c.carried);
    }
}

TEST_F(UploadRunTest, AFirmwarePathTheSettingsFilesCannotCarryIsRefusedNamingItAndWhy)
{
    Program("rb", "exit 0");
    // Line ends, tabs and invalid bytes are named as escapes, but a backslash is not doubled. A
    // long path keeps its first and last 100 bytes: 4 + 96 and 94 + 6 around the dots, for a
    // length of 4 + 2048 + 6 = 2058.
    const struct {
        std::string path;
        std::string said; // the path as named, and why
    } cases[] = {
        {"/fw/a\nFile1=/etc/x.mot",
         "\"/fw/a\\nFile1=/etc/x.mot\"\n\nYol satır sonu içeriyor; ayar dosyasında satırı böler."},
        {"/fw/a\r.mot", "\"/fw/a\\r.mot\"\n\nYol satır sonu içeriyor; ayar dosyasında satırı böler."},
        {"/fw/fw.mot ",
         "\"/fw/fw.mot \"\n\nYolun başında ya da sonunda boşluk veya sekme var; ayar dosyası okurken bunları siler."},
        {"/fw/fw.mot\t",
         "\"/fw/fw.mot\\t\"\n\nYolun başında ya da sonunda boşluk veya sekme var; ayar dosyası okurken bunları siler."},
        {"/fw/" + std::string(2048, 'd') + "/a.mot",
         "\"/fw/" + std::string(96, 'd') + "..." + std::string(94, 'd')
             + "/a.mot\"\n\nYol 2058 bayt; ayar dosyası en çok 2047 baytını okur."},
        {"/fw/\xff.mot",
         "\"/fw/\\xff.mot\"\n\nYol geçerli bir UTF-8 metni değil; ayar dosyası onu başka bir yol olarak okur."},
        {"/fw/x\\y.mot",
         "\"/fw/x\\y.mot\"\n\nYolda ters eğik çizgi (\\) var; Romburn ayar dosyasındaki dosya adlarında onu klasör "
         "ayracı olarak okur."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        settings.FNFirmware = c.path;
        EXPECT_FALSE(RunFirmwareUpload(settings, printer));
        // The boxes aren't cleared between rows; every row expects a different text, so an older
        // box can't satisfy it.
        EXPECT_EQ(LastBox(),
                  "Firmware dosyasının yolu ayarlara olduğu gibi yazılamıyor!\n\n" + c.said
                      + "\n\nLütfen dosyayı yeniden adlandırın ya da taşıyın.");
        EXPECT_EQ(host.boxes.back().kind, qv::BoxKind::Error);
    }
    EXPECT_FALSE(fs::exists(dir / "args")); // never started
    // All rows share this folder, so one look after the loop shows that none of them left an
    // Upload.ini.
    EXPECT_FALSE(fs::exists(dir / "rb/Upload.ini"));
}

} // namespace
} // namespace kv
