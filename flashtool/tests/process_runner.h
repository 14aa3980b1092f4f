#pragma once
// Starts the Romburn program as a child process with an environment and
// folder the test controls, and collects its exit status and standard error.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qv::testing_support {

class Child {
public:
    // The program, run by root, may not read or write past a file's
    // permission bits (as a test of an unreadable file needs). Set before Start.
    bool boundByFilePermissions = false;
    // The program runs as this user, in a group of the same number (0: as the
    // test), and with this file mode mask (none: the test's). Set before Start.
    uid_t user = 0;
    std::optional<mode_t> fileModeMask;

    // Never leaves a process behind: a child still running is ended and reaped.
    ~Child()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    bool Start(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
               const std::vector<std::string>& env, const std::string& stderrPath)
    {
        std::vector<std::string> argvStore{program};
        argvStore.insert(argvStore.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : argvStore)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envStore = env;
        // The test program's own folder for the link locks, unless the test chose one.
        const char* locks = ::getenv("QV_LOCK_DIR");
        if (locks && std::none_of(envStore.begin(), envStore.end(), [](const std::string& e) {
                return e.rfind("QV_LOCK_DIR=", 0) == 0;
            }))
            envStore.push_back(std::string("QV_LOCK_DIR=") + locks);
        std::vector<char*> envp;
        for (auto& e : envStore)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ < 0)
            return false;
        if (pid_ == 0) {
            const int fd = ::open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) {
                ::dup2(fd, 2);
                ::dup2(fd, 1);
            }
            if (::chdir(cwd.c_str()) != 0)
                ::_exit(126);
            if (fileModeMask)
                ::umask(*fileModeMask);
            if (user != 0
                && (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0
                    || ::setresuid(user, user, user) != 0))
                ::_exit(124);
            // Root that file permissions bind, as they bind every other user.
            if (boundByFilePermissions
                && (::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE) != 0
                    || ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH) != 0))
                ::_exit(125);
            ::execve(program.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        return true;
    }

    // The exit status, or -1 when the process did not end in time (it is then killed).
    int Wait(std::chrono::milliseconds limit = std::chrono::seconds(60))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (true) {
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_)
                break;
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
                pid_ = -1;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid_ = -1;
        if (WIFEXITED(status))
            return WEXITSTATUS(status);
        return 1000 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }

    // The running child's process id (-1 when none runs).
    pid_t Pid() const { return pid_; }

    // Sends a signal to the running child.
    void Signal(int sig)
    {
        if (pid_ > 0)
            ::kill(pid_, sig);
    }

    // Waits until the child has stopped itself (SIGSTOP); false when it ended
    // first or did not stop in time. Its end is left for Wait.
    bool WaitStopped(std::chrono::milliseconds limit = std::chrono::seconds(60))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WSTOPPED | WEXITED | WNOHANG | WNOWAIT) != 0)
                return false;
            if (info.si_pid == pid_)
                return info.si_code == CLD_STOPPED;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Ends a running instance and reaps it.
    void Terminate()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            Wait(std::chrono::seconds(20));
        }
    }

private:
    pid_t pid_ = -1;
};

} // namespace qv::testing_support
