#pragma once
// The host of the Qt-free core inside the Qt program: pumping is Qt's event
// processing, boxes are message boxes, and an unattended run gets no box at
// all (its texts go to the console report and the debug sink instead).
#include <functional>
#include <memory>

#include "platform/host.h"

class QMessageBox;
class QWidget;

namespace qv {

class ConsoleReport;

// The message box of one kind, as the program shows it (not yet shown).
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const std::string& text, const std::string& caption,
                                            BoxKind kind);

class QtHost : public Host {
public:
    void Pump() override;
    void Sleep(int ms) override;
    void SleepUnless(const WakeSignal& signal, std::uint64_t seen, int ms) override { signal.WaitPast(seen, ms); }
    std::int64_t NowMs() override;
    BoxAnswer ShowBox(const std::string& text, const std::string& caption, BoxKind kind) override;
    void PlainBox(const std::string& text, const std::string& caption) override;
    void DebugText(const std::string& text) override;
    std::vector<std::string> Choose(const ChooserRequest& request) override;

    // Whether the run is unattended right now (read at every box).
    std::function<bool()> unattended;
    // The window that owns the boxes.
    std::function<QWidget*()> owner;
    // The debug monitor's input, once it exists.
    std::function<void(const std::string&)> debugSink;
    // Where texts without a box go, one line each; standard error when unset.
    ConsoleReport* report = nullptr;
    // No display: a box could never be answered, so none is shown, and a
    // question of an attended start is declined.
    bool headless = false;

private:
    bool Unattended() const { return unattended && unattended(); }
    void Report(const std::string& text, const std::string& caption, BoxKind kind);
};

} // namespace qv
