#pragma once
// Romburn's main window: five sheets (port set-up, files, write, check,
// history) whose frames the pages fill, the start message of an unattended
// run, and every way of closing.
#include <QMainWindow>
#include <QEvent>
#include <array>
#include <functional>
#include <string>

#include "auto_write.h"
#include "main_state.h"
#include "sheets.h"

class QTabWidget;

namespace qv {

class WritePage;
class HistoryPage;

// The unattended start message (the first user message), with its parameters.
class AutoWriteEvent : public QEvent {
public:
    static const QEvent::Type kType;
    AutoWriteEvent(int wParam, int lParam) : QEvent(kType), wParam(wParam), lParam(lParam) {}
    const int wParam;
    const int lParam;
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(MainState& state, QWidget* parent = nullptr);

    QTabWidget* Pages() const { return pages_; }
    QWidget* Sheet(int index) const { return sheets_[static_cast<std::size_t>(index)]; }
    QWidget* Frame(int index) const { return frames_[static_cast<std::size_t>(index)]; }
    WritePage* Writer() const { return writePage_; }
    HistoryPage* History() const { return historyPage_; }
    // The program's path: the history's default file lies beside it.
    void SetProgramPath(const std::string& programPath);
    // Busy mode: only the write page takes input.
    void SetBusy(bool busy);
    MainState& State() { return state_; }

    void SetRunStep(RunStep step) { runStep_ = std::move(step); }
    // The own settings file, and whether it was read at this start (only then
    // is it saved on close).
    void SetOwnSettings(const std::string& path, bool loaded);
    // Asked while busy before a close: answers whether the user agreed to stop.
    // Until the write page binds its own, question 61 is asked.
    std::function<bool()> requestStop;

    void ApplyLanguage();
    void ApplyUserLevel();
    void ApplyWindowState();
    void PostAutoWrite();

    // The write run (the write page's start button and the unattended start).
    void DownLoadButtonClick();
    // Every close goes through here; the quit that follows is queued, so it
    // also works before the event loop runs.
    void CloseWindow();
    void CloseWindowDeferred();
    // A second instance asked for the window: restore a minimised one, raise
    // it. Answers whether it was restored.
    bool RaiseFromOtherInstance();

    bool WriteStarted() const { return writeStarted_; }
    bool Closing() const { return closing_; }
    int AutoWriteStarts() const { return gate_.Starts(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    bool FormClose();
    void OnAutoWriteMessage(int lParam);

    MainState& state_;
    QTabWidget* pages_ = nullptr;
    std::array<QWidget*, kSheetCount> sheets_{};
    std::array<QWidget*, kSheetCount> frames_{};
    WritePage* writePage_ = nullptr;
    HistoryPage* historyPage_ = nullptr;
    RunStep runStep_;
    AutoWriteGate gate_;
    std::string ownSettingsPath_;
    bool ownSettingsLoaded_ = false;
    bool writeStarted_ = false;
    bool closing_ = false;
};

} // namespace qv
