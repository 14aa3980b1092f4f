#include "main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "history.h"
#include "history_page.h"
#include "message_table.h"
#include "write_page.h"
#include "settings.h"
#include "shut_down.h"

namespace qv {

const QEvent::Type AutoWriteEvent::kType = static_cast<QEvent::Type>(QEvent::User + (kWmAutoWrite - 0x400));

MainWindow::MainWindow(MainState& state, QWidget* parent) : QMainWindow(parent), state_(state)
{
    setObjectName(QStringLiteral("MainForm"));
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl"));
    static const char* const frameNames[kSheetCount] = {"CommSetupFrame", "FirmFileFrame", "DownLoadFrame",
                                                        "CheckFrame", "HistoryFrame"};
    for (int i = 0; i < kSheetCount; ++i) {
        auto* sheet = new QWidget(pages_);
        sheet->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
        auto* layout = new QVBoxLayout(sheet);
        QWidget* frame;
        if (i == kSheetExecute) {
            frame = writePage_ = new WritePage(state_, std::string(), sheet);
        } else if (i == kSheetHistory) {
            frame = historyPage_ = new HistoryPage(state_, sheet);
        } else {
            frame = new QFrame(sheet); // filled by the pages of the later sheets
            frame->setObjectName(QString::fromLatin1(frameNames[i]));
        }
        layout->addWidget(frame);
        pages_->addTab(sheet, QString());
        sheets_[static_cast<std::size_t>(i)] = sheet;
        frames_[static_cast<std::size_t>(i)] = frame;
    }
    setCentralWidget(pages_);
    resize(472, 314);
    requestStop = [this] { return writePage_->RequestStop(); };
    writePage_->setBusy = [this](bool busy) { SetBusy(busy); };
    connect(writePage_, &WritePage::downLoadClicked, this, [this] { DownLoadButtonClick(); });
    connect(pages_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == kSheetHistory)
            historyPage_->LoadHistory(std::string());
    });
    ApplyLanguage();
}

void MainWindow::SetProgramPath(const std::string& programPath)
{
    const std::string def = DefaultHistoryPath(programPath);
    historyPage_->SetDefaultPath(def);
    writePage_->SetDefaultHistoryPath(def);
}

void MainWindow::SetBusy(bool busy)
{
    state_.Busy = busy ? 1 : 0;
    for (int i : {kSheetComm, kSheetFile, kSheetHistory})
        frames_[static_cast<std::size_t>(i)]->setEnabled(!busy);
}

void MainWindow::SetOwnSettings(const std::string& path, bool loaded)
{
    ownSettingsPath_ = path;
    ownSettingsLoaded_ = loaded;
}

void MainWindow::ApplyLanguage()
{
    for (int i = 0; i < kSheetCount; ++i)
        pages_->setTabText(i, QString::fromStdString(SheetCaption(i, state_.Language)));
    setWindowTitle(QString::fromStdString(GetVersionCaption(0)));
    if (writePage_)
        writePage_->ApplyLanguage();
    if (historyPage_)
        historyPage_->FillHistoryList();
}

void MainWindow::ApplyUserLevel()
{
    const SheetLayout layout = SheetsForUserLevel(state_);
    for (int i = 0; i < kSheetCount; ++i)
        pages_->setTabVisible(i, layout.visible[static_cast<std::size_t>(i)]);
    pages_->setCurrentIndex(layout.current);
}

void MainWindow::ApplyWindowState()
{
    switch (state_.WindowState) {
    case 1:
        showMinimized();
        break;
    case 2:
        hide(); // notification area only: nothing on screen
        break;
    default:
        showNormal();
        break;
    }
}

void MainWindow::PostAutoWrite()
{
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
    if (!gate_.Accept(state_, lParam) || closing_)
        return;
    pages_->setTabVisible(kSheetExecute, true);
    pages_->setCurrentIndex(kSheetExecute);
    // The window settles for about two seconds before the write begins.
    QTimer::singleShot(kAutoWriteDelayMs, this, [this] { DownLoadButtonClick(); });
}

void MainWindow::DownLoadButtonClick()
{
    if (closing_ || state_.Busy != 0)
        return;
    writeStarted_ = true;
    RunWrite(state_, runStep_);
    if (state_.CloseRequested)
        CloseWindow();
}

bool MainWindow::FormClose()
{
    if (closing_)
        return true;
    CloseInput in;
    in.busy = state_.Busy != 0;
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
    if (d.saveSettings && !SaveSettings(state_, ownSettingsPath_))
        ShowMessageBox(GetOwnText(OwnText::SettingsNotSaved, state_.Language) + "\n" + ownSettingsPath_,
                       BoxKind::Caution, state_.Boxes());
    if (d.resetAutoWrite)
        ResetOneShotAutoWrite(ownSettingsPath_); // a failed reset only means one more write next time
    closing_ = true;
    state_.CloseRequested = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    return true;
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
    if (isVisible())
        close();
    else if (FormClose())
        hide();
}

void MainWindow::CloseWindowDeferred()
{
    QTimer::singleShot(0, this, [this] { CloseWindow(); });
}

bool MainWindow::RaiseFromOtherInstance()
{
    const bool restored = isMinimized();
    if (restored)
        showNormal();
    raise();
    activateWindow();
    return restored;
}

} // namespace qv
