#pragma once
// SIGTERM, SIGINT and SIGHUP as a close request of the main window: a caller
// that ends the program (a service manager, a script, Ctrl+C, a terminal or
// session that closes) closes it the way its close box does, so a write in
// progress stops at its next stop test with its exit code and the programs
// clean up what they created, instead of dying without a word. A stop in the
// middle of a transfer sends the printer nothing more: it stays in its boot
// loader's write mode, as after a stop from the window, until the next write.
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace qv {

// Catches the signals from now until the process ends, before the toolkit
// starts: what comes before a CloseOnSignal exists waits for it.
void CatchCloseSignals();

class CloseOnSignal : public QObject {
    Q_OBJECT
public:
    // `onSignal` runs on the GUI thread, from the event loop or a pump.
    explicit CloseOnSignal(std::function<void()> onSignal, QObject* parent = nullptr);
    ~CloseOnSignal() override;
    bool Active() const { return notifier_ != nullptr; }
    // Whether a signal has come: one waiting now is taken at once, as the
    // event loop would take it, so a start-up that runs no loop yet can stop.
    bool Received();

private:
    void Drain();

    std::function<void()> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
    bool received_ = false;
};

} // namespace qv
