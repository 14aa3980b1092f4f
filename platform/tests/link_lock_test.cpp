#include <gtest/gtest.h>

#include <grp.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>

#include "platform/link_lock.h"
#include "platform/temp_dir.h"

namespace qv {
namespace {

using testing_support::ReadAll;
using testing_support::TempDir;
namespace fs = std::filesystem;

// The lock folder of one test.
class LinkLocks : public ::testing::Test {
protected:
    LinkLocks()
    {
        if (const char* old = std::getenv("QV_LOCK_DIR"))
            previous_ = old;
        ::setenv("QV_LOCK_DIR", locks_.Path().c_str(), 1);
    }
    ~LinkLocks() override { ::setenv("QV_LOCK_DIR", previous_.c_str(), 1); }

    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(locks_.Path()))
            names.push_back(e.path().filename().string());
        return names;
    }

    TempDir locks_;
    TempDir dir_;
    std::string previous_;
};

constexpr uid_t kOtherUser = 65534;

// A run in a process of its own: it takes the link as `user` (0: the test's
// own) under the file mode mask `mask`, and keeps what it took until it is
// killed, as a run killed in its printer's restart wait.
class RunProcess {
public:
    RunProcess(const std::string& link, uid_t user, mode_t mask)
    {
        int report[2];
        if (::pipe(report) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(report[0]);
            ::umask(mask);
            if (user != 0
                && (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0
                    || ::setresuid(user, user, user) != 0))
                ::_exit(1);
            LinkLock lock;
            const Said said{lock.Take(link), lock.HolderPid()};
            static_cast<void>(::write(report[1], &said, sizeof said));
            for (;;)
                ::pause();
        }
        ::close(report[1]);
        if (pid_ > 0 && ::read(report[0], &said_, sizeof said_) != sizeof said_)
            said_ = Said{};
        ::close(report[0]);
    }
    ~RunProcess() { Kill(); }
    RunProcess(const RunProcess&) = delete;
    RunProcess& operator=(const RunProcess&) = delete;

    void Kill()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    pid_t Pid() const { return pid_; }
    std::optional<LinkLock::Result> Took() const { return said_.told ? std::optional(said_.result) : std::nullopt; }
    pid_t HolderPid() const { return said_.holder; }

private:
    struct Said {
        LinkLock::Result result = LinkLock::Result::Failed;
        pid_t holder = 0;
        bool told = true;
    };
    pid_t pid_ = -1;
    Said said_{LinkLock::Result::Failed, 0, false};
};

