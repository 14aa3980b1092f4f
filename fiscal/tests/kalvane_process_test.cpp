// The Kalvane program as a process: start-up writes the embedded files into
// a private work folder, a termination signal closes it as its close box
// does, and shut-down removes the folder and logs its last line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "fiscal/tests/disk_faults.h"
#include "flashtool/tests/process_runner.h"
#include "platform/temp_dir.h"

namespace kv {
namespace {

using qv::testing_support::Child;
using qv::testing_support::ReadAll;
using qv::testing_support::SmallDisk;
using qv::testing_support::TempDir;
namespace fs = std::filesystem;

std::string WorkFolderIn(const std::string& temp)
{
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(temp, ec))
        if (e.path().filename().string().rfind("KALVANE-", 0) == 0)
            return e.path().string();
    return {};
}

// A folder of its own for each start: the temporary folder, the settings and the log.
std::vector<std::string> Env(const TempDir& dir, const std::vector<std::string>& more = {"QT_QPA_PLATFORM=offscreen"})
{
    fs::create_directories(dir / "tmp");
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
    std::vector<std::string> env{"TMPDIR=" + dir / "tmp", "XDG_CONFIG_HOME=" + dir / "cfg",
                                 "XDG_RUNTIME_DIR=" + dir / "run", "HOME=" + dir.Path(), "PATH=/usr/bin:/bin"};
    env.insert(env.end(), more.begin(), more.end());
    return env;
}

// The log's last line is shut-down's.
void ExpectLogEnded(const TempDir& dir)
{
    const std::string log = ReadAll(dir / "KALVANE.LOG");
    const std::string last = " Uygulama sonlandı.\r\n";
    ASSERT_GE(log.size(), last.size()) << log;
    EXPECT_EQ(log.substr(log.size() - last.size()), last);
}

// Waits until the start has written its last embedded file.
std::string StartedWorkFolder(const TempDir& dir)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string work = WorkFolderIn(dir / "tmp");
        if (!work.empty() && fs::exists(work + "/TestLogo.tlg"))
            return work;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

// A termination request (a service manager's SIGTERM, the SIGHUP of a
// terminal or session that closes) ends the program as its close box does.
TEST(KalvaneProcessTest, StartsWithItsEmbeddedFilesAndEndsCleanOnSigtermAndSighup)
{
    for (const int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGHUP");
        TempDir dir;
        Child child;
        ASSERT_TRUE(child.Start(KALVANE_PATH, {"zorak"}, dir.Path(), Env(dir), dir / "stderr.txt"));
        const std::string work = StartedWorkFolder(dir);
        ASSERT_FALSE(work.empty());
        struct stat st {};
        ASSERT_EQ(::stat(work.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        ASSERT_EQ(::stat((work + "/Romburn").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(ReadAll(work + "/Romburn").substr(0, 4),
                  "\x7F"
                  "ELF");
        EXPECT_NE(ReadAll(work + "/InitHelp.html").find("Seri Numarası Ayarlama ve Firmware Yükleme Kılavuzu"),
                  std::string::npos);
        EXPECT_EQ(fs::file_size(work + "/TestLogo.tlg"), 3084u);

        child.Signal(sig);
        EXPECT_EQ(child.Wait(std::chrono::seconds(60)), 0) << ReadAll(dir / "stderr.txt");
        EXPECT_FALSE(fs::exists(work));
        EXPECT_NE(
            ReadAll(dir / "KALVANE.LOG").find(" Orvex QV-R30F / QV-K4500II  Mali Yazıcı Fabrika Ayar Uygulaması v"),
            std::string::npos);
        ExpectLogEnded(dir);
    }
}

// A termination request at any point of the start ends it as a close does:
// the work folder goes with what was written into it, and a log already
// begun gets its last line. The signal comes while the start is paused at a
// known point, so no race decides where it lands.
TEST(KalvaneProcessTest, ASignalAtAnyPointOfTheStartLeavesNoWorkFolder)
{
    // "start": before the toolkit, nothing made yet; "folder": the folder made, Romburn not yet written;
    // "romburn": Romburn written, no window yet; "windows": the main window built, not yet shown.
    const struct {
        const char* stage;
        int sig;
    } cases[] = {{"start", SIGTERM},  {"folder", SIGTERM}, {"folder", SIGHUP},
                 {"romburn", SIGHUP}, {"windows", SIGINT}, {"windows", SIGTERM}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stage) + " " + ::strsignal(c.sig));
        TempDir dir;
        Child child;
        std::vector<std::string> env = Env(dir);
        env.push_back(std::string("KALVANE_PAUSE_AT=") + c.stage);
        ASSERT_TRUE(child.Start(KALVANE_PAUSED_PATH, {}, dir.Path(), env, dir / "stderr.txt"));
        ASSERT_TRUE(child.WaitStopped()) << ReadAll(dir / "stderr.txt");
        const std::string work = WorkFolderIn(dir / "tmp");
        const std::string stage = c.stage;
        EXPECT_EQ(work.empty(), stage == "start");
        EXPECT_EQ(fs::exists(work + "/Romburn"), stage == "romburn" || stage == "windows");

        child.Signal(c.sig);
        child.Signal(SIGCONT);
        EXPECT_EQ(child.Wait(std::chrono::seconds(60)), 0) << ReadAll(dir / "stderr.txt");
        EXPECT_TRUE(fs::is_empty(dir / "tmp"));
        if (stage == "start")
            EXPECT_FALSE(fs::exists(dir / "KALVANE.LOG")); // it ended before it began
        else
            ExpectLogEnded(dir);
        EXPECT_EQ(ReadAll(dir / "stderr.txt"), "paused at " + stage + "\n");
    }
}

// No platform chosen and no display that answers: Kalvane cannot show its
// windows, so it ends at once and says why, having made nothing.
TEST(KalvaneProcessTest, WithoutADisplayItEndsAtOnceAndSaysWhy)
{
    const std::vector<std::string> displays[] = {{}, {"DISPLAY=:65431", "WAYLAND_DISPLAY=wayland-65431"}};
    for (const auto& display : displays) {
        SCOPED_TRACE(display.empty() ? "no display named" : "a display that does not answer");
        TempDir dir;
        Child child;
        ASSERT_TRUE(child.Start(KALVANE_PATH, {}, dir.Path(), Env(dir, display), dir / "stderr.txt"));
        EXPECT_EQ(child.Wait(std::chrono::seconds(10)), 1);
        EXPECT_EQ(ReadAll(dir / "stderr.txt"),
                  "Kalvane: ekran yok: Kalvane pencereleriyle çalışır ve bir ekran ister "
                  "(DISPLAY ya da WAYLAND_DISPLAY).\n");
        EXPECT_TRUE(fs::is_empty(dir / "tmp"));
        EXPECT_FALSE(fs::exists(dir / "KALVANE.LOG"));
    }
}

// Odd things where Kalvane keeps its own files: nothing blocks the start (a
// FIFO is never waited on), nothing is taken over, and each is said with its
// name and why. Where no window can be seen, a box would wait for an answer
// nobody can give: its text goes to standard error once, and the start goes on.
TEST(KalvaneProcessTest, OddFilesInItsPlacesAreSaidAndTheStartGoesOn)
{
    const struct {
        const char* name;
        const char* file; // below the start folder
        bool fifo;        // else a folder
        const char* platform;
        const char* said; // on standard error; {dir}: the test's folder
    } rows[] = {
        {"the log's name taken by a folder", "KALVANE.LOG", false, "offscreen",
         "Kalvane: Kayıt dosyasına yazılamadı: KALVANE.LOG (bir klasör)\n"},
        {"the log's name taken by a folder", "KALVANE.LOG", false, "minimal",
         "Kalvane: Kayıt dosyasına yazılamadı: KALVANE.LOG (bir klasör)\n"},
        {"a FIFO as the log", "KALVANE.LOG", true, "offscreen",
         "Kalvane: Kayıt dosyasına yazılamadı: KALVANE.LOG (normal bir dosya değil)\n"},
        {"a FIFO as the settings file", "cfg/ZAVO/Kalvane.ini", true, "offscreen",
         "Kalvane: Ayar dosyası okunamadı, varsayılan ayarlar kullanılıyor: {dir}/cfg/ZAVO/Kalvane.ini "
         "(normal bir dosya değil)\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " on " + row.platform);
        TempDir dir;
        const std::string odd = dir / row.file;
        fs::create_directories(row.fifo ? fs::path(odd).parent_path() : fs::path(odd));
        if (row.fifo) {
            ASSERT_EQ(::mkfifo(odd.c_str(), 0600), 0);
        }
        Child child;
        ASSERT_TRUE(child.Start(KALVANE_PATH, {}, dir.Path(),
                                Env(dir, {std::string("QT_QPA_PLATFORM=") + row.platform}), dir / "stderr.txt"));
        const std::string work = StartedWorkFolder(dir);
        ASSERT_FALSE(work.empty()) << ReadAll(dir / "stderr.txt");
        child.Signal(SIGTERM);
        EXPECT_EQ(child.Wait(std::chrono::seconds(60)), 0);
        std::string said = row.said;
        if (const auto at = said.find("{dir}"); at != std::string::npos)
            said.replace(at, 5, dir.Path());
        EXPECT_EQ(ReadAll(dir / "stderr.txt"), said);
        EXPECT_TRUE(row.fifo ? fs::is_fifo(odd) : fs::is_directory(odd)) << "taken over";
        EXPECT_FALSE(fs::exists(work));
    }
}

// A full temporary folder: the start says which of its files it could not
// write and why, on standard error and in the log, and goes on.
TEST(KalvaneProcessTest, AFullTemporaryFolderIsSaidAtStart)
{
    TempDir dir;
    SmallDisk disk(dir / "tmp");
    if (!disk.Mounted())
        GTEST_SKIP() << "needs root to mount a small file system";
    disk.Fill();
    Child child;
    std::vector<std::string> env = Env(dir);
    env.push_back("KALVANE_PAUSE_AT=windows");
    ASSERT_TRUE(child.Start(KALVANE_PAUSED_PATH, {}, dir.Path(), env, dir / "stderr.txt"));
    ASSERT_TRUE(child.WaitStopped()) << ReadAll(dir / "stderr.txt");
    const std::string work = WorkFolderIn(dir / "tmp") + "/";
    const std::string said[] = {
        "Gömülü Romburn yazılamadı: " + work + "Romburn (diskte yer kalmadı)",
        "Yardım sayfası yazılamadı: " + work + "InitHelp.html (diskte yer kalmadı)",
        "Test logosu yazılamadı: " + work + "TestLogo.tlg (diskte yer kalmadı)",
    };
    EXPECT_EQ(ReadAll(dir / "stderr.txt"),
              "Kalvane: " + said[0] + "\nKalvane: " + said[1] + "\nKalvane: " + said[2] + "\npaused at windows\n");
    const std::string log = ReadAll(dir / "KALVANE.LOG");
    for (const std::string& line : said)
        EXPECT_NE(log.find(" " + line + "\r\n"), std::string::npos) << line;

    child.Signal(SIGTERM);
    child.Signal(SIGCONT);
    EXPECT_EQ(child.Wait(std::chrono::seconds(60)), 0);
    EXPECT_FALSE(fs::exists(work));
    ExpectLogEnded(dir);
}

} // namespace
} // namespace kv
