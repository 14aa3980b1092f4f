/*
 * Builds the main window with its five sheets, menus and notification icon, and keeps them in step
 * with the shared state_. Menu items, dialogs and loaded settings write to state_ first;
 * ApplyLanguage, SyncMenusFromState, ApplyDebugPages and ApplyUserLevel then bring the widgets
 * into line with it. PageControlChange refills the sheet that comes to the front and moves the one
 * script frame to it. A write starts in DownLoadButtonClick, whether from the write page, the
 * icon's menu or the posted auto-write event. Closing goes through FormClose, which may refuse,
 * and which saves the settings before the program is told to quit.
 */
#include "flashtool/ui/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "engine/writer/comm_test.h"
#include "flashtool/core/debug_lines.h"
#include "flashtool/core/history.h"
#include "flashtool/core/message_sink.h"
#include "flashtool/core/message_table.h"
#include "flashtool/core/shut_down.h"
#include "flashtool/ui/apply_language.h"
#include "flashtool/ui/check_page.h"
#include "flashtool/ui/comm_setup_frame.h"
#include "flashtool/ui/debug_form.h"
#include "flashtool/ui/file_info_form.h"
#include "flashtool/ui/firm_file_frame.h"
#include "flashtool/ui/history_page.h"
#include "flashtool/ui/message_panel.h"
#include "flashtool/ui/options_dialog.h"
#include "flashtool/ui/pictures.h"
#include "flashtool/ui/script_frame.h"
#include "flashtool/ui/small_dialogs.h"
#include "flashtool/ui/text_fit.h"
#include "flashtool/ui/write_page.h"
#include "platform/path_parts.h"

namespace qv {

// Carries the message number's distance from 0x400 over into Qt's range for a program's own
// events: a number of 0x405 would become QEvent::User + 5.
const QEvent::Type AutoWriteEvent::kType = static_cast<QEvent::Type>(QEvent::User + (kWmAutoWrite - 0x400));

namespace {

constexpr int kClientWidth = 472;
// Without the menu bar, whose height the constructor adds.
constexpr int kClientHeight = 314;
// The size of the left panels, and also of the script frame that PageControlChange lays over them.
constexpr int kPanelWidth = 156;
constexpr int kPanelHeight = 217;

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

// The order matters. The file list comes before the sheets, since the file frame holds a reference
// to it, and the sheets come before BindFileList, which connects to that frame. The dialogs, menus
// and icon menus follow, because the write page's callbacks look up items in them. The calls at
// the end bring the finished widgets into line with state_.
MainWindow::MainWindow(MainState& state, QWidget* parent) : QMainWindow(parent), state_(state)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setWindowIcon(PictureIcon(Picture::App));
    // The dialogs of this window are run through this function, so replacing it replaces the modal
    // loop for them. True means the dialog was accepted.
    execDialog = [](QDialog& d) { return d.exec() == QDialog::Accepted; };
    UseFixedWindowFont(this);
    fileList_ = std::make_unique<FirmFileList>(state_, SettingsEnv{});
    settingsEnv_ = fileList_->Env();
    BuildSheets();
    BindFileList();
    BuildMenus();

    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    statusText_ = new QLabel(bar);
    statusText_->setObjectName(QStringLiteral("StatusText"));
    bar->addWidget(statusText_, 1);
    setStatusBar(bar);

    // Created once, living as long as the window.
    aboutDialog_ = new AboutDialog(state_, this);
    messEditForm_ = new MessEditForm(state_, this);
    fileInfoForm_ = new FileInfoForm(state_, this);
    // The lambda asks for execDialog when it is called, so a function set later is used here too.
    messagePanel_->SetMessEditForm(messEditForm_, [this](QDialog& d) { return execDialog(d); });
    optionsDialog_ = new OptionsDialog(state_, this);
    debugLines_ = std::make_unique<DebugLineStore>();
    debugForm_ = new DebugForm(*debugLines_, this);
    BuildTray();

    requestStop = [this] { return writePage_->RequestStop(); };
    writePage_->setBusy = [this](bool busy) { SetBusy(busy); };
    writePage_->setAppTitle = [this](const std::string& t) { SetAppTitle(t); };
    writePage_->setStatusText = [this](const std::string& t) { SetStatusText(t); };
    writePage_->setPopupStatus = [this](const std::string& t) { Item("PopupStatusItem")->setText(Q(t)); };
    writePage_->setRunning = [this](bool running) {
        Item("PopupExecuteItem")->setEnabled(!running);
        Item("PopupStopItem")->setEnabled(running);
    };
    PlaceCheckSheet();
    connect(writePage_, &WritePage::downLoadClicked, this, [this] { DownLoadButtonClick(); });
    connect(writePage_, &WritePage::beforeClicked, this, [this] { DownLoadFrameBeforeButtonClick(); });
    // Connected after the tabs were added: the first added tab becomes current and would otherwise
    // call PageControlChange before the widgets it uses exist.
    connect(pages_, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });

    // The client area is fixed; the menu bar lies above it.
    setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    SetAppTitle(std::string());
    ApplyLanguage();
    ApplyDebugPages();
    SyncMenusFromState();
    // Called by hand, because the sheet in front became current before the signal was connected.
    PageControlChange();
}

// Child widgets are normally deleted by the base class, after members such as tree_ and
// debugLines_ are gone. Whatever could still reach those members is therefore cut off or deleted
// here first.
MainWindow::~MainWindow()
{
    if (tray_)
        tray_->hide(); // the icon lives no longer than the window
    delete debugForm_; // before the lines it shows
    // The port page may be gone already, and the tree goes before the
    // widgets: nothing may reach either while the sheets are torn down.
    disconnect(pages_, nullptr, this, nullptr);
    // This function and the next hold a reference to the port page, which need not outlive the
    // window.
    printerInfo = nullptr;
    interfaceFlags = nullptr;
    commPage_ = nullptr;
    tree_.OnChanged = nullptr;
    // The frame was built on tree_, so it is deleted while the tree still exists.
    delete scriptFrame_;
}

