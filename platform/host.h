#pragma once
// The program's side of the core: everything the Qt-free code needs from the
// running application. The programs install a Qt host; tests install FakeHost.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/wake_signal.h"

namespace qv {

// Kinds of the message-box function (values as stored in settings and tables).
enum class BoxKind : std::uint8_t { Caution = 0, Error = 1, Information = 2, Question = 3 };

// Caution, error and information boxes answer Ok; a question answers Yes or No.
enum class BoxAnswer { Ok, Yes, No };

// What a file or folder chooser is asked for.
enum class ChooserKind { OpenOne, OpenMany, Save, Folder };

struct ChooserRequest {
    ChooserKind kind = ChooserKind::OpenOne;
    std::string caption;
    // Name filters as "Ini Files (*.ini *.def)"; several separated by ";;".
    std::string filter;
    // Added to a saved name that has no extension ("ini", without the dot).
    std::string defaultExtension;
    std::string folder;
};

class Host {
public:
    virtual ~Host() = default;

    // Runs pending user-interface events once. Handlers run from here may
    // stop, close or change things: callers re-check their state afterwards.
    virtual void Pump() = 0;
    virtual void Sleep(int ms) = 0;
    // Sleeps up to `ms`, ending early when `signal` moves past `seen`. A host
    // with a clock of its own just sleeps; a real-time host wakes on the signal.
    virtual void SleepUnless(const WakeSignal& signal, std::uint64_t seen, int ms)
    {
        (void)signal;
        (void)seen;
        Sleep(ms);
    }
    // Monotonic milliseconds; never goes back.
    virtual std::int64_t NowMs() = 0;

    // A modal box with the given caption, kind and buttons.
    virtual BoxAnswer ShowBox(const std::string& text, const std::string& caption, BoxKind kind) = 0;
    // A plain OK box (fixed notices). Never blocks an unattended run: such
    // hosts route it to standard error and the debug sink.
    virtual void PlainBox(const std::string& text, const std::string& caption) = 0;
    // The debug monitor's sink.
    virtual void DebugText(const std::string& text) = 0;
    // A modal file or folder chooser: the chosen paths, none when cancelled
    // (one path except for OpenMany). A host without choosers cancels.
    virtual std::vector<std::string> Choose(const ChooserRequest& request) { return {}; }
};

// One chosen path, or empty when the chooser was cancelled.
std::string ChooseOne(const ChooserRequest& request);

// The host every core module talks to. Without an installed host, a console
// host is used: no event loop, real time, boxes on standard error.
Host& CurrentHost();
// Installs a host (nullptr restores the console host); answers the previous one.
Host* SetCurrentHost(Host* host);

// Installs a host for the life of a scope (tests, program start-up).
class ScopedHost {
public:
    explicit ScopedHost(Host& host) : previous_(SetCurrentHost(&host)) {}
    ~ScopedHost() { SetCurrentHost(previous_); }
    ScopedHost(const ScopedHost&) = delete;
    ScopedHost& operator=(const ScopedHost&) = delete;

private:
    Host* previous_;
};

// Console host: real monotonic clock, sleeps for real, pumps nothing,
// answers questions with the configured answer and prints boxes to stderr.
class ConsoleHost : public Host {
public:
    void Pump() override {}
    void Sleep(int ms) override;
    void SleepUnless(const WakeSignal& signal, std::uint64_t seen, int ms) override { signal.WaitPast(seen, ms); }
    std::int64_t NowMs() override;
    BoxAnswer ShowBox(const std::string& text, const std::string& caption, BoxKind kind) override;
    void PlainBox(const std::string& text, const std::string& caption) override;
    void DebugText(const std::string& text) override;

    BoxAnswer questionAnswer = BoxAnswer::No;
};

// Real monotonic milliseconds, for code that must measure real time (port deadlines).
std::int64_t MonotonicMs();

} // namespace qv
