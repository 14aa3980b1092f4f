/*
 * Shows a write run on the main window: what is written to which printer and port, the stage and
 * its progress, the elapsed time, and the start and stop buttons. A run is framed by
 * BeginWriteState and EndWriteState; between them the progress, timeout and baud rate calls update
 * the page. The window around it is reached through optional callbacks, each tested before use.
 * The labels are also storage: WriteHistoryRecord reads the printer name, serial number and file
 * name back from them. run_ may be null, and the page then falls back on its own stop flag and
 * zero file counts.
 */
#include "flashtool/ui/write_page.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextOption>
#include <QTimer>
#include <ctime>

#include "flashtool/core/history.h"
#include "flashtool/core/message_sink.h"
#include "flashtool/core/message_table.h"
#include "flashtool/core/write_display.h"
#include "flashtool/ui/pictures.h"

namespace qv {

namespace {
QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}
constexpr std::int32_t kTextWritingNow = 90; // the status text while a write runs
} // namespace

WritePage::WritePage(MainState& state, std::string defaultHistoryPath, QWidget* parent)
    : QWidget(parent), state_(state), defaultHistoryPath_(std::move(defaultHistoryPath))
{
    setObjectName(QStringLiteral("DownLoadFrame"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setVerticalSpacing(1);
    grid->setHorizontalSpacing(4);
    auto label = [this](const char* name, const QString& text = QString()) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto picture = [&](const char* name, Picture which) {
        QLabel* l = label(name);
        l->setPixmap(DrawPicture(which, 16));
        l->setFixedSize(16, 16);
        return l;
    };
    // One row each for printer, port and file: caption, then picture and value.
    auto panel = [this](const char* name, std::initializer_list<QWidget*> items) {
        auto* p = new QWidget(this);
        p->setObjectName(QString::fromLatin1(name));
        auto* row = new QHBoxLayout(p);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(3);
        for (QWidget* w : items) {
            // The pieces were made as children of the page; they move to the panel so that they
            // are placed and hidden with it.
            w->setParent(p);
            row->addWidget(w);
        }
        row->addStretch(1);
        return p;
    };
    printerLabel_ = label("PrinterLabel");
    commLabel_ = label("CommLabel");
    fileLabel_ = label("FileLabel");
    printerNameLabel_ = label("PrinterNameLabel", QStringLiteral("Printer"));
    printerSerialLabel_ = label("PrinterSerialLabel");
    labelIF_ = label("LabelIF", QStringLiteral("CommPort"));
    fileNameLabel_ = label("FileNameLabel", QStringLiteral("File"));
    // The order serial, USB, network is fixed: ShowCommPort picks the picture by this index.
    imageIF_[0] = picture("ImageIFCOM", Picture::PortSerial);
    imageIF_[1] = picture("ImageIFUSB", Picture::PortUsb);
    imageIF_[2] = picture("ImageIFNET", Picture::PortNet);
    QWidget* printerPanel =
        panel("PrinterPanel", {picture("ImagePrinter", Picture::Printer), printerNameLabel_, printerSerialLabel_});
    QWidget* commPanel = panel("CommPanel", {imageIF_[0], imageIF_[1], imageIF_[2], labelIF_});
    QWidget* filePanel = panel("FilePanel", {picture("ImageFile", Picture::File), fileNameLabel_});
    printerSerialLabel_->hide(); // holds the serial for the history only
    // The page starts with the serial picture alone, until ShowCommPort is told the real port.
    imageIF_[1]->hide();
    imageIF_[2]->hide();
    grid->addWidget(printerLabel_, 0, 0);
    grid->addWidget(printerPanel, 0, 1, 1, 2);
    grid->addWidget(commLabel_, 1, 0);
    grid->addWidget(commPanel, 1, 1, 1, 2);
    grid->addWidget(fileLabel_, 2, 0);
    grid->addWidget(filePanel, 2, 1, 1, 2);
    titleMemo_ = new QPlainTextEdit(this);
    titleMemo_->setObjectName(QStringLiteral("TitleMemo"));
    titleMemo_->setReadOnly(true);
    titleMemo_->setFrameStyle(QFrame::NoFrame);
    // Room for one line of text at least; the scroll bars are off, so a smaller height would hide
    // the title.
    titleMemo_->setMinimumHeight(fontMetrics().height() + 6);
    titleMemo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    titleMemo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    titleMemo_->viewport()->setAutoFillBackground(false);
    titleMemo_->document()->setDefaultTextOption(QTextOption(Qt::AlignRight));
    grid->addWidget(titleMemo_, 3, 0, 1, 3);

    startLabel_ = label("StartLabel");
    runLabel_ = label("RunLabel");
    endLabel_ = label("EndLabel");
    runLabel_->hide(); // kept hidden in every stage: the start label carries the stage
    endLabel_->hide();
    auto* stageRow = new QHBoxLayout;
    stageRow->addWidget(startLabel_);
    stageRow->addWidget(runLabel_);
    stageRow->addWidget(endLabel_);
    stageRow->addStretch(1);
    for (int i = 0; i < 2; ++i) {
        auto* t = new QLabel(this);
        // Names count from 1 and the array from 0, as do the label numbers that ShowTimeout
        // receives.
        t->setObjectName(QStringLiteral("TimeOutLabel%1").arg(i + 1));
        t->hide();
        timeOutLabels_[static_cast<std::size_t>(i)] = t;
        stageRow->addWidget(t);
    }
    grid->addLayout(stageRow, 4, 0, 1, 3);
    allLabel_ = label("AllLabel");
    for (int i = 0; i < 4; ++i) {
        auto* bar = new QProgressBar(this);
        bar->setObjectName(QStringLiteral("ProgressBar%1").arg(i + 1));
        // The bars count in thousandths, so 1000 is 100.0% and one step is a tenth of a percent.
        bar->setRange(0, 1000);
        bar->setTextVisible(false);
        bar->setFixedHeight(10);
        auto* percent = new QLabel(QStringLiteral("0.0%"), this);
        percent->setObjectName(QStringLiteral("ProgressLabel%1").arg(i + 1));
        percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Reserves the width of the longest text, so the bars keep their length as the figure
        // grows from 0.0% to 100.0%.
        percent->setMinimumWidth(percent->fontMetrics().horizontalAdvance(QStringLiteral("100.0%")) + 4);
        bars_[static_cast<std::size_t>(i)] = bar;
        barLabels_[static_cast<std::size_t>(i)] = percent;
        // The three stage bars take rows 5 to 7. The fourth, the overall bar, goes to row 9 and
        // leaves row 8 for its caption.
        const int row = i < 3 ? 5 + i : 9;
        grid->addWidget(bar, row, 0, 1, 2);
        grid->addWidget(percent, row, 2);
    }
    grid->addWidget(allLabel_, 8, 0, 1, 3);
    allTimerLabel_ = label("AllTimerLabel");
    baudRateLabel_ = label("BaudRateLabel");
    grid->addWidget(allTimerLabel_, 10, 0);
    grid->addWidget(baudRateLabel_, 10, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    beforeButton_ = new QPushButton(this);
    beforeButton_->setObjectName(QStringLiteral("BeforeButton"));
    downLoadButton_ = new QPushButton(this);
    downLoadButton_->setObjectName(QStringLiteral("DownLoadButton"));
    stopButton_ = new QPushButton(this);
    stopButton_->setObjectName(QStringLiteral("StopButton"));
    stopButton_->setEnabled(false);
    buttons->addWidget(beforeButton_);
    buttons->addStretch(1);
    buttons->addWidget(downLoadButton_);
    buttons->addWidget(stopButton_);
    grid->addLayout(buttons, 11, 0, 1, 3);
    // Spare height goes to the title text; the other rows keep their natural height.
    grid->setRowStretch(3, 1);

    allTimer_ = new QTimer(this);
    // Ticking faster than once a second keeps the displayed second from lagging by more than about
    // a third of a second or being skipped.
    allTimer_->setInterval(300);
    connect(allTimer_, &QTimer::timeout, this, [this] { AllTimerTimer(); });
    // Start and back are only passed on as signals for the owner to act on; stop is handled by the
    // page itself.
    connect(downLoadButton_, &QPushButton::clicked, this, &WritePage::downLoadClicked);
    connect(stopButton_, &QPushButton::clicked, this, [this] { RequestStop(); });
    connect(beforeButton_, &QPushButton::clicked, this, &WritePage::beforeClicked);

    // Both calls write to labels and bars, so they have to follow the building of all of them.
    ApplyLanguage();
    ShowProgress(0, 100);
}

void WritePage::ApplyLanguage()
{
    // The captions come from the interface-text table; an idle page's stage
    // title follows the language too.
    if (!state_.Busy)
        startLabel_->setText(Q(IdleStageTitle(state_.Language)));
}

// Puts the page and the window around it into the running state and starts the clock from zero. It
// starts no writing; the caller does that afterwards and must call EndWriteState however the run
// ends.
void WritePage::BeginWriteState()
{
    baudRateLabel_->clear();
    ShowStatusText(std::string());
    ShowProgress(0, 100);
    downLoadButton_->setEnabled(false);
    beforeButton_->setEnabled(false);
    if (setRunning)
        setRunning(true);
    // Enabled before it gets the focus, because Qt gives no focus to a disabled widget.
    stopButton_->setEnabled(true);
    stopButton_->setFocus();
    if (setBusy)
        setBusy(true);
    ShowStatusText(GetMessageText(kTextWritingNow, state_.Language));
    // Set after the callbacks, so setRunning and setBusy still see the old value of Busy when they
    // are called with true.
    state_.Busy = 1;
    // A stop answered in an earlier run must not end this one.
    localStop_ = false;
    runClock_.start();
    allTimer_->start();
}

// Undoes BeginWriteState. The elapsed time stays on the page, since the timer is stopped but its
// label is not cleared.
void WritePage::EndWriteState()
{
    ShowProgress(0, 100);
    downLoadButton_->setEnabled(true);
    // The focus moves before the stop button is disabled; otherwise Qt would hand it to the next
    // widget in the tab order.
    downLoadButton_->setFocus();
    // At user level 1 the back button stays disabled after the run too.
    beforeButton_->setEnabled(state_.UserLevel != 1);
    stopButton_->setEnabled(false);
    if (setBusy)
        setBusy(false);
    // Cleared between the two callbacks: setBusy(false) still sees a busy state, setRunning(false)
    // already an idle one.
    state_.Busy = 0;
    ShowStatusText(std::string());
    if (setRunning)
        setRunning(false);
    allTimer_->stop();
}

// An index outside the list is allowed and means no file: with three entries, -1 and 3 both bring
// back the placeholder and empty the title. The printer name is left as it was in that case.
void WritePage::ShowFileLabels(const std::vector<TFirmFile>& list, int index)
{
    if (index < 0 || index >= static_cast<int>(list.size())) {
        fileNameLabel_->setText(QStringLiteral("File"));
        titleMemo_->clear();
        return;
    }
    const TFirmFile& e = list[static_cast<std::size_t>(index)];
    // Called before the labels change, so the receiver must take path and index from its
    // arguments, not from the page.
    if (fileShown)
        fileShown(e.FilePath, index);
    fileNameLabel_->setText(Q(e.FileName));
    titleMemo_->setPlainText(Q(e.Title));
    printerNameLabel_->setText(e.PtrName.empty() ? QStringLiteral("Printer") : Q(e.PtrName));
}

void WritePage::ShowPrinterName(const std::string& text)
{
    // The new caption is worked out from the one now shown together with the given text, so the
    // label is the memory between calls and their order matters.
    printerNameLabel_->setText(Q(qv::PrinterNameLabel(printerNameLabel_->text().toStdString(), text)));
}

void WritePage::ShowPrinterSerial(const std::string& text)
{
    printerSerialLabel_->setText(Q(PrinterSerialLabel(text)));
}

void WritePage::ShowCommPort(const TCommFile& comm)
{
    // Kind and name are kept aside for the history record, which needs them apart from the caption
    // on the label.
    portKind_ = comm.IF;
    const PortDisplay d = ShowCommPortText(comm);
    portName_ = d.portName;
    labelIF_->setText(Q(d.label));
    int picture = -1; // an unknown kind keeps the picture shown
    // Kinds 0 and 1 share the serial picture; 2 is USB and 3 the network.
    if (comm.IF == 0 || comm.IF == 1)
        picture = 0;
    else if (comm.IF == 2)
        picture = 1;
    else if (comm.IF == 3)
        picture = 2;
    if (picture >= 0)
        for (int i = 0; i < 3; ++i)
            imageIF_[static_cast<std::size_t>(i)]->setVisible(i == picture);
}

void WritePage::ShowStatusText(const std::string& text)
{
    if (setStatusText)
        setStatusText(text);
}

// Resumes the display without resetting the time. Stopped at 10 seconds and started again at 25,
// it shows 25, because runClock_ runs on while the timer is stopped. RestartClock is the one that
// begins at zero.
void WritePage::StartClock()
{
    allTimer_->start();
}
void WritePage::StopClock()
{
    allTimer_->stop();
}

void WritePage::RestartClock()
{
    runClock_.start();
    allTimer_->start();
}

// A stop request may sit in the run or in the page's own flag, depending on whether run_ was set
// when it was made, so both are cleared.
void WritePage::ClearStopFlag()
{
    if (run_)
        run_->StopFlag = false;
    localStop_ = false;
}
void WritePage::Pump()
{
    CurrentHost().Pump();
}

void WritePage::AllTimerTimer()
{
    // Before the first run the clock is not valid and the time is 0. Milliseconds are cut to whole
    // seconds: 2999 shows as 2.
    const QString elapsed = Q(ElapsedText(runClock_.isValid() ? runClock_.elapsed() / 1000 : 0));
    allTimerLabel_->setVisible(true);
    allTimerLabel_->setText(elapsed);
    if (showElapsed)
        showElapsed(elapsed.toStdString());
}

// p is the progress within one stage in thousandths. Zero with the reset phase puts the page back
// to idle; other calls update the stage's bar, where the phase has one, and then the overall bar.
void WritePage::ShowProgress(int p, int phase)
{
    if (inProgress_)
        return; // a call from inside an earlier one is dropped
    // The callbacks below can lead back here, and a nested call would mix two states on the page.
    // Both ways out must clear the flag, or progress would stay frozen from then on.
    inProgress_ = true;
    if (p == 0 && phase == kPhaseReset) {
        startLabel_->setText(Q(IdleStageTitle(state_.Language)));
        for (int i = 0; i < 4; ++i) {
            bars_[static_cast<std::size_t>(i)]->setValue(0);
            barLabels_[static_cast<std::size_t>(i)]->setText(QStringLiteral("0.0%"));
        }
        // Idle shows one stage percentage, the first; during a run it is the one of the active
        // stage.
        barLabels_[0]->setVisible(true);
        barLabels_[1]->setVisible(false);
        barLabels_[2]->setVisible(false);
        if (setAppTitle)
            setAppTitle(std::string());
        if (setPopupStatus)
            setPopupStatus("Romburn");
        inProgress_ = false;
        return;
    }
    // Without a run there is no file count, and both numbers are passed as 0.
    const int n = run_ ? run_->FileNumber : 0;
    const int m = run_ ? run_->FilesInRun : 0;
    // A phase without a title leaves the stage bars and titles alone and moves just the overall
    // bar.
    if (auto title = StageTitle(phase, p, n, m, state_.Language)) {
        // Stages count from 1 and bars from 0: phase 2 with p 455 sets the second bar to 455. This
        // needs StageTitle to answer for phases 1 to 3 alone, as the fourth bar is the overall
        // one.
        const int bar = phase - 1;
        startLabel_->setText(Q(*title));
        for (int i = 0; i < 3; ++i)
            barLabels_[static_cast<std::size_t>(i)]->setVisible(i == bar);
        bars_[static_cast<std::size_t>(bar)]->setValue(ClampPerMille(p));
        barLabels_[static_cast<std::size_t>(bar)]->setText(Q(PercentText(p)));
        // The result is used without a test, so ProgressTitle must have a text for each phase that
        // StageTitle has one for.
        if (setAppTitle)
            setAppTitle(*ProgressTitle(phase, p));
        if (setPopupStatus)
            setPopupStatus(*ProgressTitle(phase, p));
    }
    // Places this stage's progress within the whole run, from the number of the current file and
    // the count of files.
    const int overall = OverallProgress(phase, p, n, m);
    bars_[3]->setValue(overall);
    barLabels_[3]->setText(Q(PercentText(overall)));
    // Reported after the page is up to date, because the stage text is read back from the start
    // label. Phases outside initialise to finish are not reported.
    if (progressShown && phase >= kPhaseInitialize && phase <= kPhaseFinish)
        progressShown(startLabel_->text().toStdString(), ClampPerMille(p), overall);
    inProgress_ = false;
}

void WritePage::ShowTimeout(int seconds, bool visible, int s)
{
    if (inTimeout_)
        return;
    inTimeout_ = true;
    // No answer means nothing is to change. Label 0 empties both texts but leaves their visibility
    // alone; 1 or 2 names the label to set, so 2 goes to index 1.
    if (auto d = TimeoutText(seconds, visible, s, state_.Language)) {
        if (d->label == 0) {
            timeOutLabels_[0]->clear();
            timeOutLabels_[1]->clear();
        } else {
            QLabel* l = timeOutLabels_[static_cast<std::size_t>(d->label - 1)];
            l->setVisible(d->visible);
            l->setText(Q(d->text));
        }
    }
    inTimeout_ = false;
}

// Moves a stage on by a step from where its bar stands, for work that knows no total. Target 1 is
// the first stage and 2 the finishing one, which is the third bar; another target just pumps.
void WritePage::AdvanceProgress(int step, int progressTarget)
{
    // Comes before the bar is read, so progress shown by events handled here is counted and not
    // overwritten.
    Pump();
    // The sum stops at full: 980 plus a step of 50 gives 1000.
    if (progressTarget == 1)
        ShowProgress(std::min(1000, bars_[0]->value() + step), kPhaseInitialize);
    else if (progressTarget == 2)
        ShowProgress(std::min(1000, bars_[2]->value() + step), kPhaseFinish);
}

void WritePage::ShowBaudRate(const std::string& text)
{
    baudRateLabel_->setText(Q(text));
}

// A run decides for itself how a stop is asked for. Without one the page asks the user, but only
// while busy; answers whether the stop was agreed to.
bool WritePage::RequestStop()
{
    if (run_)
        return run_->RequestStop();
    if (state_.Busy == 0)
        return false;
    // The answer replaces the earlier one, so a No also withdraws a previous Yes.
    localStop_ = IsYesAnswer(ShowMessageId(kIdAbortQuestion, BoxKind::Question, state_.Boxes()));
    return localStop_;
}

// Builds one history line from what the page shows and appends it to the history file. A flag of 1
// means written, any other value not written. Call it before the labels are changed for the next
// file, since they supply the names.
void WritePage::WriteHistoryRecord(int flag)
{
    HistoryRecord r;
    r.written = flag == 1;
    // An unknown serial number is recorded as a dash. It is put in the label as well, and stays
    // there until ShowPrinterSerial sets another.
    if (printerSerialLabel_->text().isEmpty())
        printerSerialLabel_->setText(QStringLiteral("-"));
    r.printerName = printerNameLabel_->text().toStdString();
    r.serialNumber = printerSerialLabel_->text().toStdString();
    r.fileName = fileNameLabel_->text().toStdString();
    r.portName = portName_;
    r.portKind = portKind_;
    // Without a run these fields keep the defaults of HistoryRecord.
    if (run_) {
        r.before = run_->Before;
        r.netProductName = run_->Engine().NetProductName();
        r.netSoftVersion = run_->Engine().NetSoftVersion();
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The form with a caller's buffer, as the plain localtime shares one static result across the
    // process.
    localtime_r(&now, &local);
    const HistoryWriteResult w = AppendHistoryLine(state_.HistoryFile, defaultHistoryPath_, BuildHistoryLine(r, local));
    // After a failed write the default is the history file, whether or not it
    // took the line; an empty name is the default wherever the program lies.
    if (w.outcome == HistoryWrite::AppendedFallback || w.outcome == HistoryWrite::Failed)
        state_.HistoryFile.clear();
    // The run goes on; but where nobody watches, the lost factory record must not go unsaid.
    const std::string lost = HistoryLineLostText(w);
    // With AutoWrite at 0 neither this loss nor the move below is reported from here.
    if (!lost.empty() && state_.Boxes().AutoWrite != 0)
        ReportUnshown(UnshownMessage{std::string(), lost, BoxKind::Caution, MessageConcern::None, w.file});
    // Nor a record that went elsewhere than the settings said: said once, since
    // the default file is the history file from now on.
    const std::string moved = HistoryFallbackText(w);
    if (!moved.empty() && state_.Boxes().AutoWrite != 0)
        ReportUnshown(UnshownMessage{std::string(), moved, BoxKind::Caution, MessageConcern::None, w.named});
}

} // namespace qv