// Creates the sheets in index order and records each sheet, frame and left panel in arrays that
// the rest of the class indexes by sheet number. The port sheet gets an empty frame that
// PlacePortPage replaces later. The debug controls come last, as they are placed on sheets that
// must already exist.
void MainWindow::BuildSheets()
{
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl"));
    static const char* const frameNames[kSheetCount] = {"CommSetupFrame", "FirmFileFrame", "DownLoadFrame",
                                                        "CheckFrame", "HistoryFrame"};
    static const char* const panelNames[3] = {"SPanel", "FPanel", "DPanel"};
    scriptFrame_ = new qv::ScriptFrame(tree_, state_, this);
    scriptFrame_->LoadDroppedSettings = [this](const std::string& path) { TreeViewDropFiles(path); };
    // Each sheet: the left panel and the frame side by side, the debug
    // controls in a row beneath across the whole sheet.
    std::array<QVBoxLayout*, kSheetCount> rows{};
    QVBoxLayout* commLeft = nullptr; // under the port sheet's summary: its debug panel
    for (int i = 0; i < kSheetCount; ++i) {
        auto* sheet = new QWidget(pages_);
        sheet->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
        auto* outer = new QVBoxLayout(sheet);
        outer->setContentsMargins(3, 3, 3, 3);
        outer->setSpacing(2);
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        outer->addLayout(row, 1);
        rows[static_cast<std::size_t>(i)] = outer;
        // The first three sheets have a left panel, which is where the script frame can go; the
        // check and history sheets use the whole width.
        if (i < 3) {
            auto* panel = new QWidget(sheet);
            panel->setObjectName(QString::fromLatin1(panelNames[i]));
            panel->setFixedSize(kPanelWidth, kPanelHeight);
            auto* left = new QVBoxLayout;
            left->setSpacing(2);
            left->addWidget(panel);
            // Keeps the panel at the top. On the port sheet the debug panel is added behind this
            // stretch and so sits at the bottom.
            left->addStretch(1);
            row->addLayout(left);
            if (i == kSheetComm)
                commLeft = left;
            panels_[static_cast<std::size_t>(i)] = panel;
        }
        QWidget* frame;
        if (i == kSheetExecute) {
            frame = writePage_ = new WritePage(state_, std::string(), sheet);
        } else if (i == kSheetHistory) {
            frame = historyPage_ = new HistoryPage(state_, sheet);
        } else if (i == kSheetFile) {
            frame = firmFileFrame_ = new TFirmFileFrame(state_, *fileList_, sheet);
        } else if (i == kSheetCheck) {
            frame = checkFrame_ = new TCheckFrame(state_, sheet);
        } else {
            frame = new QFrame(sheet); // filled by the pages of these sheets
            frame->setObjectName(QString::fromLatin1(frameNames[i]));
        }
        if (i == kSheetFile) {
            // The file list page holds the switch and, in the list's place, the message list.
            switchPanel_ = new SwitchPanel(state_, frame);
            messagePanel_ = new MessagePanel(state_, frame);
            // The switch and the message panel are created inside the file frame first, then
            // handed to it for placing.
            firmFileFrame_->PlaceSwitch(switchPanel_, switchPanel_->SpeedButtonF(), switchPanel_->SpeedButtonM());
            firmFileFrame_->PlaceMessages(messagePanel_);
            // The frame swaps the two lists itself on the buttons' toggles; these signals tell the
            // message panel about the choice.
            connect(switchPanel_, &SwitchPanel::fileListClicked, messagePanel_, &MessagePanel::SpeedButtonFClick);
            connect(switchPanel_, &SwitchPanel::messageListClicked, messagePanel_, &MessagePanel::SpeedButtonMClick);
        }
        row->addWidget(frame, 1);
        // The caption is empty until ApplyLanguage fills it in.
        pages_->addTab(sheet, QString());
        sheets_[static_cast<std::size_t>(i)] = sheet;
        frames_[static_cast<std::size_t>(i)] = frame;
    }
    setCentralWidget(pages_);

    // Debug controls: shown with DebugPages, each bound to the switch it drives.
    auto check = [this](QWidget* parent, const char* name, const QString& text, bool MainState::*field) {
        // The member pointer ties the box to one bool in state_. A tick writes it, and
        // SyncMenusFromState goes through debugBoxes_ to bring the box up to date after a load.
        auto* box = new QCheckBox(text, parent);
        box->setObjectName(QString::fromLatin1(name));
        // Set before the signal is connected, so building the box does not write to state_.
        box->setChecked(state_.*field);
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) { state_.*field = on; });
        debugBoxes_.emplace_back(box, field);
        return box;
    };
    auto selfButton = [this](QWidget* parent, const char* name, const QString& text) {
        auto* button = new QPushButton(text, parent);
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QPushButton::clicked, this, [this] {
            // The test callback is optional, and the port must be free for it.
            if (selfTest && state_.Busy == 0)
                selfTest();
        });
        // SetBusy disables the controls in this list while the port is in use.
        portControls_.push_back(button);
        return button;
    };
    auto* idPanel = new QFrame(sheets_[kSheetComm]);
    idPanel->setObjectName(QStringLiteral("IDPanel"));
    idPanel->setFrameStyle(QFrame::StyledPanel);
    idPanel->setFixedWidth(kPanelWidth);
    auto* idRow = new QHBoxLayout(idPanel);
    idRow->setContentsMargins(2, 0, 2, 0);
    idRow->setSpacing(2);
    idRow->addWidget(check(idPanel, "VerCheck", QStringLiteral("VerCheck"), &MainState::VerCheck));
    idRow->addWidget(selfButton(idPanel, "Button1", QStringLiteral("Self Print")));
    idRow->addStretch(1);
    commLeft->addWidget(idPanel); // the port sheet keeps its whole height
    debugControls_.push_back(idPanel);

    auto* debugRow = new QHBoxLayout;
    debugRow->setSpacing(2);
    QWidget* sheet3 = sheets_[kSheetExecute];
    for (QWidget* w : std::initializer_list<QWidget*>{
             check(sheet3, "CBWriteFile", QStringLiteral("WriteFile"), &MainState::CBWriteFile),
             check(sheet3, "SkipDlg", QStringLiteral("SkipDlg"), &MainState::SkipDlg),
             check(sheet3, "ShowVer", QStringLiteral("VerChk"), &MainState::ShowVer),
             selfButton(sheet3, "SelfTestBtn", QStringLiteral("Self"))}) {
        // Placed in the row and also recorded, so that ApplyDebugPages can hide it. The box added
        // after the loop is not recorded and stays visible.
        debugRow->addWidget(w);
        debugControls_.push_back(w);
    }
    // Shown in every mode: a printer that needs its path-through mode gets it without debug mode.
    debugRow->addWidget(check(sheet3, "QVPrinterItem", QStringLiteral("QV Printer"), &MainState::QVPrinterItem));
    debugRow->addStretch(1);
    rows[kSheetExecute]->addLayout(debugRow);
}

// Creates an action without a handler. The object name is what Item() searches for later, so
// renaming an item here means changing the lookups as well.
QAction* MainWindow::AddItem(QMenu* menu, const char* name, bool checkable)
{
    auto* action = new QAction(menu);
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(checkable);
    menu->addAction(action);
    return action;
}

