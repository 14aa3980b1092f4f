#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <vector>

#include "platform/device_node.h"
#include "platform/own_file.h"
#include "platform/profile_file.h"
#include "platform/pty_pair.h"
#include "platform/temp_dir.h"

namespace qv {
namespace {

using testing_support::TempDir;

// Any open that waits would hang the test; the alarm ends it as a failure instead.
class NoWait : public ::testing::Test {
protected:
    void SetUp() override { ::alarm(20); }
    void TearDown() override { ::alarm(0); }
};

// Whether the other end of a FIFO or pseudo-terminal was opened and closed
// again since `fd` was opened: the kernel then reports a hang-up on `fd`.
bool OtherEndCameAndWent(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP) != 0;
}

TEST_F(NoWait, OnlyRegularFilesOpenAndNothingElseBlocks)
{
    TempDir dir;
    dir.Write("plain.ini", "[A]\r\nk=1\r\n");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((dir / "plain.ini").c_str(), (dir / "link.ini").c_str()), 0);
    // A serial line behind a link where a settings file should be: even an
    // open that is closed at once would act on the line (its modem lines).
    testing_support::PtyPair line;
    ASSERT_TRUE(line.Ok());
    ASSERT_EQ(::symlink(line.SlavePath().c_str(), (dir / "COM1.ini").c_str()), 0);

    struct Row {
        std::string path;
        int flags;
        int error; // 0: opens
    };
    std::vector<Row> rows = {
        {dir / "plain.ini", O_RDONLY, 0},
        {dir / "plain.ini", O_WRONLY | O_APPEND, 0},
        {dir / "link.ini", O_RDONLY, 0},
        {dir / "new.csv", O_WRONLY | O_APPEND | O_CREAT, 0},
        {dir / "missing.ini", O_RDONLY, ENOENT},
        {dir / "fifo", O_RDONLY, kNotRegularFile},
        {dir / "fifo", O_WRONLY | O_APPEND | O_CREAT, kNotRegularFile},
        {dir / "folder", O_RDONLY, EISDIR},
        {dir / "COM1.ini", O_RDWR, kNotRegularFile},
        {dir / "COM1.ini", O_WRONLY | O_APPEND | O_CREAT, kNotRegularFile},
    };
    std::string noDevice;
    if (testing_support::MakeDeviceNode(dir / "device", &noDevice))
        rows.push_back({dir / "device", O_WRONLY | O_APPEND, kNotRegularFile});
    else
        std::cout << "[  NOTE    ] no device row: " << noDevice << "\n";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path + " flags " + std::to_string(r.flags));
        int error = 12345;
        const int fd = OpenOwnFile(r.path, r.flags, error);
        EXPECT_EQ(error, r.error);
        EXPECT_EQ(fd >= 0, r.error == 0);
        if (fd >= 0) {
            EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "left non-blocking";
            ::close(fd);
        }
    }
    EXPECT_EQ(OwnFileErrorText(kNotRegularFile), "not a regular file");
    EXPECT_EQ(OwnFileErrorText(ENOSPC), "No space left on device");
    // Refused by what stands at the name, before any open reached the line.
    EXPECT_FALSE(OtherEndCameAndWent(line.Master())) << "the serial line behind the link was opened";
    const int opened = ::open(line.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(opened, 0);
    ::close(opened);
    EXPECT_TRUE(OtherEndCameAndWent(line.Master())) << "an open of the line is seen";
}

TEST_F(NoWait, FifoWithAWriterIsRefusedToo)
{
    TempDir dir;
    const std::string fifo = dir / "Romburn.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reader end held open: a plain open for writing would now succeed.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    int error = 0;
    EXPECT_EQ(OpenOwnFile(fifo, O_WRONLY | O_APPEND, error), -1);
    EXPECT_EQ(error, kNotRegularFile);
    // Refused before it was opened: the reader never saw a writer come and go.
    EXPECT_FALSE(OtherEndCameAndWent(reader)) << "the FIFO was opened for writing";
    ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    EXPECT_TRUE(OtherEndCameAndWent(reader)) << "an open for writing is seen";
    ::close(reader);
}

// The device and the link to it are the test's own, in its folder: a replace
// that took one over would rename a plain file over that node, never over one
// of the machine's.
TEST_F(NoWait, AWholeReplaceTakesOverOnlyARegularFileOrNothing)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    dir.Write("old.csv", "old\r\n");
    struct Row {
        std::string path;
        int error;
    };
    std::vector<Row> rows = {
        {dir / "fifo", kNotRegularFile},
        {dir.Path(), EISDIR},
        {dir / "old.csv", 0},
        {dir / "new.csv", 0},
    };
    std::string noDevice;
    const bool device = testing_support::MakeDeviceNode(dir / "node", &noDevice);
    if (device) {
        ASSERT_EQ(::symlink((dir / "node").c_str(), (dir / "device").c_str()), 0);
        rows.push_back({dir / "node", kNotRegularFile});
        rows.push_back({dir / "device", kNotRegularFile});
    } else {
        std::cout << "[  NOTE    ] no device rows: " << noDevice << "\n";
    }
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(ReplaceOwnFile(r.path, "new\r\n"), r.error);
        if (r.error == 0) {
            EXPECT_EQ(testing_support::ReadAll(r.path), "new\r\n");
        }
    }
    struct stat st {};
    ASSERT_EQ(::stat((dir / "fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    if (device) {
        ASSERT_EQ(::lstat((dir / "device").c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        ASSERT_EQ(::stat((dir / "device").c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
}

TEST_F(NoWait, ProfileLoadSaysWhyItFailed)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0600), 0);
    dir.Write("good.ini", "[Application]\r\nAutoWrite=2\r\n");
    ProfileFile fifo(dir / "fifo.ini"), missing(dir / "none.ini"), good(dir / "good.ini");
    EXPECT_FALSE(fifo.Load());
    EXPECT_EQ(fifo.LoadError(), kNotRegularFile);
    EXPECT_FALSE(missing.Load());
    EXPECT_EQ(missing.LoadError(), ENOENT);
    EXPECT_TRUE(good.Load());
    EXPECT_EQ(good.LoadError(), 0);
    EXPECT_EQ(good.ReadInteger("Application", "AutoWrite", 0), 2);
}

} // namespace
} // namespace qv
