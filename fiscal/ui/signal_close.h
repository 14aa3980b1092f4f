#pragma once
// SIGTERM and SIGINT as a close of the main window: a session that ends, or
// Ctrl+C, closes Kalvane the way its close box does (an action in progress
// ends first), so the work folder is removed and the log gets its last line.
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace kv {

class SignalClose : public QObject {
    Q_OBJECT
public:
    // `onSignal` runs on the GUI thread, from the event loop or a pump.
    explicit SignalClose(std::function<void()> onSignal, QObject* parent = nullptr);
    ~SignalClose() override;

private:
    std::function<void()> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace kv