// Builds the menus with empty captions, which the interface texts fill in by language; the port
// kinds and Paste get theirs here. Entries put into busyHidden_ disappear during a run, and Exit
// is left out of that list so that it can still be reached.
void MainWindow::BuildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    auto menu = [bar](const char* name) {
        auto* m = new QMenu(bar);
        m->setObjectName(QString::fromLatin1(name));
        bar->addMenu(m);
        return m;
    };
    auto on = [this](QAction* a, void (MainWindow::*handler)()) {
        // Uses triggered, which a user's click sends and setChecked does not. The many setChecked
        // calls in this class can therefore set a tick without running the handler.
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return a;
    };

    QMenu* file = menu("FileItem");
    busyHidden_.push_back(on(AddItem(file, "FileSetupItem"), &MainWindow::FileSetupItemClick));
    busyHidden_.push_back(file->addSeparator());
    busyHidden_.push_back(on(AddItem(file, "FileOpenScriptItem"), &MainWindow::FileOpenScriptItemClick));
    busyHidden_.push_back(on(AddItem(file, "FileSaveScriptItem"), &MainWindow::FileSaveScriptItemClick));
    AddItem(file, "MessageEditItem")->setVisible(false); // a caption only
    busyHidden_.push_back(file->addSeparator());
    QAction* exit = AddItem(file, "FileExitItem");
    exit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(exit, &QAction::triggered, this, [this] { CloseWindow(); });

    QMenu* view = menu("ShowItem");
    auto* sheetGroup = new QActionGroup(this);
    // A tag is the sheet index plus one: tag 1 belongs to sheet 0 and tag 5 to sheet 4.
    for (int tag = 1; tag <= kSheetCount; ++tag) {
        const QByteArray name = QStringLiteral("ShowTabSheet%1Item").arg(tag).toLatin1();
        QAction* item = AddItem(view, name.constData(), true);
        item->setVisible(false);
        item->setActionGroup(sheetGroup);
        // The check sheet is not reached through this menu; ApplyDebugPages decides whether it
        // shows.
        if (tag == 4)
            item->setEnabled(false);
        else
            connect(item, &QAction::triggered, this, [this, tag] { ShowTabSheetItemClick(tag); });
    }
    on(AddItem(view, "RunOnlyItem", true), &MainWindow::RunOnlyItemClick);
    on(AddItem(view, "HistoryItem", true), &MainWindow::HistoryItemClick);
    auto* commSet = new QMenu(view);
    commSet->setObjectName(QStringLiteral("CommSetItem"));
    view->addMenu(commSet);
    static const char* const portItems[4] = {"COMItem", "LPTItem", "USBItem", "EthernetItem"};
    static const char* const portTexts[4] = {"COM", "LPT", "USB", "Ethernet"};
    // The kind number is the position in these arrays, and PortItemClick uses the same order.
    // Reordering one means reordering the other.
    for (int kind = 0; kind < 4; ++kind) {
        QAction* item = AddItem(commSet, portItems[kind], true);
        item->setText(QString::fromLatin1(portTexts[kind]));
        connect(item, &QAction::triggered, this, [this, kind] { PortItemClick(kind); });
    }
    commSet->addSeparator();
    on(AddItem(commSet, "NegoItem", true), &MainWindow::NegoItemClick);
    on(AddItem(commSet, "NoFlowItem", true), &MainWindow::NoFlowItemClick);
    on(AddItem(view, "FileSetItem", true), &MainWindow::FileSetItemClick);
    // Never shown: the settings file ticks it (and so shows the boxes).
    on(AddItem(view, "IFInformationItem", true), &MainWindow::IFInformationItemClick)->setVisible(false);
    view->addSeparator();
    // An action group is exclusive by default, so ticking one language unticks the other.
    auto* languages = new QActionGroup(this);
    on(AddItem(view, "JapaneseItem", true), &MainWindow::JapaneseItemClick)->setActionGroup(languages);
    on(AddItem(view, "EnglishItem", true), &MainWindow::EnglishItemClick)->setActionGroup(languages);

    QMenu* help = menu("HelpItem");
    AddItem(help, "HelpHelpItem")->setVisible(false); // a caption only
    on(AddItem(help, "HelpAboutItem"), &MainWindow::HelpAboutItemClick);

    // Hidden, yet Ctrl+V still answers: the item is also the window's own action.
    QMenu* edit = menu("Edit1");
    edit->menuAction()->setVisible(false);
    QAction* paste = AddItem(edit, "EditPasteItem");
    paste->setText(QStringLiteral("Paste"));
    paste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    // A shortcut needs its action on a visible widget, and the menu that holds this one is hidden.
    addAction(paste);
    on(paste, &MainWindow::EditPasteItemClick);
}

// Both menus are built before the test for a notification area. The write page's callbacks look up
// items in them by name even when no icon can be shown, so the early return must stay behind them.
void MainWindow::BuildTray()
{
    popupMenu_ = new QMenu(this);
    popupMenu_->setObjectName(QStringLiteral("PopupMenu"));
    QAction* show = AddItem(popupMenu_, "PopupShowItem");
    show->setText(QStringLiteral("Show Window"));
    connect(show, &QAction::triggered, this, [this] { PopupShowItemClick(); });
    QAction* hide = AddItem(popupMenu_, "PopupHideItem");
    hide->setText(QStringLiteral("Hide Window"));
    connect(hide, &QAction::triggered, this, [this] { PopupHideItemClick(); });
    popupMenu_->addSeparator();
    QAction* exit = AddItem(popupMenu_, "PopupExitItem");
    exit->setText(QStringLiteral("Exit"));
    connect(exit, &QAction::triggered, this, [this] { CloseWindow(); });

    popupMenuL_ = new QMenu(this);
    popupMenuL_->setObjectName(QStringLiteral("PopupMenuL"));
    QAction* status = AddItem(popupMenuL_, "PopupStatusItem");
    status->setText(QStringLiteral("Romburn"));
    status->setIcon(PictureIcon(Picture::App));
    popupMenuL_->addSeparator();
    QAction* execute = AddItem(popupMenuL_, "PopupExecuteItem");
    execute->setText(QStringLiteral("Execute"));
    connect(execute, &QAction::triggered, this, [this] { DownLoadButtonClick(); });
    QAction* stop = AddItem(popupMenuL_, "PopupStopItem");
    stop->setText(QStringLiteral("Stop"));
    // Execute and Stop are opposites: the setRunning callback swaps them when a write starts and
    // ends.
    stop->setEnabled(false);
    connect(stop, &QAction::triggered, this, [this] { writePage_->RequestStop(); });

    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    tray_ = new QSystemTrayIcon(PictureIcon(Picture::App), this);
    tray_->setObjectName(QStringLiteral("TrayIcon"));
    tray_->setToolTip(QStringLiteral("Romburn"));
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
        case QSystemTrayIcon::Trigger: OnTrayMessage(kTrayLeftDown); break;
        case QSystemTrayIcon::DoubleClick: OnTrayMessage(kTrayLeftDoubleClick); break;
        case QSystemTrayIcon::Context: OnTrayMessage(kTrayRightDown); break;
        default: break;
        }
    });
    tray_->show();
}

// Gives null when no action has that name. Callers here use the result at once, so a name passed
// in has to match one given in BuildMenus or BuildTray.
QAction* MainWindow::Item(const char* name) const
{
    return qobject_cast<QAction*>(FindNamed(const_cast<MainWindow*>(this), QString::fromLatin1(name)));
}

QMenu* MainWindow::Menu(const char* name) const
{
    return qobject_cast<QMenu*>(FindNamed(const_cast<MainWindow*>(this), QString::fromLatin1(name)));
}

// The directory is handed on before env may be moved away. An env that brings no addFiles of its
// own is replaced as a whole by the file list's.
void MainWindow::SetSettingsEnv(SettingsEnv env)
{
    fileList_->SetProgramDir(env.programDir);
    settingsEnv_ = env.addFiles ? std::move(env) : fileList_->Env();
}

