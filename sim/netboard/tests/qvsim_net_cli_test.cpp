// qvsim-net as a process: it prints its endpoints, answers the management
// client, stays gone after a reset as long as it is told, and ends cleanly on SIGTERM.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "ports/qvnet.h"

TEST(QvsimNetCli, ServesASecondFamilyBoardUntilTerminated)
{
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        execl(QVSIM_NET_PATH, QVSIM_NET_PATH, "--address", "127.0.62.2", "--zelp-port", "0", "--snmp-port", "0",
              "--tcp-port", "0", "--family", "second", "--model", "PAXM-01", "--version2", "1.20",
              "--reset-silence", "3600000", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string line;
    char c = 0;
    pollfd p{out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && poll(&p, 1, 5000) > 0 && read(out[0], &c, 1) == 1)
        line += c;
    close(out[0]);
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

    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
