// qvsim-net as a process: it prints its endpoints, answers the management
// client, stays gone after a reset as long as it is told, floods the client
// with discovery replies when told, and ends cleanly on SIGTERM.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ports/qvnet.h"

namespace {

// qvsim-net started with `args`; `line` gets the endpoints it prints first.
pid_t StartBoard(std::vector<const char*> args, std::string& line)
{
    int out[2];
    if (pipe(out) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        args.insert(args.begin(), QVSIM_NET_PATH);
        args.push_back(nullptr);
        execv(QVSIM_NET_PATH, const_cast<char* const*>(args.data()));
        _exit(127);
    }
    close(out[1]);
    char c = 0;
    pollfd p{out[0], POLLIN, 0};
    while (pid > 0 && line.find('\n') == std::string::npos && poll(&p, 1, 5000) > 0 && read(out[0], &c, 1) == 1)
        line += c;
    close(out[0]);
    return pid;
}

// Ends the board with SIGTERM; it must end cleanly.
void StopBoard(pid_t pid)
{
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace

TEST(QvsimNetCli, ServesASecondFamilyBoardUntilTerminated)
{
    std::string line;
    const pid_t pid =
        StartBoard({"--address", "127.0.62.2", "--zelp-port", "0", "--snmp-port", "0", "--tcp-port", "0", "--family",
                    "second", "--model", "PAXM-01", "--version2", "1.20", "--reset-silence", "3600000"},
                   line);
    ASSERT_GT(pid, 0);
    int zelp = 0, snmp = 0, tcp = 0;
    ASSERT_EQ(
        std::sscanf(line.c_str(), "management 127.0.62.2:%d snmp 127.0.62.2:%d data 127.0.62.2:%d", &zelp, &snmp, &tcp),
        3)
        << line;

    qv::TQVNET net;
    net.IPAddress = "127.0.62.2";
    net.Settings.ZelpPort = zelp;
    net.Settings.SnmpPort = snmp;
    net.Settings.TcpPort = tcp;
    qv::TNetInfo info;
    EXPECT_EQ(net.GetIFInfo(&info), 1);
    EXPECT_EQ(info.Name, "PAXM-01");
    EXPECT_EQ(info.TypeCode, 0x11010000u);
    EXPECT_EQ(info.VersionNumber, 120);
    EXPECT_EQ(net.Open(), 0);
    EXPECT_EQ(net.Close(), 0);

    // Told to stay silent after a reset, the board does not come back.
    EXPECT_TRUE(net.Reset());
    EXPECT_NE(net.GetIFInfo(&info), 1);
    EXPECT_NE(net.Open(), 0);

    StopBoard(pid);
}

// Asked to, the board's network carries a flood of discovery replies to the
// client that last asked the board, each from another sender.
TEST(QvsimNetCli, FloodsTheLastClientWithDiscoveryRepliesWhenAsked)
{
    std::string line;
    const pid_t pid = StartBoard({"--address", "127.0.62.3", "--zelp-port", "0", "--snmp-port", "0", "--tcp-port", "0",
                                  "--discovery-flood", "20000"},
                                 line);
    ASSERT_GT(pid, 0);
    int zelp = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "management 127.0.62.3:%d", &zelp), 1) << line;

    qv::TQVNET net;
    net.IPAddress = "127.0.62.3";
    net.Settings.ZelpPort = zelp;
    std::mutex mutex;
    std::set<std::string> senders;
    net.OnUdpReceived = [&](qv::TQVCCC*, const char* data, int n, const std::string& ip, int) {
        if (n > 5 && data[5] == 'p') {
            std::lock_guard<std::mutex> lock(mutex);
            senders.insert(ip);
        }
    };
    EXPECT_TRUE(net.ZelpIsVix());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto count = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return senders.size();
    };
    while (count() < 1000 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(count(), 1000u);
    EXPECT_TRUE(net.ZelpIsVix());

    StopBoard(pid);
}
