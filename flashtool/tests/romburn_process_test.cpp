// The Romburn program as a process: single instance, unattended ends and their
// exit codes. Each test runs a link to the program in a folder of its own, so
// the settings file next to it and the instance lock are the test's.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/image/tests/zip_fixture.h"
#include "flashtool/tests/romburn_folder.h"
#include "sim/bootloader/pty_printer.h"
#include "sim/bootloader/test_firmware.h"

namespace qv {
namespace {

using testing_support::Child;
using testing_support::ReadAll;
using testing_support::RomburnFolder;
using testing_support::TempDir;
namespace fs = std::filesystem;

class RomburnProcess : public RomburnFolder {
protected:
    std::string OwnSettings() const { return dir_ / "Romburn.ini"; }

    // Without XDG_RUNTIME_DIR (and with a temporary folder of the test's own)
    // when `noRuntimeDir_` is set.
    std::vector<std::string> Env() const override
    {
        std::vector<std::string> env;
        for (const std::string& e : RomburnFolder::Env())
            if (!noRuntimeDir_ || e.rfind("XDG_RUNTIME_DIR=", 0) != 0)
                env.push_back(e);
        if (noRuntimeDir_)
            env.push_back("TMPDIR=" + tmp_.Path());
        env.push_back("QV_PORT_DIR=" + ports_.Path());
        return env;
    }
    // The instance lock's folder below the temporary folder.
    std::string OwnRuntimeDir() const { return tmp_ / ("romburn-runtime-" + std::to_string(::geteuid())); }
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

    TempDir tmp_;
    TempDir ports_;
    bool noRuntimeDir_ = false;
};

TEST_F(RomburnProcess, SecondInstanceExits255AndTheFirstIsRaised)
{
    // The first instance: an unattended write, minimised, that the printer
    // holds up (the first block's status never comes in time).
    sim::PtyPrinter printer;
    std::string error;
    ASSERT_TRUE(printer.Start(&error)) << error;
    printer.With([](sim::BootPrinter& p) {
        sim::Fault f;
        ASSERT_TRUE(sim::ParseFault("data#0=late,60000", f));
        p.AddFault(f);
    });
    fs::create_symlink(printer.SlavePath(), ports_ / "COM1");
    ASSERT_TRUE(sim::WriteTestFirmware(dir_ / "main.mot", sim::TestFirmware{}, &error)) << error;
    const std::string job = dir_.Write("job.ini",
                                       "[Application]\r\nWindowState=1\r\nAutoWrite=1\r\n[Communication]\r\n"
                                       "BaudRate=6\r\n[File]\r\nSheet=1\r\nFile0=main.mot\r\n");
    Child first;
    ASSERT_TRUE(Start(first, {job}, "first.log"));
    ASSERT_TRUE(WaitFor([&printer] {
        return printer.With([](sim::BootPrinter& p) { return !p.LogOf(sim::Frame::BlockData).empty(); });
    })) << ReadAll(dir_ / "first.log");

    // A second instance never reads its command line: even an unattended start ends with -1.
    dir_.Write("fw.mot", "x");
    EXPECT_EQ(Run({"-c", "2", "fw.mot"}, "second.log"), 255);
    EXPECT_EQ(Lines("second.log"),
              std::vector<std::string>{
                  "Romburn: another instance is running; it was asked to come to the front (raised restored)."});
    // Once restored, a further request raises it without restoring.
    EXPECT_EQ(Run({}, "third.log"), 255);
    EXPECT_NE(ReadAll(dir_ / "third.log").find("(raised)"), std::string::npos);
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(), 70) << ReadAll(dir_ / "first.log");
    printer.Stop();
}

// The instance lock lives where only the user can write: $XDG_RUNTIME_DIR,
// else a folder of the user's own below the temporary folder. A lock that
// cannot be taken is named with the reason, and the start ends with 255.
TEST_F(RomburnProcess, AnInstanceLockThatCannotBeTakenIsNamedWithTheReason)
{
    const bool root = ::geteuid() == 0;
    const std::string lock = runtime_ / "RomburnMutex.lock";
    const std::string own = OwnRuntimeDir();
    const struct {
        const char* name;
        bool noRuntimeDir;
        bool needsRoot; // only root can give a file to another user
        std::function<void()> arrange;
        std::string said;
    } cases[] = {
        {"lock is a folder", false, false, [&] { fs::create_directory(lock); },
         "Romburn: cannot take the instance lock " + lock + ": it is a folder."},
        {"lock is a link", false, false, [&] { fs::create_symlink(dir_ / "target", lock); },
         "Romburn: cannot take the instance lock " + lock + ": it is a link."},
        {"lock of another user", false, true,
         [&] {
             dir_.Write("x", "");
             fs::rename(dir_ / "x", lock);
             ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
         },
         "Romburn: cannot take the instance lock " + lock + ": it belongs to another user (uid 65534)."},
        {"own folder is a link", true, false, [&] { fs::create_symlink(runtime_.Path(), own); },
         "Romburn: cannot take the instance lock: the folder " + own + " cannot be used: it is a link."},
        {"own folder open to others", true, false,
         [&] {
             fs::create_directory(own);
             fs::permissions(own, fs::perms::all);
         },
         "Romburn: cannot take the instance lock: the folder " + own
             + " cannot be used: others may use it (mode 0777)."},
        {"own folder of another user", true, true,
         [&] {
             fs::create_directory(own, runtime_.Path());
             fs::permissions(own, fs::perms::owner_all, fs::perm_options::replace);
             ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
         },
         "Romburn: cannot take the instance lock: the folder " + own
             + " cannot be used: it belongs to another user (uid 65534)."},
    };
    dir_.Write("fw.mot", "x");
    dir_.Write("target", "keep");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root)
            continue;
        noRuntimeDir_ = c.noRuntimeDir;
        c.arrange();
        EXPECT_EQ(Run({"-c", "2", "fw.mot"}), 255);
        EXPECT_EQ(Lines(), std::vector<std::string>{c.said});
        EXPECT_EQ(ReadAll(dir_ / "target"), "keep");
        fs::remove_all(lock);
        fs::remove_all(own);
    }
}

