#pragma once
// The check sheet: memory read-back with its header fields, the communication
// test that fills them, the S-record conversion of a firmware file, the port
// log switch and the monitor button, and the option boxes the engine reads.
// A standalone frame; the main window places it and supplies its hooks.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "engine/comm_file.h"
#include "engine/qvid_file.h"
#include "flashtool/core/main_state.h"
#include "flashtool/core/read_back.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace qv {

class TCheckFrame : public QWidget {
    Q_OBJECT
public:
    // What the frame needs of the program; unset hooks do nothing.
    struct Hooks {
        ReadBackEngine* engine = nullptr;
        // The save dialog; false when cancelled. Default: the host's save chooser.
        std::function<bool(const std::string& proposal, std::string& path)> chooseSaveFile;
        // The port set-up page: its test button (fills the identification) and its record.
        std::function<void()> portTest;
        std::function<TCommFile()> commSettings;
        // The main window's busy mode (the write frame follows it).
        std::function<void(bool)> setBusy;
        // The write page's elapsed-time clock and stop flag.
        std::function<void()> startClock;
        std::function<void()> stopClock;
        std::function<bool()> stopFlag;
        std::function<void()> clearStopFlag;
        // The four port components' debug switch, the network search switch.
        std::function<void(bool)> setDebugPrint;
        std::function<void(bool)> findAllBoards;
        std::function<void()> showMonitor;
        std::function<void(const std::string&)> requestLine;
    };

    explicit TCheckFrame(MainState& state, QWidget* parent = nullptr);

    void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    const Hooks& GetHooks() const { return hooks_; }
    void ApplyLanguage();
    // The firmware list's files for the conversion box.
    void SetFirmFiles(const std::vector<std::string>& paths);
    // Shows the model's option values (after settings were loaded).
    void RefreshFromState();
    // The elapsed-time label that the write page's clock also writes.
    QLabel* TimerLabel() const { return timerLabel_; }

    void RadioButtonClick();
    void TestButtonClick();
    void UploadButtonClick();
    void CBitBtn2Click();

private:
    class View;
    QWidget* BuildUploadSheet();
    QWidget* BuildLogSheet();
    QWidget* BuildOptionSheet();
    void SetSheetBusy(bool busy);
    std::int32_t Language() const { return state_.Language; }

    MainState& state_;
    Hooks hooks_;
    std::vector<std::string> firmFiles_;

    QTabWidget* pages_ = nullptr;
    QLineEdit* upEdit01_ = nullptr;
    QLineEdit* upEdit02_ = nullptr;
    QRadioButton* radio1_ = nullptr;
    QRadioButton* radio2_ = nullptr;
    QLabel* hexLabel_ = nullptr;
    QLineEdit* cEdit1_ = nullptr;
    QLineEdit* cEdit2_ = nullptr;
    QLineEdit* cEdit3_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* percent_ = nullptr;
    QLabel* brLabel_ = nullptr;
    QLabel* timerLabel_ = nullptr;
    QLabel* retryLabel_ = nullptr;
    QPushButton* testButton_ = nullptr;
    QPushButton* uploadButton_ = nullptr;
    QComboBox* firmCombo_ = nullptr;
    QPushButton* convertButton_ = nullptr;
    QLabel* before_ = nullptr;
    QLabel* after_ = nullptr;
    QCheckBox* logCheck_ = nullptr;
    QPushButton* monitorButton_ = nullptr;
    QCheckBox* ptrIdCheck_ = nullptr;
    QCheckBox* info03Check_ = nullptr;
    QCheckBox* ether01Check_ = nullptr;
    QCheckBox* ether02Check_ = nullptr;
    QCheckBox* messageCheck_ = nullptr;
    QCheckBox* commTestCheck_ = nullptr;
    QCheckBox* closeCheck_ = nullptr;
    QLineEdit* closeWait_ = nullptr;
    bool refreshing_ = false;
};

} // namespace qv
