// Kalvane's own files on a disk that fails or holds odd files: the settings
// file is never cut to our six values, the log and the dump never keep half a
// line, nothing waits on a FIFO, and every failure names the file and why.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "fiscal/app/kalvane_settings.h"
#include "fiscal/app/program_log.h"
#include "fiscal/core/traffic_dump.h"
#include "fiscal/tests/disk_faults.h"
#include "platform/own_file.h"
#include "platform/temp_dir.h"

namespace kv {
namespace {

using qv::testing_support::AsAnotherUser;
using qv::testing_support::ReadAll;
using qv::testing_support::SmallDisk;
using qv::testing_support::TempDir;
namespace fs = std::filesystem;

// An open that waits on a FIFO would hang the test; the alarm ends it as a failure instead.
class OwnFilesTest : public ::testing::Test {
protected:
    void SetUp() override { ::alarm(60); }
    void TearDown() override { ::alarm(0); }

    TempDir dir;
};

// A settings file with more in it than the six values Kalvane writes.
std::string RichSettings()
{
    std::string text = "; set up by the factory\r\n[Kalvane]\r\nFNFirmware=/fw/main.mot\r\nComPort=3\r\n"
                       "[Station]\r\nLine=4\r\n";
    while (text.size() < 4096)
        text += "; " + std::string(60, 'x') + "\r\n";
    return text;
}

KalvaneSettings NewValues()
{
    KalvaneSettings s;
    s.FNFirmware = "/fw/new.mot";
    s.ComPort = 7;
    return s;
}

TEST_F(OwnFilesTest, ASettingsSaveThatCannotReadTheFileBackLeavesItAsItWas)
{
    const struct {
        const char* name;
        int error;
    } rows[] = {{"a FIFO in its place", qv::kNotRegularFile}, {"a file we may write but not read", EACCES}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir top;
        const std::string path = top / "cfg/ZAVO/Kalvane.ini";
        fs::create_directories(fs::path(path).parent_path());
        const bool fifo = row.error == qv::kNotRegularFile;
        if (fifo)
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        else
            ASSERT_TRUE(
                qv::testing_support::MakeWriteOnly(top.Path(), top.Write("cfg/ZAVO/Kalvane.ini", RichSettings())));

        SettingsSave save;
        KalvaneSettings loaded;
        int loadError = 0;
        {
            std::optional<AsAnotherUser> user;
            if (!fifo)
                user.emplace();
            save = SaveRegistrySettings(NewValues(), path);
            loadError = LoadRegistrySettings(loaded, path);
        }
        EXPECT_EQ(save.error, row.error);
        EXPECT_TRUE(save.whileReading);
        EXPECT_EQ(loadError, row.error); // a start says it too (and keeps the defaults)
        EXPECT_EQ(loaded.ComPort, 1);
        if (fifo)
            EXPECT_TRUE(fs::is_fifo(path));
        else
            EXPECT_EQ(ReadAll(path), RichSettings());
    }
}

TEST_F(OwnFilesTest, ASettingsSaveOnAFullDiskSaysWhyAndKeepsTheOldFile)
{
    SmallDisk disk(dir / "cfg");
    if (!disk.Mounted())
        GTEST_SKIP() << "needs root to mount a small file system";
    const std::string path = dir.Write("cfg/ZAVO/Kalvane.ini", RichSettings());
    disk.Fill();
    const SettingsSave save = SaveRegistrySettings(NewValues(), path);
    EXPECT_EQ(save.error, ENOSPC);
    EXPECT_FALSE(save.whileReading);
    EXPECT_EQ(ReadAll(path), RichSettings());
    std::size_t files = 0; // no temporary file left beside it
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(fs::path(path).parent_path()))
        ++files;
    EXPECT_EQ(files, 1u);
}

// The program log and the traffic dump: a line goes in whole or not at all,
// and the first failure of a run is reported once with the file and why.
struct Appender {
    const char* name;
    std::function<void(const std::string& path)> setUp;
    std::function<void()> append;
    const char* report; // the report's text before the file's name
};

class AppenderTest : public OwnFilesTest {
protected:
    AppenderTest()
    {
        appenders = {
            {"KALVANE.LOG",
             [this](const std::string& path) {
                 log.SetPath(path);
                 log.OnFailure = [this](const std::string& t) { reports.push_back(t); };
             },
             [this] { log.WriteLog(std::string(300, 'L'), 7); }, "Kayıt dosyasına yazılamadı: "},
            {"PRN_DUMP.TXT",
             [this](const std::string& path) {
                 dump.SetPath(path);
                 dump.OnFailure = [this](const std::string& t) { reports.push_back(t); };
             },
             [this] {
                 const std::string frame(300, 'D');
                 dump.Write(reinterpret_cast<const std::uint8_t*>(frame.data()), static_cast<int>(frame.size()), 'W');
             },
             "İletişim kayıt dosyasına yazılamadı: "},
        };
    }

    ProgramLog log;
    TrafficDump dump;
    std::vector<Appender> appenders;
    std::vector<std::string> reports;
};

TEST_F(AppenderTest, AFifoInTheFilesPlaceIsRefusedAtOnceAndReportedOnce)
{
    for (const Appender& a : appenders) {
        SCOPED_TRACE(a.name);
        reports.clear();
        const std::string path = dir / a.name;
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        a.setUp(path);
        a.append();
        a.append();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], a.report + path + " (normal bir dosya değil)");
        EXPECT_TRUE(fs::is_fifo(path));
    }
}

TEST_F(AppenderTest, OnAFullDiskALineGoesInWholeOrNotAtAll)
{
    for (const Appender& a : appenders) {
        SCOPED_TRACE(a.name);
        SmallDisk disk(dir / a.name);
        if (!disk.Mounted())
            GTEST_SKIP() << "needs root to mount a small file system";
        reports.clear();
        // What is there ends short of a page, so the next line only partly fits.
        const std::string before(4000, 'x');
        const std::string path = dir.Write(a.name + std::string("/") + a.name, before);
        disk.Fill();
        a.setUp(path);
        a.append();
        EXPECT_TRUE(ReadAll(path) == before) << fs::file_size(path) << " bytes";
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], a.report + path + " (diskte yer kalmadı)");
    }
}

} // namespace
} // namespace kv