// Connects the core's file list with the views. A change in the list comes back through these
// hooks to the tree, the rows, the Add button and the message list, so code that changes the list
// does not update the views itself.
void MainWindow::BindFileList()
{
    FirmListHooks h;
    h.addFileNode = [this](const std::string& path) { AddFileNode(path); };
    h.removeFileNode = [this](const std::string& path) { RemoveFileNode(path); };
    h.setFileNodes = [this](const std::vector<std::string>& paths) { SetFileNodes(paths); };
    h.rowsChanged = [this] {
        firmFileFrame_->Refresh();
        emit fileListChanged();
    };
    h.addEnabled = [this](bool on) { firmFileFrame_->SetAddEnabled(on); };
    h.buildMessageList = [this] { messagePanel_->BuildMessageList(); };
    // A definition file taken through the file list gets the same treatment as one dropped on the
    // tree: first the data, then the texts, the window and the sheets.
    h.definitionLoaded = [this](const LoadOutcome& loaded) {
        AfterSetupLoaded(loaded);
        AfterDefinitionFile();
    };
    fileList_->SetHooks(std::move(h));
    firmFileFrame_->showFileProperty = [this](const TFirmFile& entry) {
        // Filled before it is placed, because PlaceOver sizes the form to its contents.
        fileInfoForm_->SetFileInfo(entry);
        PlaceOver(fileInfoForm_);
        execDialog(*fileInfoForm_);
    };
    connect(firmFileFrame_, &TFirmFileFrame::beforeClicked, this, [this] { FirmFileFrameBeforeButtonClick(); });
    connect(firmFileFrame_, &TFirmFileFrame::nextClicked, this, [this] { FirmFileFrameNextButtonClick(); });
    // The rows show the date in the order of the chosen language, so they are rebuilt when it
    // changes.
    connect(this, &MainWindow::languageChanged, firmFileFrame_, &TFirmFileFrame::Refresh);
    pasteFiles = [this] { firmFileFrame_->PasteFiles(); };
    fileListShown = [this] { return firmFileFrame_->FileListShown(); };
}

// Gives the history page and the writer the same default file, so the page shows what the runs
// record.
void MainWindow::SetProgramPath(const std::string& programPath)
{
    const std::string def = DefaultHistoryPath(programPath);
    historyPage_->SetDefaultPath(def);
    writePage_->SetDefaultHistoryPath(def);
}

// The path is where FormClose saves on exit and resets a one-shot auto write; the flag goes into
// its decision.
void MainWindow::SetOwnSettings(const std::string& path, bool loaded)
{
    ownSettingsPath_ = path;
    ownSettingsLoaded_ = loaded;
}

void MainWindow::ShowTab(int sheet, bool shown)
{
    // A disabled tab is what Ctrl+Tab and Ctrl+Shift+Tab skip.
    pages_->setTabEnabled(sheet, shown);
    pages_->setTabVisible(sheet, shown);
}

bool MainWindow::TabShown(int sheet) const
{
    return pages_->isTabVisible(sheet);
}

void MainWindow::SelectSheet(int sheet)
{
    if (!TabShown(sheet))
        return; // a hidden sheet cannot be reached in any way
    // Selecting the sheet already in front sends no change signal, so its contents are refreshed
    // by a direct call.
    if (pages_->currentIndex() == sheet)
        PageControlChange();
    else
        pages_->setCurrentIndex(sheet); // PageControlChange through the change event
}

// Sets the busy state that other handlers test and locks the port, file and history sheets. The
// check sheet is left to its callers. Commands that could disturb a run are hidden, not just
// disabled.
void MainWindow::SetBusy(bool busy)
{
    state_.Busy = busy ? 1 : 0;
    for (int i : {kSheetComm, kSheetFile, kSheetHistory})
        frames_[static_cast<std::size_t>(i)]->setEnabled(!busy);
    // The write page stays usable during a run because its Stop button is on it.
    frames_[kSheetExecute]->setEnabled(true);
    for (QWidget* w : portControls_)
        w->setEnabled(!busy);
    for (QAction* a : busyHidden_)
        a->setVisible(!busy);
    Menu("ShowItem")->menuAction()->setVisible(!busy);
    Menu("HelpItem")->menuAction()->setVisible(!busy);
}

// Stores the language and redraws what is built from data: the history rows here and the file rows
// through the signal. The captions of the controls need ApplyLanguage in addition.
void MainWindow::SetLanguage(std::int32_t language)
{
    state_.Language = language;
    historyPage_->FillHistoryList();
    emit languageChanged();
}

// Puts the texts for state_.Language on the window, so the language has to be stored first. The
// pages then add texts of their own, and the fitting comes last because it has to measure the
// final texts. Returns what ApplyInterfaceTexts reported as missing.
std::vector<std::string> MainWindow::ApplyLanguage()
{
    qtTexts_.Use(state_.Language == kLangJapanese ? QStringLiteral("ja") : QString()); // else Qt's English
    std::vector<std::string> missing = ApplyInterfaceTexts(this, state_.Language, state_.FileSetItem);
    writePage_->ApplyLanguage();
    checkFrame_->ApplyLanguage();
    if (commFrame_)
        commFrame_->Refresh(); // the port lists' not-found marker
    ShowCaption();
    FitControlsToTexts(this);
    return missing;
}

// Shows and hides the sheets for the user level and then picks the sheet in front. A keepSheet
// that is still visible stays there; -1, or a sheet just hidden, gives the layout's own choice.
// With level 1, for instance, History is unticked and disabled and RunOnly is ticked.
void MainWindow::ApplyUserLevel(int keepSheet)
{
    const SheetLayout layout = SheetsForUserLevel(state_);
    QAction* runOnly = Item("RunOnlyItem");
    QAction* history = Item("HistoryItem");
    // The History item and its sheet never disagree: the sheet stays while
    // the item is ticked, and the write sheet alone unticks it.
    if (state_.UserLevel == 1)
        history->setChecked(false);
    for (int i : {kSheetComm, kSheetFile, kSheetExecute, kSheetHistory})
        ShowTab(i, layout.visible[static_cast<std::size_t>(i)] || (i == kSheetHistory && history->isChecked()));
    runOnly->setVisible(true);
    history->setVisible(true);
    // With the write sheet alone the items of the other sheets are out of effect.
    for (const char* name : {"HistoryItem", "FileSetItem"})
        Item(name)->setEnabled(state_.UserLevel != 1);
    Menu("CommSetItem")->menuAction()->setEnabled(state_.UserLevel != 1);
    runOnly->setChecked(state_.UserLevel == 1);
    // A run in progress overrides the layout: going back stays blocked until it ends.
    writePage_->BeforeButton()->setEnabled(layout.beforeButtonEnabled && state_.Busy == 0);
    SelectSheet(keepSheet >= 0 && TabShown(keepSheet) ? keepSheet : layout.current);
}

// Applies one setting in three places: the debug controls on the sheets, the check sheet's tab and
// the tree. Needed after each load that may have changed DebugPages.
void MainWindow::ApplyDebugPages()
{
    const bool debug = state_.DebugPages != 0;
    for (QWidget* w : debugControls_)
        w->setVisible(debug);
    ShowTab(kSheetCheck, debug);
    tree_.DebugPages = debug;
}

