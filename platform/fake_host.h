#pragma once
// Test host with virtual time and scripted box answers: nothing modal blocks
// a headless test, and long waits cost no real time.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/host.h"

namespace qv {

class FakeHost : public Host {
public:
    struct Box {
        std::string text;
        std::string caption;
        BoxKind kind;
        bool plain;
    };

    void Pump() override;
    void Sleep(int ms) override;
    std::int64_t NowMs() override { return now_; }
    BoxAnswer ShowBox(const std::string& text, const std::string& caption, BoxKind kind) override;
    void PlainBox(const std::string& text, const std::string& caption) override;
    void DebugText(const std::string& text) override { debug.push_back(text); }
    std::vector<std::string> Choose(const ChooserRequest& request) override;

    // Moves virtual time on without running anything.
    void Advance(int ms) { now_ += ms; }

    // Called on every Pump (a test's stand-in for user actions and timers).
    std::function<void()> onPump;
    // Called on every Sleep after time moved (lets an in-process peer act).
    std::function<void(int ms)> onSleep;
    // Answers for questions, taken in order; when empty, questions answer `defaultAnswer`.
    std::deque<BoxAnswer> answers;
    BoxAnswer defaultAnswer = BoxAnswer::Yes;

    // Answers for file and folder choosers, taken in order; when empty, a
    // chooser is cancelled. Every request is kept.
    std::deque<std::vector<std::string>> chooserAnswers;
    std::vector<ChooserRequest> choosers;

    std::vector<Box> boxes;
    std::vector<std::string> debug;
    int pumps = 0;

private:
    std::int64_t now_ = 1000000;
};

} // namespace qv
