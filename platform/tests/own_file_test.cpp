#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/own_file.h"
#include "platform/profile_file.h"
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

TEST_F(NoWait, OnlyRegularFilesOpenAndNothingElseBlocks)
{
    TempDir dir;
    dir.Write("plain.ini", "[A]\r\nk=1\r\n");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((dir / "plain.ini").c_str(), (dir / "link.ini").c_str()), 0);

    struct Row {
        std::string path;
        int flags;
        int error; // 0: opens
    };
    const Row rows[] = {
        {dir / "plain.ini", O_RDONLY, 0},
        {dir / "plain.ini", O_WRONLY | O_APPEND, 0},
        {dir / "link.ini", O_RDONLY, 0},
        {dir / "new.csv", O_WRONLY | O_APPEND | O_CREAT, 0},
        {dir / "missing.ini", O_RDONLY, ENOENT},
        {dir / "fifo", O_RDONLY, kNotRegularFile},
        {dir / "fifo", O_WRONLY | O_APPEND | O_CREAT, kNotRegularFile},
        {dir / "folder", O_RDONLY, EISDIR},
        {"/dev/null", O_WRONLY | O_APPEND, kNotRegularFile},
    };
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
    ::close(reader);
}

TEST_F(NoWait, AWholeReplaceTakesOverOnlyARegularFileOrNothing)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/null", (dir / "device").c_str()), 0);
    dir.Write("old.csv", "old\r\n");
    const struct {
        std::string path;
        int error;
    } rows[] = {
        {dir / "fifo", kNotRegularFile},
        {dir / "device", kNotRegularFile},
        {dir.Path(), EISDIR},
        {dir / "old.csv", 0},
        {dir / "new.csv", 0},
    };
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
    ASSERT_EQ(::lstat((dir / "device").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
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
