// Two Romburn runs side by side on one printer (several instances may run at
// once): a run holds its printer's link from its first open to its last
// check, also while the printer restarts with the port closed, so a second
// run on that link ends 10 at once and names the link and its holder.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "flashtool/tests/romburn_write_fixture.h"

namespace qv {
namespace {

using testing_support::Child;
using testing_support::Firmware;
using testing_support::RomburnWrite;
using testing_support::TempDir;
namespace fs = std::filesystem;

class RomburnSharedLink : public RomburnWrite {
protected:
    RomburnSharedLink()
    {
        dir_.Write("Romburn.ini", "[Application]\r\nMutex=0\r\n"); // instances side by side
        fwA_ = Firmware('M', "2.00");
        fwA_.size = 0x1000;
        fwB_ = Firmware('M', "3.00");
        fwB_.size = 0x1000;
        fwB_.seed = 99;
        // Shared by every user, as the system's lock folder.
        ::chmod(locks_.Path().c_str(), 01777);
    }

    std::vector<std::string> Env() const override
    {
        std::vector<std::string> env = RomburnWrite::Env();
        env.push_back("QV_LOCK_DIR=" + locks_.Path());
        return env;
    }

    // A printer at 19200 bit/s named COM1 and, when asked, COM2 too.
    void StartSharedPrinter(bool secondName)
    {
        sim::BootOptions o;
        o.line = sim::LineParams{19200, 0};
        StartPrinter(o, "COM1");
        if (secondName)
            fs::create_symlink(printer_->SlavePath(), ports_ / "COM2");
    }
    bool WaitForLogged(sim::Frame frame)
    {
        return WaitFor([&] { return Logged(frame) > 0; });
    }
    // Whether process `pid` has `path` open.
    static bool HoldsOpen(pid_t pid, const std::string& path)
    {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
            if (fs::read_symlink(e.path(), ec) == path)
                return true;
        return false;
    }
    std::vector<std::string> LocksLeft() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(locks_.Path()))
            names.push_back(e.path().filename().string());
        return names;
    }

    TempDir locks_;
    sim::TestFirmware fwA_, fwB_;
};

// How the second run starts: its own options, a settings file, or the
// settings file Kalvane writes for its embedded Romburn; over the same port
// name or another name of the same device.
struct SecondRun {
    const char* name;
    const char* port;
    enum { Options, SettingsFile, KalvaneUpload } start;
};

void PrintTo(const SecondRun& r, std::ostream* os)
{
    *os << r.name;
}

class SecondRunOnTheLink : public RomburnSharedLink, public ::testing::WithParamInterface<SecondRun> {};

// Run A is in its printer's restart wait (its port closed) when run B starts.
TEST_P(SecondRunOnTheLink, EndsAt10WhileTheFirstRunWaitsForItsPrintersRestart)
{
    const SecondRun& second = GetParam();
    const std::string port = second.port;
    StartSharedPrinter(port != "COM1");
    const std::string fileA = WriteFirmware("a.mot", fwA_);
    const std::string fileB = WriteFirmware("b.mot", fwB_);
    std::vector<std::string> argsB;
    const std::string index = std::to_string(std::stoi(port.substr(3)) - 1);
    switch (second.start) {
    case SecondRun::Options: argsB = {"-c", port.substr(3), "-b", "19200", fileB}; break;
    case SecondRun::SettingsFile:
        argsB = {dir_.Write("b.ini",
                            "[Application]\r\nAutoWrite=1\r\n[Communication]\r\nIF=0\r\nCOMPort=" + index
                                + "\r\nBaudRate=8\r\n[File]\r\nFile0=" + fileB + "\r\nSheet=1\r\n")};
        break;
    case SecondRun::KalvaneUpload: argsB = {UploadIni(std::stoi(index), 8, 0, {fileB})}; break;
    }

    Child a;
    ASSERT_TRUE(Start(a, {"-c", "1", "-b", "19200", fileA}, "a.log"));
    const pid_t holder = a.Pid();
    ASSERT_TRUE(WaitForLogged(sim::Frame::WriteModeExit)) << Said("a.log");

    Child b;
    ASSERT_TRUE(Start(b, argsB, "b.log"));
    EXPECT_EQ(b.Wait(std::chrono::seconds(60)), 10) << Said("b.log");
    const std::string said = Said("b.log");
    EXPECT_NE(said.find("[" + port + ": " + (ports_ / port)), std::string::npos) << said;
    EXPECT_NE(said.find("another run (process " + std::to_string(holder) + ") is using it] (result 10, exit code 10)"),
              std::string::npos)
        << said;

    EXPECT_EQ(a.Wait(std::chrono::seconds(120)), 0) << Said("a.log");
    EXPECT_EQ(Flash(), sim::TestFirmwareData(fwA_)) << "B never reached the printer";
    Printer([](sim::BootPrinter& p) { EXPECT_EQ(p.Identity().mainVersion, "2.00"); });
    // Each run's line, in the one history beside the program.
    const std::vector<std::string> history = History();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].substr(0, 2), "0,") << "B's run ended before a file";
    EXPECT_EQ(history[1].substr(0, 24), "1,QV-T100,S0000001,a.mot");
    EXPECT_TRUE(LocksLeft().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Starts, SecondRunOnTheLink,
    ::testing::Values(SecondRun{"options on the same port", "COM1", SecondRun::Options},
                      SecondRun{"a settings file on the same port", "COM1", SecondRun::SettingsFile},
                      SecondRun{"Kalvane's upload settings on the same port", "COM1", SecondRun::KalvaneUpload},
                      SecondRun{"options on another name of the device", "COM2", SecondRun::Options}));

