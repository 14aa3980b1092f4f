// The Kalvane program as a process: start-up writes the embedded files into
// a private work folder, a termination signal closes it as its close box
// does, and shut-down removes the folder and logs its last line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "flashtool/tests/process_runner.h"
#include "platform/temp_dir.h"

namespace kv {
namespace {

using qv::testing_support::Child;
using qv::testing_support::ReadAll;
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

// A termination request (a service manager's SIGTERM, the SIGHUP of a
// terminal or session that closes) ends the program as its close box does.
TEST(KalvaneProcessTest, StartsWithItsEmbeddedFilesAndEndsCleanOnSigtermAndSighup)
{
    for (const int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGHUP");
        TempDir dir;
        fs::create_directories(dir / "tmp");
        fs::create_directories(dir / "run");
        Child child;
        ASSERT_TRUE(child.Start(KALVANE_PATH, {"zorak"}, dir.Path(),
                                {"QT_QPA_PLATFORM=offscreen", "TMPDIR=" + dir / "tmp", "XDG_CONFIG_HOME=" + dir / "cfg",
                                 "XDG_RUNTIME_DIR=" + dir / "run", "HOME=" + dir.Path(), "PATH=/usr/bin:/bin"},
                                dir / "stderr.txt"));
        std::string work;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            work = WorkFolderIn(dir / "tmp");
            if (!work.empty() && fs::exists(work + "/TestLogo.tlg"))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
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
        const std::string log = ReadAll(dir / "KALVANE.LOG");
        EXPECT_NE(log.find(" Orvex QV-R30F / QV-K4500II  Mali Yazıcı Fabrika Ayar Uygulaması v"), std::string::npos);
        const std::string last = " Uygulama sonlandı.\r\n";
        ASSERT_GE(log.size(), last.size());
        EXPECT_EQ(log.substr(log.size() - last.size()), last);
    }
}

} // namespace
} // namespace kv
