#pragma once
// Romburn's main window: five sheets (port set-up, files, write, check,
// history) whose frames the pages fill, the set-up summary that follows the
// operator over the first three, the menus, the status bar, the
// notification-area icon, the start message of an unattended run, and every
// way of closing.
#include <QEvent>
#include <QMainWindow>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/qvid_file.h"
#include "flashtool/core/auto_write.h"
#include "flashtool/core/check_engine.h"
#include "flashtool/core/firm_list.h"
#include "flashtool/core/main_state.h"
#include "flashtool/core/options.h"
#include "flashtool/core/run_driver.h"
#include "flashtool/core/script_tree.h"
#include "flashtool/core/settings.h"
#include "flashtool/core/sheets.h"
#include "platform/qt/qt_translations.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QDialog;
class QLabel;
class QMenu;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;

namespace qv {

class AboutDialog;
class DebugForm;
class DebugLineStore;
class FileInfoForm;
class HistoryPage;
class MessagePanel;
class SwitchPanel;
class MessEditForm;
class OptionsDialog;
class TCheckFrame;
class CommSetupFrame;
class CommSetupPage;
class ScriptFrame;
class TFirmFileFrame;
class WritePage;

// The unattended start message (the first user message), with its parameters.
class AutoWriteEvent : public QEvent {
public:
    static const QEvent::Type kType;
    AutoWriteEvent(int wParam, int lParam) : QEvent(kType), wParam(wParam), lParam(lParam) {}
    const int wParam;
    const int lParam;
};

// Mouse messages of the notification-area icon.
inline constexpr int kTrayLeftDown = 0x201;
inline constexpr int kTrayLeftDoubleClick = 0x203;
inline constexpr int kTrayRightDown = 0x204;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(MainState& state, QWidget* parent = nullptr);
    ~MainWindow() override;

    QTabWidget* Pages() const { return pages_; }
    QWidget* Sheet(int index) const { return sheets_[static_cast<std::size_t>(index)]; }
    QWidget* Frame(int index) const { return frames_[static_cast<std::size_t>(index)]; }
    // The left panels of the first three sheets, and the summary that moves between them.
    QWidget* LeftPanel(int sheet) const { return panels_[static_cast<std::size_t>(sheet)]; }
    QWidget* ScriptFrame() const;
    ScriptTree& Tree() { return tree_; }
    WritePage* Writer() const { return writePage_; }
    TFirmFileFrame* FirmFileFrame() const { return firmFileFrame_; }
    HistoryPage* History() const { return historyPage_; }
    OptionsDialog* Options() const { return optionsDialog_; }
    MessEditForm* MessEdit() const { return messEditForm_; }
    AboutDialog* About() const { return aboutDialog_; }
    TCheckFrame* Check() const { return checkFrame_; }
    // The debug monitor and the lines it shows (any thread may add to them).
    DebugForm* Monitor() const { return debugForm_; }
    DebugLineStore& DebugLines() { return *debugLines_; }
    FileInfoForm* FileInfo() const { return fileInfoForm_; }
    MessagePanel* Messages() const { return messagePanel_; }
    SwitchPanel* Switch() const { return switchPanel_; }
    // Menu items and menus by name (hidden ones too); null for an unknown name.
    QAction* Item(const char* name) const;
    QMenu* Menu(const char* name) const;
    QMenu* TrayMenu() const { return popupMenu_; }
    QMenu* TrayMenuLeft() const { return popupMenuL_; }
    // Whether the desktop has a notification area; without one, what would go
    // there becomes a minimised window.
    bool TrayAvailable() const { return tray_ != nullptr; }

    // The program's path: the history's default file lies beside it.
    void SetProgramPath(const std::string& programPath);
    // The settings loader's environment for setup files opened from the menu;
    // without an adder of its own, the firmware list adds the files.
    void SetSettingsEnv(SettingsEnv env);
    // The firmware list that the file sheet shows.
    FirmFileList& FileList() { return *fileList_; }
    MainState& State() { return state_; }

    void SetRunStep(RunStep step) { runStep_ = std::move(step); }
    // The own settings file, and whether it was read at this start (only then
    // is it saved on close).
    void SetOwnSettings(const std::string& path, bool loaded);
    // The engine behind the check sheet, the self-print buttons and the
    // monitor; binds the engine's debug event to the monitor's lines.
    void BindCheckEngine(const CheckEngineAccess& access);

