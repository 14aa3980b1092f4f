// Romburn's own files beside it (settings, history) on a disk that fills up,
// made unreadable during a write, or replaced by a FIFO: the program, run as a
// child process against the simulated printer, never cuts them, never waits on
// them, says each failure with its file and reason, and still ends with the
// exit code its write earned.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "flashtool/tests/romburn_write_fixture.h"
#include "platform/small_disk.h"

namespace qv {
namespace {

using testing_support::Child;
using testing_support::Firmware;
using testing_support::ReadAll;
using testing_support::RomburnWrite;
using testing_support::SmallDisk;
using testing_support::WithoutPlatform;
namespace fs = std::filesystem;

class RomburnOwnFiles : public RomburnWrite {
protected:
    // The program through a link in `folder`, so its own files are that
    // folder's; standard error goes to the test's folder.
    bool StartIn(Child& child, const std::string& folder, const std::vector<std::string>& args)
    {
        const std::string link = folder + "/Romburn";
        std::error_code ec;
        if (!fs::is_symlink(link, ec))
            fs::create_symlink(ROMBURN_PATH, link);
        return child.Start(link, args, dir_.Path(), Env(), dir_ / "run.log");
    }
    // Standard error holds this line.
    bool HasLine(const std::string& line) const
    {
        const auto lines = Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

bool IsFifo(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// A one-shot write (AutoWrite=2) from the program's own settings file, whose
// reset cannot be saved: the file was made unreadable while the write ran, or
// the disk is full. The file keeps every byte (no stub of the one key), the
// run says that the next start will write again, and the write's success
// stays its exit code. On the full disk the history file keeps its bytes too:
// a row that does not fit is not left cut.
TEST_F(RomburnOwnFiles, AOneShotWriteWhoseResetFailsKeepsTheFilesAndSaysSo)
{
    auto fw = Firmware('M', "2.00");
    fw.verId = 255; // no version to compare afterwards: the run does not wait out the restart
    const std::string file = WriteFirmware("main.mot", fw);
    const std::string settings = "; bench 3, the left printer\r\n[Application]\r\nAutoWrite=2\r\nWindowState=1\r\n"
                                 "UserLevel=1\r\n[Communication]\r\nIF=0\r\nCOMPort=0\r\nBaudRate=6\r\n[File]\r\n"
                                 "Sheet=1\r\nFile0="
        + file + "\r\n[Custom]\r\nOperator=ayse\r\n";
    // 8150 bytes of history: the next row's first 42 bytes would still fit.
    const std::string row = "1,QV-T100,S0000001,old.mot,COM1,2024/05/06 07:08,05/06/2024 07:08,0,1.00,3,,,,\r\n";
    const std::string history = row + "0," + std::string(8150 - row.size() - 4, 'x') + "\r\n";
    ASSERT_EQ(history.size(), 8150u);
    const std::string notReset = "Romburn: Caution: AutoWrite=2 could not be reset to 0 in the setup file: the next "
                                 "start will write the printer again. ";

    struct Case {
        const char* name;
        bool full; // the program's folder is a full disk; else the file is made unreadable during the write
        std::string said;
    };
    const Case cases[] = {
        {"made unreadable", false, "It could not be read (Permission denied), so it was left as it was."},
        {"full disk", true, "It could not be written (No space left on device) and was left as it was."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<SmallDisk> disk;
        std::string folder = dir_.Path();
        if (c.full) {
            disk = std::make_unique<SmallDisk>(dir_ / "disk");
            if (!disk->Mounted())
                GTEST_SKIP() << "needs a tmpfs mount: " << disk->Failure();
            folder = disk->Path();
        }
        const std::string ini = folder + "/Romburn.ini";
        const std::string csv = folder + "/Romburn.csv";
        std::ofstream(ini, std::ios::binary) << settings;
        if (c.full) {
            std::ofstream(csv, std::ios::binary) << history;
            ASSERT_TRUE(disk->Fill());
        }
        StartPrinter({});

        Child child;
        child.boundByFilePermissions = !c.full;
        ASSERT_TRUE(StartIn(child, folder, {}));
        if (!c.full) {
            // Read at the start; unreadable once the printer is being written.
            ASSERT_TRUE(WaitFor([this] { return Logged(sim::Frame::Identify) > 0; })) << Said();
            ASSERT_EQ(::chmod(ini.c_str(), 0200), 0);
        }
        EXPECT_EQ(child.Wait(std::chrono::seconds(120)), 0) << Said();
        EXPECT_EQ(Flash(), sim::TestFirmwareData(fw));
        ::chmod(ini.c_str(), 0644);
        EXPECT_EQ(ReadAll(ini), settings);
        EXPECT_TRUE(HasLine(notReset + c.said + " [" + ini + "]")) << Said();
        if (c.full) {
            EXPECT_EQ(ReadAll(csv), history);
            EXPECT_TRUE(HasLine("Romburn: The history line was not recorded: No space left on device. [" + csv + "]"))
                << Said();
        }
        EXPECT_EQ(LastLine(), "Romburn: done: Rewriting of all files was successful. (exit code 0)");
        EndRun();
    }
}

// FIFOs where the program keeps its settings and history: an open of one
// would wait for a reader or writer for ever, and a termination request would
// not end the wait. Each is refused at once with a line naming it; the write
// still ends with its own exit code, and a start without arguments is not held.
TEST_F(RomburnOwnFiles, FifosInTheProgramsFolderAreRefusedWithoutWaiting)
{
    const std::string ini = dir_ / "Romburn.ini";
    const std::string csv = dir_ / "Romburn.csv";
    ASSERT_EQ(::mkfifo(ini.c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(csv.c_str(), 0644), 0);
    const std::string settingsLine =
        "Romburn: can't read the settings file " + ini + ": not a regular file. It is not used, and left as it is.";
    StartPrinter({});
    auto fw = Firmware('M', "2.00");
    fw.verId = 255; // no version to compare afterwards: the run does not wait out the restart
    const std::string file = WriteFirmware("main.mot", fw);

    EXPECT_EQ(Run({"-c", "1", "-b", "9600", file}, std::chrono::seconds(60)), 0) << Said();
    EXPECT_EQ(Flash(), sim::TestFirmwareData(fw));
    EXPECT_TRUE(HasLine(settingsLine)) << Said();
    EXPECT_TRUE(HasLine("Romburn: The history line was not recorded: not a regular file. [" + csv + "]")) << Said();
    EXPECT_EQ(LastLine(), "Romburn: done: Rewriting of all files was successful. (exit code 0)");

    // Without arguments the start is attended, which needs a display: it ends at once, and says why.
    Child child;
    ASSERT_TRUE(child.Start(Program(), {}, dir_.Path(), WithoutPlatform(Env()), dir_ / "run.log"));
    EXPECT_EQ(child.Wait(std::chrono::seconds(30)), 1) << Said();
    EXPECT_TRUE(HasLine(settingsLine)) << Said();
    EXPECT_TRUE(IsFifo(ini));
    EXPECT_TRUE(IsFifo(csv));
}

} // namespace
} // namespace qv
