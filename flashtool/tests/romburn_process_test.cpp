// The Romburn program as a process: single instance, unattended ends and their
// exit codes. Each test runs a link to the program in a folder of its own, so
// the settings file next to it and the instance lock are the test's.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "flashtool/tests/romburn_folder.h"

namespace qv {
namespace {

using testing_support::Child;
using testing_support::ReadAll;
using testing_support::RomburnFolder;
namespace fs = std::filesystem;

class RomburnProcess : public RomburnFolder {
protected:
    std::string OwnSettings() const { return dir_ / "Romburn.ini"; }

    int Run(const std::vector<std::string>& args, const std::string& log = "run.log")
    {
        Child child;
        if (!Start(child, args, log))
            return -2;
        return child.Wait();
    }

    // The first instance holds its lock and listens once the socket exists.
    bool WaitForListener(std::chrono::seconds limit = std::chrono::seconds(30)) const
    {
        return WaitFor([this] { return fs::exists(runtime_ / "RomburnMutex.sock"); }, limit);
    }
};

TEST_F(RomburnProcess, SecondInstanceExits255AndTheFirstIsRaised)
{
    dir_.Write("Romburn.ini", "[Application]\r\nWindowState=1\r\n");
    Child first;
    ASSERT_TRUE(Start(first, {}, "first.log"));
    ASSERT_TRUE(WaitForListener());

    // A second instance never reads its command line: even an unattended start ends with -1.
    dir_.Write("fw.mot", "x");
    EXPECT_EQ(Run({"-c", "2", "fw.mot"}, "second.log"), 255);
    const std::string said = ReadAll(dir_ / "second.log");
    EXPECT_NE(said.find("asked to come to the front (raised restored)"), std::string::npos) << said;
    // Once restored, a further request raises it without restoring.
    EXPECT_EQ(Run({}, "third.log"), 255);
    EXPECT_NE(ReadAll(dir_ / "third.log").find("(raised)"), std::string::npos);
    first.Terminate();
}

TEST_F(RomburnProcess, MutexOffLetsInstancesRunSideBySide)
{
    dir_.Write("fw.mot", "x");
    for (const char* mutex : {"0", "1"}) {
        SCOPED_TRACE(std::string("Mutex=") + mutex);
        dir_.Write("Romburn.ini", std::string("[Application]\r\nMutex=") + mutex + "\r\n");
        // Each start waits two seconds before its write, so the two overlap.
        Child a, b;
        ASSERT_TRUE(Start(a, {"-c", "2", "fw.mot"}, "a.log"));
        ASSERT_TRUE(Start(b, {"-c", "2", "fw.mot"}, "b.log"));
        std::vector<int> codes{a.Wait(), b.Wait()};
        std::sort(codes.begin(), codes.end());
        // 12: "x" is no firmware file, so the list is empty; never success.
        if (std::string(mutex) == "0")
            EXPECT_EQ(codes, (std::vector<int>{12, 12}));
        else
            EXPECT_EQ(codes, (std::vector<int>{12, 255}));
    }
}

TEST_F(RomburnProcess, OptionStartWithoutItsFirmwareFileFailsUnattended)
{
    EXPECT_EQ(Run({"-c", "2", "missing.mot"}), 12);
    EXPECT_NE(ReadAll(dir_ / "run.log").find("File not found."), std::string::npos);
    EXPECT_EQ(Run({"-u", "fw.mot"}), 12);
    EXPECT_NE(ReadAll(dir_ / "run.log")
                  .find("Romburn: File not found. No firmware file follows the options: \"fw.mot\" "
                        "was taken as the argument of -u."),
              std::string::npos);
    for (const char* arg : {"--help", "-x"}) {
        EXPECT_EQ(Run({arg}), 12);
        EXPECT_NE(ReadAll(dir_ / "run.log").find(std::string("\"") + arg + "\" was read as options."),
                  std::string::npos)
            << ReadAll(dir_ / "run.log");
    }
    EXPECT_EQ(Run({"-c", "2", std::string(600, 'a')}), 12);
    EXPECT_FALSE(fs::exists(OwnSettings())); // nothing written beside the program
}

TEST_F(RomburnProcess, UnattendedSettingsFileRunOfAnUnloadableFileIsNotSuccess)
{
    const std::string fw = dir_.Write("work/main.mot", "x");
    dir_.Write("Romburn.ini", "[Application]\r\nAutoWrite=2\r\n");
    const std::string upload =
        dir_.Write("work/Upload.ini",
                   "[Application]\r\nLanguage=2\r\nWindowState=1\r\nUserLevel=1\r\nAutoWrite=2\r\n"
                   "ResetMode=1\r\n[Communication]\r\nIF=0\r\nByteSize=4\r\nStopBit=0\r\nCOMPort=0\r\n"
                   "BaudRate=8\r\nParity=0\r\n[File]\r\nFile0="
                       + fw + "\r\nSheet=1\r\n");
    // The list page refuses a file that does not load: the run finds an empty list.
    EXPECT_EQ(Run({upload}), 12);
    // No success: the one-shot AutoWrite stays set, and the own file is untouched.
    EXPECT_EQ(ReadAll(OwnSettings()), "[Application]\r\nAutoWrite=2\r\n");

    // Notification area only: no window at all, and the run still starts and ends.
    const std::string hidden =
        dir_.Write("work/Hidden.ini",
                   "[Application]\r\nWindowState=2\r\nAutoWrite=1\r\n[File]\r\nFile0=" + fw + "\r\nSheet=1\r\n");
    EXPECT_EQ(Run({hidden}), 12);
}

TEST_F(RomburnProcess, DefinitionFileMismatchEndsUnattendedWith12)
{
    const std::string def = dir_.Write("work/job.def",
                                       "[Application]\r\nAutoWrite=1\r\n[File]\r\nSheet=1\r\n"
                                       "File0=/nowhere/absent.mot\r\n");
    EXPECT_EQ(Run({def}), 12);
}

// No platform chosen, and no display that answers.
class RomburnNoDisplay : public RomburnProcess {
protected:
    std::vector<std::string> Env() const override
    {
        std::vector<std::string> env{"DISPLAY=:65431", "WAYLAND_DISPLAY=wayland-65431"};
        for (const std::string& e : RomburnProcess::Env())
            if (e.rfind("QT_QPA_PLATFORM=", 0) != 0)
                env.push_back(e);
        return env;
    }
};

TEST_F(RomburnNoDisplay, AnAttendedStartEndsAtOnceAndSaysWhy)
{
    dir_.Write("fw.mot", "x");
    // One firmware file: an attended start; no argument: the own settings file's attended start.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"fw.mot"}, std::vector<std::string>{}}) {
        EXPECT_EQ(Run(args), 1);
        EXPECT_NE(ReadAll(dir_ / "run.log").find("Romburn: no display: an attended start needs one"), std::string::npos)
            << ReadAll(dir_ / "run.log");
    }
    EXPECT_FALSE(fs::exists(OwnSettings())); // nothing saved on the way out

    // An unattended start runs; here it ends on its empty list, and says so.
    EXPECT_EQ(Run({"-c", "2", "fw.mot"}), 12);
    EXPECT_NE(ReadAll(dir_ / "run.log").find("Romburn: failed: File not found. (result 40, exit code 12)"),
              std::string::npos)
        << ReadAll(dir_ / "run.log");
}

} // namespace
} // namespace qv
