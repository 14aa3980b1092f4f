/*
 * Lets window tests run without a user. Code that pumps, sleeps or opens a box through the host
 * reaches WindowHost, which processes real Qt events, notes each box and answers at once.
 * WindowBase installs that host for the life of one test and points the log, settings, help, logo
 * and dump paths into a temporary folder. Tests steer a run by filling answers or setting the
 * callbacks, then read boxes and LogLines.
 */
#pragma once
// Kalvane's windows in the test's process on the offscreen platform: a host
// that pumps Qt for real and records the boxes (scripted answers), and the
// program state every window works with, in a private folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "fiscal/app/action_gate.h"
#include "fiscal/app/kalvane_app.h"
#include "fiscal/app/program_log.h"
#include "fiscal/app/test_logo.h"
#include "fiscal/core/orvex_printer.h"
#include "platform/host.h"
#include "platform/scoped_port_map.h"
#include "platform/temp_dir.h"

namespace qv::testing_support {

class WindowHost : public qv::Host {
public:
    struct Box {
        std::string text;
        qv::BoxKind kind;
    };
    void Pump() override
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Runs after the events, so a test can act in the middle of an operation that is still
        // waiting.
        if (onPump)
            onPump();
    }
    void Sleep(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(std::max(ms, 0))); }
    std::int64_t NowMs() override { return qv::MonotonicMs(); }
    qv::BoxAnswer ShowBox(const std::string& text, const std::string&, qv::BoxKind kind) override
    {
        boxes.push_back({text, kind});
        // The box is already recorded here. The reference points into boxes, so a callback that
        // leads to another box must not use it afterwards: the vector may grow.
        if (onBox)
            onBox(boxes.back());
        if (kind != qv::BoxKind::Question)
            return qv::BoxAnswer::Ok;
        // With answers holding just No, the first question gets No and the second Yes. Other kinds
        // of box take nothing from the queue.
        if (answers.empty())
            return qv::BoxAnswer::Yes;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    void PlainBox(const std::string& text, const std::string&) override
    {
        boxes.push_back({text, qv::BoxKind::Information});
    }
    void DebugText(const std::string&) override {}

    std::vector<Box> boxes;
    std::deque<qv::BoxAnswer> answers;
    std::function<void()> onPump;
    std::function<void(const Box&)> onBox;
};

class WindowBase : public ::testing::Test {
protected:
    WindowBase() : scope_(host)
    {
        kv::Log().SetPath(dir / "KALVANE.LOG");
        app.Settings.ComPort = 5;
        app.TestLogoFile = dir / "TestLogo.tlg";
        std::ofstream(app.TestLogoFile, std::ios::binary) << kv::TestLogoBytes();
        app.HelpFile = dir.Write("InitHelp.html", "<html><body><h2>Kılavuz</h2></body></html>");
        app.SettingsPath = dir / "cfg/Kalvane.ini";
        printer.Dump().SetPath(dir / "PRN_DUMP.TXT");
    }
    // The log is global and outlives the test, so it is turned away from the folder before dir is
    // destroyed.
    ~WindowBase() override { kv::Log().SetPath("KALVANE.LOG"); }

    // The log without time stamps.
    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        const std::string text = qv::testing_support::ReadAll(dir / "KALVANE.LOG");
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find("\r\n", at);
            // Skips a 16-character stamp: a line starting at 0 with its CR LF at 30 yields the 14
            // characters 16 to 29.
            lines.push_back(text.substr(at + 16, end - at - 16));
            at = end + 2;
        }
        return lines;
    }
    std::string LastBox() const { return host.boxes.empty() ? "" : host.boxes.back().text; }

    // Order matters: scope_ is built from host, and ports is read from portMap, so each must
    // follow its source.
    WindowHost host;
    qv::ScopedHost scope_;
    qv::testing_support::TempDir dir;
    qv::testing_support::ScopedPortMap portMap;
    const std::string ports = portMap.Path();
    kv::KalvaneApp app;
    kv::TOrvexPrinter printer;
    kv::ActionGate gate;
};

} // namespace qv::testing_support