// 1 minimises the window, 2 hides it, and any other value shows it normally.
void MainWindow::ApplyWindowState()
{
    switch (state_.WindowState) {
    case 1: showMinimized(); break;
    case 2:
        PopupHideItemClick(); // without a notification area: a minimised window
        break;
    default: showNormal(); break;
    }
}

// Copies the state into the ticks after a load. The menu handlers do not run, as they listen to
// clicks. The debug boxes do report a change, but they write back the value just read.
void MainWindow::SyncMenusFromState()
{
    Item("FileSetItem")->setChecked(state_.FileSetItem);
    Item("COMItem")->setChecked(state_.COMItem);
    Item("LPTItem")->setChecked(state_.LPTItem);
    Item("USBItem")->setChecked(state_.USBItem);
    Item("EthernetItem")->setChecked(state_.EthernetItem);
    Item("NegoItem")->setChecked(state_.NegoItem);
    Item("NoFlowItem")->setChecked(state_.NoFlowItem);
    Item("IFInformationItem")->setChecked(state_.IFInformationItem);
    Item("RunOnlyItem")->setChecked(state_.UserLevel == 1);
    for (const auto& [box, field] : debugBoxes_)
        box->setChecked(state_.*field);
    checkFrame_->RefreshFromState();
}

void MainWindow::PageControlChange()
{
    // Selecting sheets or setting ticks below must not lead back into this function while it is
    // still running.
    if (inPageChange_)
        return;
    inPageChange_ = true;
    tree_.ForgetNodes();
    ShowCaption();
    const int sheet = pages_->currentIndex();
    // During a run the labels belong to that run and are left alone.
    if (sheet == kSheetExecute && state_.Busy == 0) {
        writePage_->ShowFileLabels(state_.FirmFiles, 0);
        const TQVIDFile printer = GetPrinterInfo();
        writePage_->ShowPrinterName(printer.ModelName);
        writePage_->ShowPrinterSerial(printer.SerialNumber);
        // Also stores what the port sheet shows in state_.Comm; see GetCommSettings.
        writePage_->ShowCommPort(GetCommSettings());
    }
    scriptFrame_->setVisible(sheet != kSheetHistory);
    // The empty name reloads the current history file.
    if (sheet == kSheetHistory)
        historyPage_->LoadHistory(std::string());
    // There is one script frame for three sheets, so it moves into the panel of the sheet in
    // front. On the check sheet it stays in the panel where it was last.
    if (sheet >= kSheetComm && sheet <= kSheetExecute) {
        QWidget* panel = panels_[static_cast<std::size_t>(sheet)];
        if (scriptFrame_->parentWidget() != panel) {
            scriptFrame_->setParent(panel);
            // Changing the parent hides a widget, so it has to be shown again.
            scriptFrame_->setVisible(true);
        }
        scriptFrame_->setGeometry(0, 0, kPanelWidth, kPanelHeight);
        Item(QStringLiteral("ShowTabSheet%1Item").arg(sheet + 1).toLatin1().constData())->setChecked(true);
    }
    if (sheet == kSheetExecute) {
        // Puts the focus on the button that makes sense now: Stop during a run, otherwise the one
        // that starts it.
        QPushButton* focus = state_.Busy ? writePage_->StopButton() : writePage_->DownLoadButton();
        focus->setFocus();
    }
    if (sheet == kSheetCheck) {
        // The check sheet's file choice lists the firmware files.
        std::vector<std::string> paths = GetFirmFiles();
        // The check sheet gets at most kMaxFirmFiles paths; later ones are left out.
        if (paths.size() > kMaxFirmFiles)
            paths.resize(kMaxFirmFiles);
        checkFrame_->SetFirmFiles(paths);
    }
    if (sheet == kSheetHistory)
        Item("ShowTabSheet5Item")->setChecked(true);
    Item(state_.Language == kLangJapanese ? "JapaneseItem" : "EnglishItem")->setChecked(true);
    inPageChange_ = false;
}

// An empty text ends the progress display: the title goes back to the version caption and the
// icon's tip to the program name.
void MainWindow::SetAppTitle(const std::string& text)
{
    // The window's own title is what the task bar shows (Kalvane starts us
    // minimised); the application's display name would land in every box's title.
    progressTitle_ = Q(text);
    ShowCaption();
    if (tray_)
        tray_->setToolTip(text.empty() ? QStringLiteral("Romburn") : progressTitle_);
}

void MainWindow::ShowCaption()
{
    setWindowTitle(progressTitle_.isEmpty() ? Q(GetVersionCaption(0)) : progressTitle_);
}

void MainWindow::SetStatusText(const std::string& text)
{
    statusText_->setText(Q(text));
}

QString MainWindow::StatusText() const
{
    return statusText_->text();
}

// Ends a check or port test and gives back what CommTestBusy took away: the check sheet, its two
// buttons and the write page. The engine is ended first, before the controls become usable again.
void MainWindow::EndCheckOperation()
{
    if (endCheckEngine)
        endCheckEngine(); // results are not looked at
    SetBusy(false);
    sheets_[kSheetCheck]->setEnabled(true);
    for (const char* name : {"TestButton", "UploadButton"})
        if (auto* w = qobject_cast<QWidget*>(FindNamed(sheets_[kSheetCheck], QString::fromLatin1(name))))
            w->setEnabled(true);
    writePage_->setEnabled(true);
    writePage_->StopClock();
}

// More than a getter: it first copies the port sheet's present values into state_.Comm. Without a
// port page the stored settings are returned unchanged.
TCommFile MainWindow::GetCommSettings()
{
    TakeSheetSettings();
    return state_.Comm;
}

void MainWindow::TakeSheetSettings()
{
    if (commPage_)
        commPage_->UpdateCommSettings();
}

TQVIDFile MainWindow::GetPrinterInfo() const
{
    // Before the port page is placed, and again during teardown, there is no source and an empty
    // record is returned.
    return printerInfo ? printerInfo() : TQVIDFile{};
}

void MainWindow::SetInterfaceFlags(std::uint32_t flags)
{
    if (interfaceFlags)
        interfaceFlags(flags);
}

namespace {

// A listed file's node; a file no longer listed is known by its name only.
FileNodeEntry NodeOf(const MainState& state, const std::string& path)
{
    for (const TFirmFile& f : state.FirmFiles)
        if (f.FilePath == path)
            return FileNodeOf(f);
    // Reached when the path is not in the list; for "fw/a.mot" the node then carries just the name
    // "a.mot".
    FileNodeEntry e;
    e.FileName = PathFileName(path);
    return e;
}

} // namespace

void MainWindow::AddFileNode(const std::string& path)
{
    tree_.AddFileNode(NodeOf(state_, path));
}

void MainWindow::RemoveFileNode(const std::string& path)
{
    tree_.RemoveFileNode(NodeOf(state_, path));
}

// Replaces the file nodes as a whole, in the order of the paths given.
void MainWindow::SetFileNodes(const std::vector<std::string>& paths)
{
    std::vector<FileNodeEntry> entries;
    for (const std::string& path : paths)
        entries.push_back(NodeOf(state_, path));
    tree_.SetFileNodes(entries);
}

