/*
 * Runs the simulator's executable as a user would and checks what it leaves behind. The first test
 * starts it as a child process, learns the pty path from its standard output, exchanges one record
 * over the link and then ends it with SIGTERM to inspect the flash dump. The second runs it
 * through the shell to make a firmware file and to see bad options refused.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/temp_dir.h"
#include "sim/bootloader/test_firmware.h"
#include "sim/bootloader/tests/sim_test_util.h"

using namespace qv::testing_support;
namespace fs = std::filesystem;

namespace {

TEST(QvsimBootCli, ServesOnAPtyAndDumpsFlashAtExit)
{
    const qv::testing_support::TempDir folder;
    const fs::path dir = folder.Path();
    // The "ports" folder is not created here, so the simulator has to make it for the link.
    fs::path dump = dir / "flash.mot", link = dir / "ports" / "COM1";
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // In the child, standard output becomes the pipe. If exec fails, _exit leaves at once, so the
    // copied test process does not go on running tests.
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::execl(QVSIM_BOOT_PATH, QVSIM_BOOT_PATH, "--write-mode", "--flash-dump", dump.c_str(), "--link", link.c_str(),
                "--fault", "record#0=notice,WAIT", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // The parent has closed its writing end, so the read sees the end of the stream if the child
    // dies. Reading byte by byte stops right at the first line end.
    std::string path;
    char c = 0;
    pollfd p{out[0], POLLIN, 0};
    while (path.find('\n') == std::string::npos && ::poll(&p, 1, 5000) > 0 && ::read(out[0], &c, 1) == 1)
        path += c;
    ::close(out[0]);
    ASSERT_FALSE(path.empty());
    // Drops the line end, leaving the bare pty path.
    path.pop_back();
    EXPECT_EQ(fs::read_symlink(link), fs::path(path));

    int fd = ::open(link.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    std::string rec = Record(0x20000, "\x01\x02\x03");
    ASSERT_EQ(::write(fd, rec.data(), rec.size()), ssize_t(rec.size()));
    // The fault puts a six-byte notice before the three-byte status, so nine bytes are due,
    // possibly over several reads.
    std::string expected = std::string("9WAIT\0", 6) + Status(0x81), got;
    pollfd q{fd, POLLIN, 0};
    char buf[32];
    while (got.size() < expected.size() && ::poll(&q, 1, 5000) > 0) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, std::size_t(n));
    }
    EXPECT_EQ(got, expected);
    ::close(fd);

    ::kill(pid, SIGTERM);
    // The simulator must catch SIGTERM and exit with 0, not die from the signal. Waiting for it
    // first also makes sure the dump is finished before it is read.
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(sim::SRecordData(ReadAll(dump), false),
              (std::map<std::uint32_t, std::uint8_t>{{0x20000, 1}, {0x20001, 2}, {0x20002, 3}}));
    // symlink_status looks at the link itself. Following it would report nothing for a link left
    // behind whose pty is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << "the link goes with the simulator";
}

TEST(QvsimBootCli, WritesTestFirmwareAndRefusesBadOptions)
{
    const qv::testing_support::TempDir folder;
    const fs::path file = folder / "fw.mot";
    std::string cmd = std::string(QVSIM_BOOT_PATH) + " --make-firmware " + file.string()
        + " --fw-kind B --fw-version B9.9 --fw-size 0x300";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // These fields must mirror the command line above, since the two files are compared byte for
    // byte.
    sim::TestFirmware fw;
    fw.kind = 'B';
    fw.version = "B9.9";
    fw.size = 0x300;
    fw.verId = fw.programId; // the command line's file names the ID its version block carries
    EXPECT_EQ(ReadAll(file), sim::MakeTestFirmware(fw));
    EXPECT_NE(std::system((std::string(QVSIM_BOOT_PATH) + " --fault data=explode 2>/dev/null").c_str()), 0);
}

} // namespace
