// The main window's check sheet: its hooks into the window, the write page's
// clock and stop flag, the debug monitor, and the engine behind them.
#include <QLabel>

#include "flashtool/core/debug_lines.h"
#include "flashtool/ui/check_page.h"
#include "flashtool/ui/debug_form.h"
#include "flashtool/ui/main_window.h"
#include "flashtool/ui/write_page.h"

namespace qv {

void MainWindow::PlaceCheckSheet()
{
    // The write page's elapsed time also runs on the check sheet.
    writePage_->showElapsed = [this](const std::string& t) {
        checkFrame_->TimerLabel()->setText(QString::fromStdString(t));
    };
    TCheckFrame::Hooks h;
    h.commSettings = [this] { return GetCommSettings(); };
    h.setBusy = [this](bool busy) {
        SetBusy(busy);
        writePage_->setEnabled(!busy); // busy mode alone keeps the write frame open
    };
    h.startClock = [this] { writePage_->RestartClock(); };
    h.stopClock = [this] { writePage_->StopClock(); };
    // A close of the window during a read-back asks to stop through the write page.
    h.stopFlag = [this] { return writePage_->StopFlag(); };
    h.clearStopFlag = [this] { writePage_->ClearStopFlag(); };
    h.showMonitor = [this] {
        debugForm_->show();
        debugForm_->raise();
    };
    h.requestLine = [this](const std::string& text) { debugLines_->AddRequestText(text); };
    checkFrame_->SetHooks(std::move(h));
}

void MainWindow::BindCheckEngine(const CheckEngineAccess& access)
{
    checkAccess_ = access;
    // Before any port is used: the event may come from a port's own thread,
    // and the store takes lines from any thread.
    if (checkAccess_.bindDebugPrint) {
        DebugLineStore* lines = debugLines_.get();
        checkAccess_.bindDebugPrint(
            [lines](const char* bytes, int size, int kind) { lines->DebugPrint(bytes, size, kind); });
    }
    selfTest = checkAccess_.selfTest;
    TCheckFrame::Hooks h = checkFrame_->GetHooks();
    h.engine = checkAccess_.readBack;
    h.portTest = checkAccess_.portTest;
    h.setDebugPrint = checkAccess_.setDebugPrint;
    h.findAllBoards = checkAccess_.findAllBoards;
    checkFrame_->SetHooks(std::move(h));
    // The search follows a setting loaded before the engine existed.
    if (checkAccess_.findAllBoards)
        checkAccess_.findAllBoards(state_.Check.Ether01CheckBox);
}

} // namespace qv