    // The port sheet over its page, placed once the engine exists: the page
    // then fills the set-up tree, enters the busy mode around its test and
    // gives the write sheet its printer.
    void PlacePortPage(CommSetupPage& page);
    CommSetupFrame* CommFrame() const { return commFrame_; }
    // After the command line or a setup file set the port record: the port
    // lists refilled, the record shown on the port sheet and on the tree.
    void ShowLoadedCommSettings();

    // Asked while busy before a close: answers whether the user agreed to stop.
    std::function<bool()> requestStop;
    // The identification record of the last communication test.
    std::function<TQVIDFile()> printerInfo;
    // The port page's interface flags of the identification record.
    std::function<void(std::uint32_t)> interfaceFlags;
    // The end of a check-sheet operation on the engine: leave write mode, close the port.
    std::function<void()> endCheckEngine;
    // The firmware list's paste, and whether the list (not the message list) is shown.
    std::function<void()> pasteFiles;
    std::function<bool()> fileListShown;
    // The check sheet's self print (both self-print buttons).
    std::function<void()> selfTest;
    // Shows a modal dialog; answers whether it was confirmed. Tests answer it.
    std::function<bool(QDialog&)> execDialog;

    // Busy mode: only the write page takes input; the menus are reduced.
    void SetBusy(bool busy);
    // Stores the language and refills the lists in it (ApplyLanguage follows).
    void SetLanguage(std::int32_t language);
    // Every text of the window, its pages and its dialogs; answers the text
    // rows that found no control.
    std::vector<std::string> ApplyLanguage();
    // The sheets for the user level; the sheet to keep in front when it stays shown.
    void ApplyUserLevel(int keepSheet = -1);
    void ApplyWindowState();
    void ApplyDebugPages();
    // The menu ticks that mirror the state (after a settings file was loaded).
    void SyncMenusFromState();
    void PageControlChange();
    // The title the task bar shows: the progress text of a write, or the
    // window's caption when the text is empty.
    void SetAppTitle(const std::string& text);
    void SetStatusText(const std::string& text);
    QString StatusText() const;
    void EndCheckOperation();
    void PostAutoWrite();

    // What the pages reach through the window.
    TQVIDFile GetPrinterInfo() const;
    void SetInterfaceFlags(std::uint32_t flags);
    // The port record as the port sheet shows it (an address still being
    // typed taken in when valid).
    TCommFile GetCommSettings();
    std::vector<std::string> GetFirmFiles() const
    {
        std::vector<std::string> paths;
        for (const TFirmFile& f : state_.FirmFiles)
            paths.push_back(f.FilePath);
        return paths;
    }
    void AddFileNode(const std::string& path);
    void RemoveFileNode(const std::string& path);
    void SetFileNodes(const std::vector<std::string>& paths);
    void SetCommNode(const TCommFile& comm);
    void SetPrinterNode(const TQVIDFile& printer);

    // Navigation between sheets and the menu handlers.
    void CommSetupFrameNextButtonClick();
    void FirmFileFrameNextButtonClick();
    void FirmFileFrameBeforeButtonClick();
    void DownLoadFrameBeforeButtonClick();
    void ShowTabSheetItemClick(int tag); // 1, 2, 3 and 5
    void FileSetupItemClick();
    void FileOpenScriptItemClick();
    void FileSaveScriptItemClick();
    void RunOnlyItemClick();
    void HistoryItemClick();
    void FileSetItemClick();
    void PortItemClick(int kind); // 0 COM, 1 LPT, 2 USB, 3 Ethernet
    void IFInformationItemClick();
    void NegoItemClick();
    void NoFlowItemClick();
    void JapaneseItemClick();
    void EnglishItemClick();
    void HelpAboutItemClick();
    void EditPasteItemClick();
    void PopupShowItemClick();
    void PopupHideItemClick();
    void OnTrayMessage(int mouseMessage);

    // The write run (the write page's start button, the tray's Execute and the unattended start).
    void DownLoadButtonClick();
    // Every close goes through here; the quit that follows is queued, so it
    // also works before the event loop runs.
    void CloseWindow();
    void CloseWindowDeferred();
    // A second instance asked for the window: show a hidden one, restore a
    // minimised one, raise it. Answers whether it was shown or restored.
    bool RaiseFromOtherInstance();