// Without XDG_RUNTIME_DIR the lock goes into a 0700 folder of the user's own,
// which the toolkit is given too: standard error holds only the program's lines.
TEST_F(RomburnProcess, WithoutARuntimeFolderTheLockGetsAPrivateOne)
{
    noRuntimeDir_ = true;
    EXPECT_EQ(Run({"-c", "2", "missing.mot"}), 12);
    const auto lines = Lines();
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines)
        EXPECT_EQ(line.rfind("Romburn: ", 0), 0u) << line;
    struct stat st {};
    ASSERT_EQ(::lstat(OwnRuntimeDir().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_TRUE(fs::exists(OwnRuntimeDir() + "/RomburnMutex.lock"));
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
        // 13: "x" is no firmware file, a format error; never success.
        if (std::string(mutex) == "0")
            EXPECT_EQ(codes, (std::vector<int>{13, 13}));
        else
            EXPECT_EQ(codes, (std::vector<int>{13, 255}));
    }
}

TEST_F(RomburnProcess, OptionStartWithoutItsFirmwareFileFailsUnattended)
{
    EXPECT_EQ(Run({"-c", "2", "missing.mot"}), 12);
    EXPECT_NE(Said().find("File not found."), std::string::npos);
    EXPECT_EQ(Run({"-u", "fw.mot"}), 12);
    EXPECT_NE(Said()
                  .find("Romburn: File not found. No firmware file follows the options: \"fw.mot\" "
                        "was taken as the argument of -u."),
              std::string::npos);
    for (const char* arg : {"--help", "-x"}) {
        EXPECT_EQ(Run({arg}), 12);
        EXPECT_NE(Said().find(std::string("\"") + arg + "\" was read as options."),
                  std::string::npos)
            << Said();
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
    // The list page refuses a file that does not load: the start ends with that refusal.
    EXPECT_EQ(Run({upload}), 13);
    // No success: the one-shot AutoWrite stays set, and the own file is untouched.
    EXPECT_EQ(ReadAll(OwnSettings()), "[Application]\r\nAutoWrite=2\r\n");

    // Notification area only: no window at all, and the run still starts and
    // ends (on its empty list).
    const std::string hidden =
        dir_.Write("work/Hidden.ini", "[Application]\r\nWindowState=2\r\nAutoWrite=1\r\n[File]\r\nSheet=0\r\n");
    EXPECT_EQ(Run({hidden}), 12);
}

TEST_F(RomburnProcess, DefinitionFileMismatchEndsUnattendedWith12)
{
    const std::string def = dir_.Write("work/job.def",
                                       "[Application]\r\nAutoWrite=1\r\n[File]\r\nSheet=1\r\n"
                                       "File0=/nowhere/absent.mot\r\n");
    EXPECT_EQ(Run({def}), 12);
}

// Whatever the list of an unattended start refuses ends the start with that
// refusal, before any write, naming the file: a format error is no missing
// file, and a file dropped on the way is never success.
TEST_F(RomburnProcess, AFileTheListRefusesEndsTheStartNamingIt)
{
    const std::string fw = sim::MakeTestFirmware(sim::TestFirmware{});
    auto other = sim::TestFirmware{};
    other.seed = 7;
    const std::string otherFw = sim::MakeTestFirmware(other);
    std::string badSum = fw;
    badSum[badSum.find("\nS2") + 10] ^= 1; // a data digit of the first data record: its checksum no longer fits
    const std::string kAttributes = "[Application]\r\nAutoWrite=1\r\n[File]\r\n";
    const std::string kNoFirmware =
        "The file exists, but it is not a firmware file that Romburn takes. Please check the file setup.";
    const struct {
        const char* name;
        std::function<std::string()> input; // what follows the options, or the settings file to start with
        int exit;
        std::function<std::string()> about; // what the outcome names
        std::string text;                   // the outcome's text
    } cases[] = {
        {"truncated", [&] { return dir_.Write("in/cut.mot", fw.substr(0, fw.size() / 2)); }, 13,
         [&] { return dir_ / "in/cut.mot"; }, "File format is incorrect. Please check the file setup."},
        {"bad checksum", [&] { return dir_.Write("in/sum.mot", badSum); }, 13, [&] { return dir_ / "in/sum.mot"; },
         "File format is incorrect. Please check the file setup."},
        {"empty", [&] { return dir_.Write("in/empty.mot", ""); }, 13, [&] { return dir_ / "in/empty.mot"; },
         "File format is incorrect. Please check the file setup."},
        {"garbage", [&] { return dir_.Write("in/garbage.mot", "\x89PNG\r\n"); }, 13,
         [&] { return dir_ / "in/garbage.mot"; }, "File format is incorrect. Please check the file setup."},
        {"folder",
         [&] {
             fs::create_directories(dir_ / "in/folder.mot");
             return std::string("in/folder.mot");
         },
         12, [&] { return dir_ / "in/folder.mot"; }, kNoFirmware},
        {"FIFO",
         [&] {
             ::mkfifo((dir_ / "in/fifo.mot").c_str(), 0600);
             return dir_ / "in/fifo.mot";
         },
         12, [&] { return dir_ / "in/fifo.mot"; }, kNoFirmware},
        {"text file", [&] { return dir_.Write("in/notes.txt", fw); }, 12, [&] { return dir_ / "in/notes.txt"; },
         kNoFirmware},
        {"scrambled file outside debug mode", [&] { return dir_.Write("in/fw.mox", fw); }, 12,
         [&] { return dir_ / "in/fw.mox"; }, "The file exists, but a .mox file is taken in debug mode only."},
        {"name with a line break", [&] { return dir_.Write("in/two\nlines.mot", "x"); }, 13,
         [&] { return dir_ / "in/two\\nlines.mot"; }, "File format is incorrect. Please check the file setup."},
        {"empty archive", [&] { return dir_.Write("in/empty.zip", testing_support::MakeZip({})); }, 12,
         [&] { return dir_ / "in/empty.zip"; }, "The archive holds no firmware file that Romburn takes."},
        {"archive with one name in two folders",
         [&] {
             return dir_.Write("in/two.zip", testing_support::MakeZip({{"a/fw.mot", fw}, {"b/fw.mot", otherFw}}));
         },
         13, [&] { return dir_ / "in/two.zip" + ": b/fw.mot"; }, "This application already contains this file."},
        {"archive with one name in two cases",
         [&] {
             return dir_.Write("in/case.zip", testing_support::MakeZip({{"FW.MOT", fw}, {"sub/fw.mot", otherFw}}));
         },
         13, [&] { return dir_ / "in/case.zip" + ": sub/fw.mot"; }, "This application already contains this file."},
        {"archive with a member that does not load",
         [&] {
             return dir_.Write("in/bad.zip", testing_support::MakeZip({{"fw.mot", fw}, {"b.mot", "x"}}));
         },
         13, [] { return std::string("/b.mot"); }, "File format is incorrect. Please check the file setup."},
        {"settings file without File0", [&] { return dir_.Write("in/job.ini", kAttributes + "Sheet=1\r\n"); }, 12,
         [&] { return dir_ / "in/job.ini" + " has no File0"; }, "File not found."},
        {"definition file, missing file after one present",
         [&] {
             dir_.Write("in/fw.mot", fw);
             return dir_.Write("in/after.def", kAttributes + "Sheet=2\r\nFile0=fw.mot\r\nFile1=absent.mot\r\n");
         },
         12, [&] { return "absent.mot (File1 of " + dir_ / "in/after.def" + ")"; },
         "Can't open this file. Please check the file setup."},
        {"definition file, missing file before one present",
         [&] {
             dir_.Write("in/fw.mot", fw);
             return dir_.Write("in/before.def", kAttributes + "Sheet=2\r\nFile0=absent.mot\r\nFile1=fw.mot\r\n");
         },
         12, [&] { return "absent.mot (File0 of " + dir_ / "in/before.def" + ")"; },
         "Can't open this file. Please check the file setup."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(dir_ / "in");
        // COM2 (and the settings file's COM1) lead nowhere: a start that got as far as the write would end with 10.
        const std::string input = c.input();
        const bool settings = fs::path(input).extension() == ".ini";
        EXPECT_EQ(Run(settings ? std::vector<std::string>{input} : std::vector<std::string>{"-c", "2", input}), c.exit);
        const auto lines = Lines();
        ASSERT_FALSE(lines.empty());
        const std::string& outcome = lines.back();
        EXPECT_EQ(outcome.rfind("Romburn: failed: " + c.text + " [", 0), 0u) << outcome;
        EXPECT_NE(outcome.find(c.about() + "] (result "), std::string::npos) << outcome;
        EXPECT_NE(outcome.find(", exit code " + std::to_string(c.exit) + ")"), std::string::npos) << outcome;
        for (const std::string& line : lines) {
            if (line.find("File not found.") != std::string::npos) {
                EXPECT_NE(line.find(" [/"), std::string::npos) << "names no path: " << line;
            }
        }
        fs::remove_all(dir_ / "in");
    }
    EXPECT_TRUE(fs::is_empty(tmp_.Path())); // no unpack folder left behind
}

// Scripts and services choose the offscreen platform: a start that turns
// attended there could only wait for clicks that never come. It ends at
// once, as without a display, and says why.
TEST_F(RomburnProcess, AnAttendedStartOnAnInvisiblePlatformEndsAtOnce)
{
    std::string error;
    ASSERT_TRUE(sim::WriteTestFirmware(dir_ / "main.mot", sim::TestFirmware{}, &error)) << error;
    const struct {
        const char* name;
        std::function<void()> arrange;
        std::vector<std::string> args;
    } cases[] = {
        {"garbage settings file",
         [this] { dir_.Write("s.ini", std::string("\x89PNG\r\n\x1A\n\0\0\xFF", 11)); },
         {"s.ini"}},
        {"no arguments", [] {}, {}},
        {"firmware file alone (an attended write)", [] {}, {dir_ / "main.mot"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        Child child;
        ASSERT_TRUE(Start(child, c.args));
        // At once: a start that waited for clicks would never end (measured well below a second).
        EXPECT_EQ(child.Wait(std::chrono::seconds(3)), 1);
        EXPECT_EQ(Lines(),
                  std::vector<std::string>{
                      "Romburn: no visible screen: the platform \"offscreen\" (QT_QPA_PLATFORM) shows no "
                      "window, and an attended start needs one. An unattended write runs without one: "
                      "give the port options and the firmware file."});
    }
    EXPECT_FALSE(fs::exists(OwnSettings())); // nothing saved on the way out
}

// A settings file named on the command line that cannot be read leaves no
// choice of start: where no window can show, the start ends at once with 12,
// naming the file and why (with or without a display), instead of turning
// attended on a file read as empty. Nothing is saved on the way out.
TEST_F(RomburnProcess, ASettingsFileThatCannotBeReadIsNamedWithWhy)
{
    std::string wide = "\xFF\xFE";
    for (const char ch : std::string("[Application]\r\nAutoWrite=1\r\n[File]\r\nSheet=1\r\nFile0=main.mot\r\n"))
        wide += std::string{ch, '\0'};
    const std::string unreadable = "Romburn: failed: Can't read the setup file. [";
    const std::string utf16 =
        "Romburn: failed: The setup file is saved as UTF-16, which Romburn does not read. Please save it as UTF-8. [";
    const struct {
        const char* name;
        std::function<void(const std::string& path)> make;
        bool boundByPermissions;
        std::string said; // the outcome line, up to the file
        std::string why;  // after the file
    } cases[] = {
        {"a folder", [](const std::string& p) { fs::create_directories(p); }, false, unreadable, ": Is a directory"},
        {"a FIFO", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }, false, unreadable, ": not a regular file"},
        {"unreadable for the user",
         [](const std::string& p) {
             std::ofstream(p) << "[Application]\r\nAutoWrite=1\r\n";
             fs::permissions(p, fs::perms::none);
         },
         true, unreadable, ": Permission denied"},
        {"UTF-16 with its byte-order mark", [&wide](const std::string& p) { std::ofstream(p) << wide; }, false, utf16, ""},
    };
    const std::vector<std::string> noDisplay = [this] {
        std::vector<std::string> env{"DISPLAY=:65431", "WAYLAND_DISPLAY=wayland-65431"};
        for (const std::string& e : Env())
            if (e.rfind("QT_QPA_PLATFORM=", 0) != 0)
                env.push_back(e);
        return env;
    }();
    for (const std::string name : {"set.ini", "set.def"})
        for (const auto& c : cases)
            for (const bool headless : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + ", " + name + (headless ? ", no display" : ", offscreen"));
                const std::string path = dir_ / ("in/" + name);
                fs::create_directories(dir_ / "in");
                c.make(path);
                Child child;
                child.boundByFilePermissions = c.boundByPermissions;
                ASSERT_TRUE(child.Start(Program(), {path}, dir_.Path(), headless ? noDisplay : Env(), dir_ / "run.log"));
                EXPECT_EQ(child.Wait(std::chrono::seconds(30)), 12);
                EXPECT_EQ(Lines(), std::vector<std::string>{c.said + path + c.why + "] (result 12, exit code 12)"});
                fs::remove_all(dir_ / "in");
            }
    EXPECT_FALSE(fs::exists(OwnSettings())); // nothing saved on the way out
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
        EXPECT_NE(Said().find("Romburn: no display: an attended start needs one"), std::string::npos)
            << Said();
    }
    EXPECT_FALSE(fs::exists(OwnSettings())); // nothing saved on the way out

    // An unattended start runs; here it ends on its file that does not load, and says so.
    EXPECT_EQ(Run({"-c", "2", "fw.mot"}), 13);
    EXPECT_NE(Said()
                  .find("Romburn: failed: File format is incorrect. Please check the file setup. [" + dir_ / "fw.mot"
                        + "] (result 54, exit code 13)"),
              std::string::npos)
        << Said();
}

} // namespace
} // namespace qv
