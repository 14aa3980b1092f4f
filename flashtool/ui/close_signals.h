#pragma once
// SIGTERM and SIGINT as a close request of the main window: a caller that
// ends an unattended run (a service manager, a script, Ctrl+C) stops the
// write the way closing the window does, and the exit code says so (70),
// instead of the process dying with the printer left in its boot loader.
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace qv {

class CloseOnSignal : public QObject {
    Q_OBJECT
public:
    // `onSignal` runs on the GUI thread, from the event loop or a pump.
    explicit CloseOnSignal(std::function<void()> onSignal, QObject* parent = nullptr);
    ~CloseOnSignal() override;
    bool Active() const { return notifier_ != nullptr; }

private:
    void Drain();

    std::function<void()> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace qv