    bool WriteStarted() const { return writeStarted_; }
    bool Closing() const { return closing_; }
    int AutoWriteStarts() const { return gate_.Starts(); }

signals:
    // The port sheets and the two check boxes of the port page to show.
    void portSheetsChanged();
    // The firmware list was emptied or filled from a setup file.
    void fileListChanged();
    // The language changed: the file list re-sorts and relabels itself.
    void languageChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void customEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildMenus();
    void BuildTray();
    void BuildSheets();
    // The check sheet's hooks into this window, the write page and the monitor.
    void PlaceCheckSheet();
    QAction* AddItem(QMenu* menu, const char* name, bool checkable = false);
    void ShowTab(int sheet, bool shown);
    bool TabShown(int sheet) const;
    // Selects a shown sheet and runs PageControlChange once.
    void SelectSheet(int sheet);
    // The apply steps after the options dialog or a loaded setup file.
    // The values before the options dialog, and the sheet in front then.
    void ApplyOptions(const qv::Options* before = nullptr, int sheet = -1);
    // Answers the values before the dialog, or nothing when it was cancelled.
    std::optional<qv::Options> RunOptionsDialog();
    void PlaceOver(QWidget* dialog);
    bool FormClose();
    // A settings file left as it was: `what` happened to `path`, and why. In
    // a box where one shows; else on standard error, so that it is never unsaid.
    void SaySettingsLeft(const std::string& what, const std::string& path, const SettingsSaveFailure& failure);
    // The caption, or the progress text while a write shows one.
    void ShowCaption();
    // The port sheet's controls into the record, so that the run, the check
    // sheet and a save use the port, speed and frame the sheet shows.
    void TakeSheetSettings();
    void OnAutoWriteMessage(int lParam);
    // The firmware list's calls out to the tree, the sheets and the window.
    void BindFileList();
    // The pages and menus after a setup file was loaded.
    void AfterSetupLoaded(const LoadOutcome& loaded);
    // Language, window state and user level after a definition file replaced the set-up.
    void AfterDefinitionFile();
    // A setup file in place of the current set-up (menu and tree drop).
    LoadOutcome LoadSetupFile(const std::string& path);
    void TreeViewDropFiles(const std::string& path);
    // The communication test's busy mode: the check sheet and the write page too.
    void CommTestBusy(bool busy);

    MainState& state_;
    QTabWidget* pages_ = nullptr;
    std::array<QWidget*, kSheetCount> sheets_{};
    std::array<QWidget*, kSheetCount> frames_{};
    std::array<QWidget*, 3> panels_{}; // SPanel, FPanel, DPanel
    ScriptTree tree_;
    qv::ScriptFrame* scriptFrame_ = nullptr;
    CommSetupFrame* commFrame_ = nullptr;
    CommSetupPage* commPage_ = nullptr;
    std::vector<QWidget*> debugControls_;
    std::vector<QWidget*> portControls_; // debug controls that use the port
    std::vector<std::pair<QCheckBox*, bool MainState::*>> debugBoxes_;
    WritePage* writePage_ = nullptr;
    TFirmFileFrame* firmFileFrame_ = nullptr;
    HistoryPage* historyPage_ = nullptr;
    OptionsDialog* optionsDialog_ = nullptr;
    MessEditForm* messEditForm_ = nullptr;
    AboutDialog* aboutDialog_ = nullptr;
    TCheckFrame* checkFrame_ = nullptr;
    std::unique_ptr<DebugLineStore> debugLines_; // outlives the monitor that shows it
    DebugForm* debugForm_ = nullptr;
    CheckEngineAccess checkAccess_;
    FileInfoForm* fileInfoForm_ = nullptr;
    MessagePanel* messagePanel_ = nullptr;
    SwitchPanel* switchPanel_ = nullptr;
    QLabel* statusText_ = nullptr;
    std::vector<QAction*> busyHidden_; // file menu entries hidden while busy
    QMenu* popupMenu_ = nullptr;
    QMenu* popupMenuL_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    std::unique_ptr<FirmFileList> fileList_;
    QtTranslations qtTexts_; // Qt's own buttons and choosers in the window's language
    SettingsEnv settingsEnv_;
    RunStep runStep_;
    AutoWriteGate gate_;
    std::string ownSettingsPath_;
    QString progressTitle_;
    bool ownSettingsLoaded_ = false;
    bool writeStarted_ = false;
    bool closing_ = false;
    bool placed_ = false;
    bool inPageChange_ = false;
};

} // namespace qv