void MainWindow::SetCommNode(const TCommFile& comm)
{
    tree_.SetCommNode(comm);
}

void MainWindow::SetPrinterNode(const TQVIDFile& printer)
{
    tree_.SetPrinterNode(printer);
}

QWidget* MainWindow::ScriptFrame() const
{
    return scriptFrame_;
}

// Swaps the empty frame of the port sheet for the real one and connects the page to the tree, the
// busy state and the Next button. The page is kept by reference, so it has to exist as long as the
// window uses it; the destructor drops these links first.
void MainWindow::PlacePortPage(CommSetupPage& page)
{
    commPage_ = &page;
    QWidget* placeholder = frames_[kSheetComm];
    commFrame_ = new CommSetupFrame(page, state_, sheets_[kSheetComm]);
    // replaceWidget hands back the old layout item, which the caller has to delete. The
    // placeholder widget is separate and is deleted next.
    delete sheets_[kSheetComm]->layout()->replaceWidget(placeholder, commFrame_);
    delete placeholder;
    // SetBusy works through this array, so it has to point to the new frame.
    frames_[kSheetComm] = commFrame_;
    commFrame_->setEnabled(state_.Busy == 0);

    page.OnPrinterInfo = [this](const TQVIDFile& printer) { SetPrinterNode(printer); };
    page.OnCommSettings = [this](const TCommFile& comm) { SetCommNode(comm); };
    page.OnBusy = [this](bool busy) { CommTestBusy(busy); };
    printerInfo = [&page] { return page.PrinterInfo; };
    // The namespace is spelt out because the member function of the same name would be found
    // first.
    interfaceFlags = [&page](std::uint32_t flags) { qv::SetInterfaceFlags(page.PrinterInfo, flags); };
    connect(commFrame_, &CommSetupFrame::nextClicked, this, [this] { CommSetupFrameNextButtonClick(); });
    connect(this, &MainWindow::portSheetsChanged, commFrame_, &CommSetupFrame::ApplyViewItems);
    commFrame_->ApplyLanguage(state_.Language, state_.FileSetItem);
    FitControlsToTexts(this);
    // Posted after the callbacks are in place, so that the tree receives the first values.
    page.PostCommSettings();
    page.PostPrinterInfo();
}

// Shows newly loaded port settings. With a port page they go to the sheet, are read back from it
// and are then posted to the tree; without one the tree gets them directly.
void MainWindow::ShowLoadedCommSettings()
{
    if (commPage_) {
        commPage_->COMFindClick();
        commPage_->LPTFindClick();
        commPage_->ShowCommSettings(state_.Comm);
        // The tree shows the record the sheet shows: a speed or frame the
        // sheet cannot offer is not the one used.
        TakeSheetSettings();
        commPage_->PostCommSettings();
    } else {
        SetCommNode(state_.Comm);
    }
    SetFileNodes(GetFirmFiles());
    emit portSheetsChanged();
}

void MainWindow::CommTestBusy(bool busy)
{
    // Must come before the last line: SetBusy enables the write page for its Stop button, while a
    // port test has to lock that page as well.
    SetBusy(busy);
    sheets_[kSheetCheck]->setEnabled(!busy);
    for (const char* name : {"TestButton", "UploadButton"})
        if (auto* w = qobject_cast<QWidget*>(FindNamed(sheets_[kSheetCheck], QString::fromLatin1(name))))
            w->setEnabled(!busy);
    writePage_->setEnabled(!busy);
}

void MainWindow::CommSetupFrameNextButtonClick()
{
    // The file sheet is skipped when it is switched off. DownLoadFrameBeforeButtonClick makes the
    // same choice on the way back.
    SelectSheet(state_.FileSetItem ? kSheetFile : kSheetExecute);
}

void MainWindow::FirmFileFrameNextButtonClick()
{
    SelectSheet(kSheetExecute);
}

void MainWindow::FirmFileFrameBeforeButtonClick()
{
    SelectSheet(kSheetComm);
}

void MainWindow::DownLoadFrameBeforeButtonClick()
{
    SelectSheet(state_.FileSetItem ? kSheetFile : kSheetComm);
}

void MainWindow::ShowTabSheetItemClick(int tag)
{
    // SelectSheet ignores a hidden sheet, so the history tab has to be shown first.
    if (tag == 5)
        ShowTab(kSheetHistory, true);
    if (tag >= 1 && tag <= kSheetCount && tag != 4)
        SelectSheet(tag - 1);
}

void MainWindow::PlaceOver(QWidget* dialog)
{
    // The dialog takes its final size first, since the position depends on it. With a frame at 100
    // that is 480 wide and a dialog of 300, the left edge becomes 100 + 180 / 2 = 190.
    dialog->adjustSize();
    const QRect own = frameGeometry();
    dialog->move(own.left() + (own.width() - dialog->width()) / 2, own.top() + (own.height() - dialog->height()) / 2);
}

// Fills the dialog from state_, runs it and stores the choice in state_. The value returned is the
// options from before, which ApplyOptions compares with the new state. A cancelled dialog changes
// nothing and returns no value.
std::optional<qv::Options> MainWindow::RunOptionsDialog()
{
    qv::Options v;
    v.Language = state_.Language;
    v.WindowState = state_.WindowState;
    v.UserLevel = state_.UserLevel;
    v.AutoWrite = state_.AutoWrite;
    v.ResetMode = state_.ResetMode;
    v.VersionComp = state_.VersionComp;
    optionsDialog_->SetOptions(v);
    PlaceOver(optionsDialog_);
    if (!execDialog(*optionsDialog_))
        return std::nullopt;
    const qv::Options chosen = optionsDialog_->GetOptions();
    // Goes through SetLanguage and not a plain assignment, so that the rows that depend on the
    // language are redrawn.
    SetLanguage(chosen.Language);
    state_.WindowState = chosen.WindowState;
    state_.UserLevel = chosen.UserLevel;
    state_.AutoWrite = chosen.AutoWrite;
    state_.ResetMode = chosen.ResetMode;
    state_.VersionComp = chosen.VersionComp;
    return v;
}

// Without earlier options, as after opening a settings file, a window state of 1 or 2 is applied
// and the user level picks the sheet. With them, the window is touched only if its state changed,
// and the given sheet stays in front if the level is the same. Going from level 0 to 1 passes -1,
// so the layout chooses.
void MainWindow::ApplyOptions(const qv::Options* before, int sheet)
{
    // After the options dialog only what it changed is applied: OK without a
    // change leaves the window, its sheets and the sheet in front as they were.
    ApplyLanguage();
    const bool windowChanged = !before || before->WindowState != state_.WindowState;
    if (windowChanged && state_.WindowState == 1)
        showMinimized();
    else if (windowChanged && state_.WindowState == 2)
        PopupHideItemClick();
    ApplyUserLevel(before && before->UserLevel == state_.UserLevel ? sheet : -1);
}

void MainWindow::FileSetupItemClick()
{
    // Read before the dialog runs, so that ApplyOptions can return to the same sheet.
    const int sheet = pages_->currentIndex();
    if (const auto before = RunOptionsDialog())
        ApplyOptions(&*before, sheet);
}

