#pragma once
// The Romburn program run as a child process through a link in a folder of
// the test's own, so the settings file next to it, its history and its
// instance lock are the test's.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "flashtool/tests/process_runner.h"
#include "platform/temp_dir.h"

namespace qv::testing_support {

class RomburnFolder : public ::testing::Test {
protected:
    RomburnFolder() { std::filesystem::create_symlink(ROMBURN_PATH, Program()); }

    std::string Program() const { return dir_ / "Romburn"; }

    virtual std::vector<std::string> Env() const
    {
        return {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runtime_.Path(), "HOME=" + dir_.Path(), "LANG=C",
                "PATH=/usr/bin:/bin"};
    }

    // Starts the program in the folder; its standard error goes to `log` there.
    bool Start(Child& child, const std::vector<std::string>& args, const std::string& log = "run.log")
    {
        return child.Start(Program(), args, dir_.Path(), Env(), dir_ / log);
    }

    // What the program wrote to standard error (`log` in the folder), whole and line by line.
    std::string Said(const std::string& log = "run.log") const { return ReadAll(dir_ / log); }
    std::vector<std::string> Lines(const std::string& log = "run.log") const
    {
        std::vector<std::string> lines;
        std::istringstream in(Said(log));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Its last line: the outcome of an unattended run.
    std::string LastLine() const
    {
        const std::vector<std::string> lines = Lines();
        return lines.empty() ? std::string() : lines.back();
    }

    static bool WaitFor(const std::function<bool()>& ready, std::chrono::seconds limit = std::chrono::seconds(60))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!ready()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    TempDir dir_;
    TempDir runtime_;
};

} // namespace qv::testing_support