// Every name that leads to one device is one link, also while the device is
// not there (a USB printer's node during its restart); other devices are not.
TEST_F(LinkLocks, NamesThatLeadToOneDeviceAreOneLink)
{
    fs::create_directories(dir_ / "dev/usb");
    fs::create_directories(dir_ / "map");
    dir_.Write("dev/tty0", "");
    dir_.Write("dev/tty1", "");
    fs::create_symlink(dir_ / "dev", dir_ / "devices"); // a folder reached through a link
    fs::create_symlink("../dev/tty0", dir_ / "map/COM1");
    fs::create_symlink(dir_ / "devices/tty0", dir_ / "by-id");
    fs::create_symlink(dir_ / "by-id", dir_ / "map/COM2");
    fs::create_symlink(dir_ / "dev/tty1", dir_ / "map/COM3");
    fs::create_symlink(dir_ / "dev/usb/lp0", dir_ / "map/QVUSB000"); // the node is away
    const std::string tty0 = dir_ / "dev/tty0";
    const struct {
        std::string name;
        std::string link;
    } rows[] = {
        {dir_ / "dev/tty0", tty0},
        {dir_ / "devices/tty0", tty0},
        {dir_ / "map/COM1", tty0},
        {dir_ / "map/COM2", tty0},
        {dir_ / "map/../map/COM1", tty0},
        {dir_ / "map/COM3", dir_ / "dev/tty1"},
        {dir_ / "map/QVUSB000", dir_ / "dev/usb/lp0"},
        {"/dev/ttyS0", "/dev/ttyS0"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(DeviceLink(r.name), r.link) << r.name;
    // The node comes back anew: still the same link.
    dir_.Write("dev/usb/lp0", "");
    EXPECT_EQ(DeviceLink(dir_ / "map/QVUSB000"), dir_ / "dev/usb/lp0");

    EXPECT_NE(NetworkLink("127.0.0.2", 9100), NetworkLink("127.0.0.2", 9101));
    EXPECT_NE(NetworkLink("127.0.0.2", 9100), NetworkLink("127.0.0.3", 9100));
}

TEST_F(LinkLocks, EachLinkHasALockFileOfItsOwn)
{
    const struct {
        std::string link;
        std::string name;
    } rows[] = {
        {"/dev/ttyS0", "QVLINK..ttyS0"},
        {"/dev/pts/3", "QVLINK..pts_3"},
        {"/dev/usb/lp0", "QVLINK..usb_lp0"},
        {"/dev/a_b", "QVLINK..a%5Fb"},
        {"/dev/a/b", "QVLINK..a_b"},
        {"/tmp/x y/COM1", "QVLINK.._tmp_x%20y_COM1"},
        {NetworkLink("127.0.0.2", 9100), "QVLINK..@127.0.0.2:9100"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(LinkLockFileName(r.link), r.name) << r.link;
    // A very long path keeps a name the file system takes, one per path.
    const std::string a = "/tmp/" + std::string(300, 'a') + "/1", b = "/tmp/" + std::string(300, 'a') + "/2";
    EXPECT_LE(LinkLockFileName(a).size(), 200u);
    EXPECT_NE(LinkLockFileName(a), LinkLockFileName(b));
}

// One holder at a time, in this process or another; the holder's process id
// is in the file; the file goes with its holder's release, and a holder that
// is killed frees the link without any clean-up.
TEST_F(LinkLocks, OneHolderAtATimeAndAKilledHolderFreesIt)
{
    const std::string link = "/dev/ttyS0";
    {
        LinkLock first;
        LinkLock second;
        ASSERT_EQ(first.Take(link), LinkLock::Result::Held) << first.Failure();
        EXPECT_EQ(first.Path(), locks_ / "QVLINK..ttyS0");
        EXPECT_EQ(std::atoi(ReadAll(first.Path()).c_str()), ::getpid());
        EXPECT_EQ(ReadAll(first.Path()).size(), 11u) << "ten characters and a line end";
        EXPECT_EQ(second.Take(link), LinkLock::Result::InUse);
        EXPECT_EQ(second.HolderPid(), ::getpid());
        EXPECT_EQ(second.Take("/dev/ttyS1"), LinkLock::Result::Held);
        first.Release();
        EXPECT_EQ(Files(), std::vector<std::string>{"QVLINK..ttyS1"});
        EXPECT_EQ(second.Take(link), LinkLock::Result::Held) << "a new Take lets the old link go";
        EXPECT_EQ(Files(), std::vector<std::string>{"QVLINK..ttyS0"});
    }
    EXPECT_TRUE(Files().empty());

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        LinkLock held;
        const char said = held.Take(link) == LinkLock::Result::Held ? 'y' : 'n';
        static_cast<void>(::write(ready[1], &said, 1));
        ::pause(); // killed here, holding the link
        ::_exit(0);
    }
    ::close(ready[1]);
    char said = 0;
    ASSERT_EQ(::read(ready[0], &said, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(said, 'y');
    LinkLock other;
    EXPECT_EQ(other.Take(link), LinkLock::Result::InUse);
    EXPECT_EQ(other.HolderPid(), holder);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(other.Take(link), LinkLock::Result::Held) << "the kernel freed the killed holder's lock";
    EXPECT_EQ(std::atoi(ReadAll(other.Path()).c_str()), ::getpid());
}

// A run under a umask that keeps its files from others still makes a lock
// file every user's run can open: while it holds the link, another user's
// run is told whose it is; once it is killed, that user's run takes the link.
// The file then still names the killed run, which a later refusal must not
// name: the holder it names is always one the kernel shows holding the lock.
TEST_F(LinkLocks, AnyUsersRunTakesAFreeLinkAndIsToldOnlyItsTrueHolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    ASSERT_EQ(::chmod(locks_.Path().c_str(), 01777), 0) << "shared by every user, as the system's lock folder";
    const std::string link = "/dev/ttyS0";

    RunProcess killed(link, 0, 077);
    ASSERT_EQ(killed.Took(), LinkLock::Result::Held);
    {
        RunProcess other(link, kOtherUser, 022);
        EXPECT_EQ(other.Took(), LinkLock::Result::InUse);
        EXPECT_EQ(other.HolderPid(), killed.Pid());
    }
    const pid_t killedPid = killed.Pid();
    killed.Kill();

    RunProcess other(link, kOtherUser, 022);
    ASSERT_EQ(other.Took(), LinkLock::Result::Held);
    EXPECT_EQ(std::atoi(ReadAll(locks_ / "QVLINK..ttyS0").c_str()), killedPid)
        << "the other user's run could not write its id into the file";
    LinkLock mine;
    EXPECT_EQ(mine.Take(link), LinkLock::Result::InUse);
    EXPECT_EQ(mine.HolderPid(), 0) << "the file names a run that no longer holds the link";
    other.Kill();
    EXPECT_EQ(mine.Take(link), LinkLock::Result::Held);
    EXPECT_EQ(std::atoi(ReadAll(mine.Path()).c_str()), ::getpid());
}

// A holder's release removes the file it locked, so a run that opened the
// file just before can lock a file the name no longer leads to while another
// run locks the new one. Runs racing for one link never hold it together.
TEST_F(LinkLocks, RunsRacingForOneLinkNeverHoldItTogether)
{
    constexpr int kRuns = 4;
    constexpr int kTakes = 2000;
    struct Shared {
        std::atomic<int> holders{0};
        std::atomic<int> together{0};
        std::atomic<int> held{0};
    };
    void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    Shared* shared = new (memory) Shared;
    std::vector<pid_t> runs;
    for (int r = 0; r < kRuns; ++r) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            LinkLock lock;
            for (int i = 0; i < kTakes; ++i) {
                if (lock.Take("/dev/ttyS0") != LinkLock::Result::Held)
                    continue;
                if (shared->holders.fetch_add(1) != 0)
                    shared->together.fetch_add(1);
                shared->held.fetch_add(1);
                ::sched_yield();
                shared->holders.fetch_sub(1);
                lock.Release();
            }
            ::_exit(0);
        }
        if (pid > 0)
            runs.push_back(pid);
    }
    for (const pid_t pid : runs) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(runs.size(), static_cast<std::size_t>(kRuns));
    EXPECT_EQ(shared->together.load(), 0);
    EXPECT_GT(shared->held.load(), kRuns);
    ::munmap(memory, sizeof(Shared));
}

// A lock folder that is not there, or something other than a file at the
// lock's name: nothing held, and why.
TEST_F(LinkLocks, ALockThatCannotBeMadeSaysWhy)
{
    LinkLock lock;
    ::setenv("QV_LOCK_DIR", (dir_ / "missing").c_str(), 1);
    EXPECT_EQ(lock.Take("/dev/ttyS0"), LinkLock::Result::Failed);
    EXPECT_EQ(lock.Failure(), dir_ / "missing/QVLINK..ttyS0" + ": No such file or directory");
    ::setenv("QV_LOCK_DIR", locks_.Path().c_str(), 1);
    fs::create_symlink(dir_ / "elsewhere", locks_ / "QVLINK..ttyS0");
    EXPECT_EQ(lock.Take("/dev/ttyS0"), LinkLock::Result::Failed);
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere")) << "a link at the lock's name is never followed";
    fs::create_directory(locks_ / "QVLINK..ttyS1");
    EXPECT_EQ(lock.Take("/dev/ttyS1"), LinkLock::Result::Failed);
    EXPECT_FALSE(lock.Held());
}

} // namespace
} // namespace qv
