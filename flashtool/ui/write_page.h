#pragma once
// The write page: printer, port and file labels, the four progress bars with
// their per-mille texts, the time-out count-down, the elapsed clock and the
// Execute, Stop and Prev buttons. It is the run driver's view.
#include <QElapsedTimer>
#include <QWidget>
#include <array>
#include <functional>

#include "flashtool/core/main_state.h"
#include "flashtool/core/run_driver.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QPlainTextEdit;
class QTimer;

namespace qv {

class WritePage : public QWidget, public RunView {
    Q_OBJECT
public:
    WritePage(MainState& state, std::string defaultHistoryPath, QWidget* parent = nullptr);

    void SetDefaultHistoryPath(std::string path) { defaultHistoryPath_ = std::move(path); }
    // The run this page shows (bound once the write engine exists).
    void SetRun(WriteRun* run) { run_ = run; }
    // Enters and leaves the main window's busy mode.
    std::function<void(bool)> setBusy;
    // The title the task bar shows (empty restores the window's caption).
    std::function<void(const std::string&)> setAppTitle;
    // The main window's status text, the notification-area menu's status
    // caption, its Execute and Stop items (running: Stop only), and its
    // second elapsed-time label.
    std::function<void(const std::string&)> setStatusText;
    std::function<void(const std::string&)> setPopupStatus;
    std::function<void(bool running)> setRunning;
    std::function<void(const std::string&)> showElapsed;
    // Told what the page shows, for a report beside the window: the file of
    // the run's list it shows, and each stage with its and the overall per mille.
    std::function<void(const std::string& path, int index)> fileShown;
    std::function<void(const std::string& stage, int perMille, int overall)> progressShown;

    // RunView
    void BeginWriteState() override;
    void EndWriteState() override;
    void ShowFileLabels(const std::vector<TFirmFile>& list, int index) override;
    void ShowPrinterName(const std::string& text) override;
    void ShowPrinterSerial(const std::string& text) override;
    void ResetProgress() override { ShowProgress(0, 100); }
    void StartClock() override;
    void StopClock() override;
    void Pump() override;
    void WriteHistoryRecord(int flag) override;

    // Engine events.
    void ShowProgress(int position, int phase) override;
    void ShowTimeout(int seconds, bool visible, int state) override;
    void AdvanceProgress(int step, int progressTarget) override;
    void ShowBaudRate(const std::string& text) override;
    void ShowStatusText(const std::string& text) override;
    void ShowCommPort(const TCommFile& comm);
    // The hidden debug check boxes of the write and check sheets.
    bool ShowVer() override { return state_.ShowVer; }
    bool SkipDlg() override { return state_.SkipDlg; }
    // The check sheet's box: the messages after each file follow the operator's settings.
    bool MessageCheckBox() override { return state_.Check.MessageCheckBox; }

    // Asks whether to stop the running write; true when a stop was requested.
    bool RequestStop();
    bool StopFlag() const { return run_ ? run_->StopFlag : localStop_; }
    void ClearStopFlag();
    // The elapsed-time clock from zero, for a check-sheet operation.
    void RestartClock();

    void ApplyLanguage();

    QPushButton* DownLoadButton() const { return downLoadButton_; }
    QPushButton* StopButton() const { return stopButton_; }
    QPushButton* BeforeButton() const { return beforeButton_; }
    QProgressBar* Bar(int i) const { return bars_[static_cast<std::size_t>(i)]; }
    QLabel* BarLabel(int i) const { return barLabels_[static_cast<std::size_t>(i)]; }
    QLabel* StartLabel() const { return startLabel_; }
    QLabel* TimeOutLabel(int i) const { return timeOutLabels_[static_cast<std::size_t>(i)]; }
    QLabel* AllTimerLabel() const { return allTimerLabel_; }
    QLabel* PortLabel() const { return labelIF_; }
    QLabel* PrinterNameLabel() const { return printerNameLabel_; }
    QLabel* FileNameLabel() const { return fileNameLabel_; }
    QLabel* PortPicture(int i) const { return imageIF_[static_cast<std::size_t>(i)]; }
    const std::string& PortName() const { return portName_; }

signals:
    void downLoadClicked();
    void beforeClicked();

private:
    void AllTimerTimer();

    MainState& state_;
    std::string defaultHistoryPath_;
    WriteRun* run_ = nullptr;
    bool localStop_ = false;

    QLabel* printerLabel_ = nullptr;
    QLabel* commLabel_ = nullptr;
    QLabel* fileLabel_ = nullptr;
    QLabel* runLabel_ = nullptr;
    QLabel* endLabel_ = nullptr;
    QLabel* allLabel_ = nullptr;
    std::array<QLabel*, 3> imageIF_{}; // serial and parallel, USB, network
    QLabel* printerNameLabel_ = nullptr;
    QLabel* printerSerialLabel_ = nullptr;
    QLabel* labelIF_ = nullptr;
    QLabel* fileNameLabel_ = nullptr;
    QPlainTextEdit* titleMemo_ = nullptr;
    QLabel* startLabel_ = nullptr;
    std::array<QProgressBar*, 4> bars_{};
    std::array<QLabel*, 4> barLabels_{};
    std::array<QLabel*, 2> timeOutLabels_{};
    QLabel* allTimerLabel_ = nullptr;
    QLabel* baudRateLabel_ = nullptr;
    QPushButton* downLoadButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* beforeButton_ = nullptr;
    QTimer* allTimer_ = nullptr;
    QElapsedTimer runClock_; // monotonic: midnight and month ends do not matter

    std::string portName_ = "CommPort";
    std::int32_t portKind_ = 0;
    bool inProgress_ = false;
    bool inTimeout_ = false;
};

} // namespace qv
