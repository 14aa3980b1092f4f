#pragma once
// The host of Kalvane's core inside the Qt program: pumping is Qt's event
// processing; the error and information boxes are the coloured message
// window, the caution box the system error box, the question a yes/no box.
#include <functional>

#include "platform/host.h"

class QWidget;

namespace kv {

class KalvaneHost : public qv::Host {
public:
    void Pump() override;
    void Sleep(int ms) override;
    std::int64_t NowMs() override;
    qv::BoxAnswer ShowBox(const std::string& text, const std::string& caption, qv::BoxKind kind) override;
    void PlainBox(const std::string& text, const std::string& caption) override;
    void DebugText(const std::string& text) override;

    // The window that owns the boxes.
    std::function<QWidget*()> owner;
    // No window can be seen: a box would wait for an answer nobody can give.
    // Its text goes to standard error instead, and it answers as a box that
    // is closed: Ok, and No to a question.
    bool headless = false;
};

} // namespace kv
