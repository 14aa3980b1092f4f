#pragma once
// SIGTERM and SIGINT as a close request of the main window: a caller that
// ends the program (a session, a service manager, a script, Ctrl+C) closes
// it the way its close box does, so a write in progress stops with its exit
// code and the programs clean up what they created, instead of the process
// dying with the printer left in its boot loader.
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