// The options are asked for first, so the saved file contains the new choice. Cancelling them ends
// the command, while cancelling the file name only skips the save.
void MainWindow::FileSaveScriptItemClick()
{
    const int sheet = pages_->currentIndex();
    const auto before = RunOptionsDialog();
    if (!before)
        return;
    ChooserRequest r;
    r.kind = ChooserKind::Save;
    r.filter = "Ini Files (*.ini)";
    r.defaultExtension = "ini";
    const std::string path = ChooseOne(r);
    TakeSheetSettings(); // saved as the sheet shows it, an address still being typed included when valid
    SettingsSaveFailure failure;
    if (!path.empty() && !SaveSettings(state_, path, &failure))
        SaySettingsLeft(GetOwnText(OwnText::SettingsNotSaved, state_.Language), path, failure);
    ApplyOptions(&*before, sheet); // also when the save was cancelled
}

// Empties the file list before loading, so that the files of the former setup do not mix with the
// new ones. The caller still has to apply the texts, the window state and the user level.
LoadOutcome MainWindow::LoadSetupFile(const std::string& path)
{
    fileList_->Clear();
    const LoadOutcome loaded = LoadSettings(state_, path, false, settingsEnv_);
    AfterSetupLoaded(loaded);
    return loaded;
}

// Brings the views up to date after a load. The port sheet is redone only if its block was read;
// ShowLoadedCommSettings then sets the file nodes too, which the other branch does alone.
void MainWindow::AfterSetupLoaded(const LoadOutcome& loaded)
{
    if (loaded.startupBlockRead)
        ShowLoadedCommSettings();
    else
        SetFileNodes(GetFirmFiles());
    emit fileListChanged();
    emit portSheetsChanged();
    // The load has already stored this language; the call is for the redraw and the signal.
    SetLanguage(state_.Language);
    SyncMenusFromState();
    ApplyDebugPages();
}

void MainWindow::FileOpenScriptItemClick()
{
    ChooserRequest r;
    r.kind = ChooserKind::OpenOne;
    r.filter = "Ini Files (*.ini *.def)";
    const std::string path = ChooseOne(r);
    if (path.empty())
        return;
    LoadSetupFile(path);
    ApplyOptions();
    if (state_.CloseRequested)
        CloseWindowDeferred(); // a definition file that failed its check in an unattended run
}

void MainWindow::TreeViewDropFiles(const std::string& path)
{
    // A drop can arrive at a moment when the menu is hidden, so the busy state is tested here.
    if (state_.Busy != 0)
        return;
    LoadSetupFile(path);
    AfterDefinitionFile();
}

// The window's part after a definition file: the texts, a window state of 1, and the sheets. A
// state of 2 does not hide the window here, unlike in ApplyOptions.
void MainWindow::AfterDefinitionFile()
{
    ApplyLanguage();
    if (state_.WindowState == 1)
        showMinimized();
    ApplyUserLevel();
    if (state_.CloseRequested)
        CloseWindowDeferred();
}

void MainWindow::RunOnlyItemClick()
{
    // Any level other than 0 goes back to 0, and 0 goes to 1.
    const bool toAll = state_.UserLevel != 0;
    state_.UserLevel = toAll ? 0 : 1;
    Item("RunOnlyItem")->setChecked(!toAll);
    // Unticked before ApplyUserLevel, which keeps the history sheet open as long as this tick is
    // set.
    Item("HistoryItem")->setChecked(false);
    ApplyUserLevel();
}

void MainWindow::HistoryItemClick()
{
    // Follows what is shown, not the tick, which the click has already changed. The sheet has to
    // be shown before it is selected, because SelectSheet refuses a hidden one.
    if (TabShown(kSheetHistory)) {
        ShowTab(kSheetHistory, false);
        SelectSheet(kSheetExecute);
        Item("HistoryItem")->setChecked(false);
    } else {
        ShowTab(kSheetHistory, true);
        SelectSheet(kSheetHistory);
        Item("HistoryItem")->setChecked(true);
    }
}

void MainWindow::FileSetItemClick()
{
    state_.FileSetItem = !state_.FileSetItem;
    ShowTab(kSheetFile, state_.FileSetItem);
    Item("FileSetItem")->setChecked(state_.FileSetItem);
    Item("HistoryItem")->setChecked(false);
    ApplyLanguage(); // the Prev hint names the sheet it goes to
    // No sheet is passed on, so the layout decides which one comes to the front.
    ApplyUserLevel();
}

// Switches one port kind on or off. If USB is the only one on and it is clicked, no other kind is
// found and USB stays on.
void MainWindow::PortItemClick(int kind)
{
    bool* items[4] = {&state_.COMItem, &state_.LPTItem, &state_.USBItem, &state_.EthernetItem};
    static const char* const names[4] = {"COMItem", "LPTItem", "USBItem", "EthernetItem"};
    bool& item = *items[kind];
    if (item) {
        bool another = false;
        for (int k = 0; k < 4; ++k)
            another = another || (k != kind && *items[k]);
        if (another)
            item = false; // one port kind always stays offered
    } else {
        item = true;
    }
    // The click has already changed the tick, so it is set again from the value that was decided.
    Item(names[kind])->setChecked(item);
    emit portSheetsChanged();
}

void MainWindow::IFInformationItemClick()
{
    state_.IFInformationItem = !state_.IFInformationItem;
    Item("IFInformationItem")->setChecked(state_.IFInformationItem);
    emit portSheetsChanged(); // the information boxes follow the tick
}

void MainWindow::NegoItemClick()
{
    // CheckBox11Visible is the one that flips and NegoItem copies it, so the two agree after a
    // click even if a loaded file had set them apart.
    state_.CheckBox11Visible = !state_.CheckBox11Visible;
    state_.NegoItem = state_.CheckBox11Visible;
    Item("NegoItem")->setChecked(state_.NegoItem);
    emit portSheetsChanged();
}

void MainWindow::NoFlowItemClick()
{
    // The same pairing as in NegoItemClick: the visible flag flips and the item follows it.
    state_.CheckBox12Visible = !state_.CheckBox12Visible;
    state_.NoFlowItem = state_.CheckBox12Visible;
    Item("NoFlowItem")->setChecked(state_.NoFlowItem);
    emit portSheetsChanged();
}

void MainWindow::JapaneseItemClick()
{
    Item("JapaneseItem")->setChecked(true);
    // Stores the language first; ApplyLanguage reads it from state_.
    SetLanguage(kLangJapanese);
    ApplyLanguage();
}

void MainWindow::EnglishItemClick()
{
    Item("EnglishItem")->setChecked(true);
    SetLanguage(kLangEnglish);
    ApplyLanguage();
}

void MainWindow::HelpAboutItemClick()
{
    // The texts come before PlaceOver, which sizes the box to them.
    aboutDialog_->ApplyTexts();
    PlaceOver(aboutDialog_);
    execDialog(*aboutDialog_);
}

void MainWindow::EditPasteItemClick()
{
    // The shortcut belongs to the whole window, so it also arrives on other sheets and during a
    // run; a paste is meant for the file sheet alone.
    if (state_.Busy != 0 || pages_->currentIndex() != kSheetFile || !TabShown(kSheetFile))
        return;
    if (fileListShown && !fileListShown())
        return; // the message list is shown: nothing to paste into
    if (pasteFiles)
        pasteFiles();
}