// Who runs on the printer after a run that was killed in its restart wait.
struct NextRun {
    const char* name;
    mode_t killedRunsMask; // the killed run's file mode mask
    bool anotherUser;
};

void PrintTo(const NextRun& r, std::ostream* os)
{
    *os << r.name;
}

class AfterAKilledRun : public RomburnSharedLink, public ::testing::WithParamInterface<NextRun> {
protected:
    // Lets another user's run reach the test's program folder, port map and printer.
    void OpenToAnotherUser()
    {
        for (const std::string& folder : {dir_.Path(), otherRuntime_.Path()})
            ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherUser), 0) << folder;
        ASSERT_EQ(::chmod(ports_.Path().c_str(), 0755), 0);
        ASSERT_EQ(::chown(printer_->SlavePath().c_str(), kOtherUser, kOtherUser), 0);
    }
    std::vector<std::string> OtherUsersEnv() const
    {
        std::vector<std::string> env;
        for (const std::string& e : Env())
            env.push_back(e.rfind("XDG_RUNTIME_DIR=", 0) == 0 ? "XDG_RUNTIME_DIR=" + otherRuntime_.Path() : e);
        return env;
    }

    static constexpr uid_t kOtherUser = 65534;
    TempDir otherRuntime_;
};

// A run killed while it waits for its printer's restart (its port closed,
// its link held) frees the link without any clean-up: the next run writes
// the printer, also another user's when the killed run's umask kept its
// files from others.
TEST_P(AfterAKilledRun, TheNextRunWritesThePrinter)
{
    const NextRun& next = GetParam();
    if (next.anotherUser && ::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    StartSharedPrinter(false);
    const std::string fileA = WriteFirmware("a.mot", fwA_);
    const std::string fileB = WriteFirmware("b.mot", fwB_);
    Child a;
    a.fileModeMask = next.killedRunsMask;
    ASSERT_TRUE(Start(a, {"-c", "1", "-b", "19200", fileA}, "a.log"));
    ASSERT_TRUE(WaitForLogged(sim::Frame::WriteModeExit)) << Said("a.log");
    ASSERT_TRUE(WaitFor([&] { return !HoldsOpen(a.Pid(), printer_->SlavePath()); })) << "A closed its port";
    EXPECT_EQ(LocksLeft().size(), 1u);
    a.Signal(SIGKILL);
    EXPECT_EQ(a.Wait(), 1000 + SIGKILL);

    Child b;
    if (next.anotherUser) {
        OpenToAnotherUser();
        b.user = kOtherUser;
    }
    ASSERT_TRUE(b.Start(Program(), {"-c", "1", "-b", "19200", fileB}, dir_.Path(),
                        next.anotherUser ? OtherUsersEnv() : Env(), dir_ / "b.log"));
    EXPECT_EQ(b.Wait(std::chrono::seconds(120)), 0) << Said("b.log");
    EXPECT_EQ(Flash(), sim::TestFirmwareData(fwB_));
    if (!next.anotherUser) {
        EXPECT_TRUE(LocksLeft().empty()) << "the run that ended took the killed run's lock file with it";
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, AfterAKilledRun,
                         ::testing::Values(NextRun{"the same user's", 022, false},
                                           NextRun{"another user's, after a run under umask 077", 077, true}));

} // namespace
} // namespace qv
