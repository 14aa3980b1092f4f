#pragma once
// A host whose clock runs `factor` times faster than real time, for tests
// against a printer on a pseudo-terminal: a 31 s status wait passes in a few
// real seconds while the bytes still cross a real tty.
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/host.h"

namespace qv::testing_support {

class WarpHost : public Host {
public:
    explicit WarpHost(int factor = 1) : factor_(factor), start_(std::chrono::steady_clock::now()) {}

    void Pump() override
    {
        if (onPump)
            onPump();
    }
    void Sleep(int ms) override
    {
        if (ms > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(std::int64_t(ms) * 1000 / factor_));
    }
    std::int64_t NowMs() override
    {
        const auto us =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count();
        return 1000000 + us * factor_ / 1000;
    }
    BoxAnswer ShowBox(const std::string& text, const std::string&, BoxKind kind) override
    {
        boxes.push_back(text);
        return kind == BoxKind::Question ? BoxAnswer::Yes : BoxAnswer::Ok;
    }
    void PlainBox(const std::string& text, const std::string&) override { boxes.push_back(text); }
    void DebugText(const std::string&) override {}

    std::function<void()> onPump;
    std::vector<std::string> boxes;

private:
    int factor_;
    std::chrono::steady_clock::time_point start_;
};

} // namespace qv::testing_support