void MainWindow::PopupShowItemClick()
{
    // Brings the window back both from hidden and from minimised.
    showNormal();
    raise();
    activateWindow();
}

void MainWindow::PopupHideItemClick()
{
    if (tray_)
        hide(); // the icon stays and brings it back
    else
        showMinimized(); // no notification area: the window must stay reachable
}

// The left button opens the menu with the run commands, the right one the menu for showing, hiding
// and leaving, and a double click shows the window.
void MainWindow::OnTrayMessage(int mouseMessage)
{
    switch (mouseMessage) {
    case kTrayRightDown:
        activateWindow();
        popupMenu_->popup(QCursor::pos());
        break;
    case kTrayLeftDown:
        activateWindow();
        popupMenuL_->popup(QCursor::pos());
        break;
    case kTrayLeftDoubleClick: PopupShowItemClick(); break;
    default: break;
    }
}

void MainWindow::showEvent(QShowEvent* event)
{
    if (!placed_) {
        // Fixed size, centred on the desktop the first time it shows.
        placed_ = true;
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect desk = screen->availableGeometry();
            // The available area leaves out task bars and the like. On a desk 1920 wide starting
            // at 0, a window of 472 is placed at (1920 - 472) / 2 = 724.
            move(desk.left() + (desk.width() - width()) / 2, desk.top() + (desk.height() - height()) / 2);
        }
    }
    QMainWindow::showEvent(event);
}

void MainWindow::PostAutoWrite()
{
    // Goes through the event queue, so the write request is handled once the event loop runs and
    // not inside the caller. Qt deletes the event afterwards.
    QCoreApplication::postEvent(this, new AutoWriteEvent(kAutoWriteWParam, kAutoWriteLParam));
}

void MainWindow::customEvent(QEvent* event)
{
    if (event->type() == AutoWriteEvent::kType) {
        OnAutoWriteMessage(static_cast<AutoWriteEvent*>(event)->lParam);
        return;
    }
    QMainWindow::customEvent(event);
}

void MainWindow::OnAutoWriteMessage(int lParam)
{
    // The gate judges the request against state_ and the parameter; a window already closing takes
    // none.
    if (!gate_.Accept(state_, lParam) || closing_)
        return;
    // The user level may have hidden the write sheet, and a hidden sheet cannot be selected.
    ShowTab(kSheetExecute, true);
    SelectSheet(kSheetExecute);
    // The window settles for about two seconds before the write begins.
    QTimer::singleShot(kAutoWriteDelayMs, this, [this] { DownLoadButtonClick(); });
}

// The one way into a write. It refuses while closing or busy, checks the typed address, takes over
// the port sheet's values and then runs the write. The delayed auto write depends on these tests
// too, since things may have changed while its timer ran.
void MainWindow::DownLoadButtonClick()
{
    if (closing_ || state_.Busy != 0)
        return;
    if (commPage_ && !commPage_->PortSettingsUsable()) {
        // The address the user typed cannot be used: no write to another one.
        ShowMessageBox(GetOwnText(OwnText::AddressInvalid, state_.Language), BoxKind::Caution, state_.Boxes());
        if (state_.AutoWrite != 0) {
            state_.RunResult = kIdPortNotOpened; // an unattended start must end, and not as a success
            CloseWindow();
        }
        return;
    }
    // FormClose passes this on to its decision, so it has to be set before the run.
    writeStarted_ = true;
    TakeSheetSettings(); // the run writes over the port and at the speed the sheet shows
    RunWrite(state_, runStep_);
    // A close requested during the run is carried out once RunWrite has returned.
    if (state_.CloseRequested)
        CloseWindow();
}

// Tells whether the window may close. It collects the facts, lets DecideClose judge them, and then
// sets the run result, saves the settings and resets a one-shot auto write as decided. After an
// agreed close a further call returns true at once, so nothing is saved twice.
bool MainWindow::FormClose()
{
    if (closing_)
        return true;
    CloseInput in;
    in.busy = state_.Busy != 0;
    // The stop is requested only during a run; with no run, or no function set, this stays false.
    in.stopAgreed = in.busy && requestStop && requestStop();
    in.saveOnExit = state_.SaveOnExit;
    in.autoWrite = state_.AutoWrite;
    in.runResult = state_.RunResult;
    in.ownSettingsLoaded = ownSettingsLoaded_;
    in.writeStarted = writeStarted_;
    const CloseDecision d = DecideClose(in);
    if (!d.close)
        return false;
    if (d.runResult)
        state_.RunResult = *d.runResult;
    SettingsSaveFailure failure;
    if (d.saveSettings) {
        TakeSheetSettings(); // saved as the sheet shows it, an address still being typed included when valid
        if (!SaveSettings(state_, ownSettingsPath_, &failure))
            SaySettingsLeft(GetOwnText(OwnText::SettingsNotSaved, state_.Language), ownSettingsPath_, failure);
    }
    // A reset that did not happen means one more write at the next start: whoever runs it must know.
    if (d.resetAutoWrite && !ResetOneShotAutoWrite(ownSettingsPath_, &failure))
        SaySettingsLeft(GetOwnText(OwnText::AutoWriteNotReset, state_.Language), ownSettingsPath_, failure);
    // Set after the saving is done; from here on no new write can start.
    closing_ = true;
    state_.CloseRequested = true;
    if (tray_)
        tray_->hide();
    // Queued, so the close event now being handled can finish before the program's loop ends.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    return true;
}

// Reports a failed save or reset in one of two ways: as a box when the settings let this kind of
// box appear, otherwise through ReportUnshown with the same cause, so an unattended run leaves
// word of it too.
void MainWindow::SaySettingsLeft(const std::string& what, const std::string& path, const SettingsSaveFailure& failure)
{
    const BoxSettings boxes = state_.Boxes();
    if (BoxIsShown(BoxKind::Caution, boxes))
        ShowMessageBox(SettingsLeftBoxText(what, path, failure, state_.Language), BoxKind::Caution, boxes);
    else
        ReportUnshown(UnshownMessage{BoxCaption(BoxKind::Caution, state_.Language),
                                     what + " " + SettingsSaveFailureText(failure, state_.Language), BoxKind::Caution,
                                     MessageConcern::File, path});
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

void MainWindow::CloseWindow()
{
    if (closing_)
        return;
    // A visible window closes through closeEvent, which asks FormClose. A hidden one asks
    // FormClose directly, so the same saving and refusal apply to both.
    if (isVisible())
        close();
    else if (FormClose())
        hide();
}

void MainWindow::CloseWindowDeferred()
{
    // A timer of zero runs once control is back in the event loop, so the handler that asked for
    // the close can finish its work first.
    QTimer::singleShot(0, this, [this] { CloseWindow(); });
}

bool MainWindow::RaiseFromOtherInstance()
{
    // Noted before the calls below change it: true means the window had been hidden or minimised.
    const bool restored = isMinimized() || !isVisible();
    if (!isVisible())
        show(); // hidden to the notification area
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    return restored;
}

} // namespace qv
