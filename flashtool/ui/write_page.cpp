#include "write_page.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <ctime>

#include "history.h"
#include "message_table.h"
#include "write_display.h"

namespace qv {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
} // namespace

WritePage::WritePage(MainState& state, std::string defaultHistoryPath, QWidget* parent)
    : QWidget(parent), state_(state), defaultHistoryPath_(std::move(defaultHistoryPath))
{
    setObjectName(QStringLiteral("DownLoadFrame"));
    auto* grid = new QGridLayout(this);
    printerNameLabel_ = new QLabel(QStringLiteral("Printer"), this);
    printerNameLabel_->setObjectName(QStringLiteral("PrinterNameLabel"));
    printerSerialLabel_ = new QLabel(this);
    printerSerialLabel_->setObjectName(QStringLiteral("PrinterSerialLabel"));
    printerSerialLabel_->hide();
    labelIF_ = new QLabel(QStringLiteral("CommPort"), this);
    labelIF_->setObjectName(QStringLiteral("LabelIF"));
    fileNameLabel_ = new QLabel(QStringLiteral("File"), this);
    fileNameLabel_->setObjectName(QStringLiteral("FileNameLabel"));
    titleMemo_ = new QPlainTextEdit(this);
    titleMemo_->setObjectName(QStringLiteral("TitleMemo"));
    titleMemo_->setReadOnly(true);
    titleMemo_->setFrameStyle(QFrame::NoFrame);
    titleMemo_->setMaximumHeight(40);
    grid->addWidget(printerNameLabel_, 0, 0, 1, 3);
    grid->addWidget(labelIF_, 1, 0, 1, 3);
    grid->addWidget(fileNameLabel_, 2, 0, 1, 3);
    grid->addWidget(titleMemo_, 3, 0, 1, 3);

    startLabel_ = new QLabel(this);
    startLabel_->setObjectName(QStringLiteral("StartLabel"));
    grid->addWidget(startLabel_, 4, 0, 1, 3);
    for (int i = 0; i < 4; ++i) {
        auto* bar = new QProgressBar(this);
        bar->setObjectName(QStringLiteral("ProgressBar%1").arg(i + 1));
        bar->setRange(0, 1000);
        bar->setTextVisible(false);
        auto* label = new QLabel(QStringLiteral("0.0%"), this);
        label->setObjectName(QStringLiteral("ProgressLabel%1").arg(i + 1));
        bars_[static_cast<std::size_t>(i)] = bar;
        barLabels_[static_cast<std::size_t>(i)] = label;
        grid->addWidget(bar, 5 + i, 0, 1, 2);
        grid->addWidget(label, 5 + i, 2);
    }
    for (int i = 0; i < 2; ++i) {
        auto* t = new QLabel(this);
        t->setObjectName(QStringLiteral("TimeOutLabel%1").arg(i + 1));
        t->hide();
        timeOutLabels_[static_cast<std::size_t>(i)] = t;
        grid->addWidget(t, 9, i);
    }
    allTimerLabel_ = new QLabel(this);
    allTimerLabel_->setObjectName(QStringLiteral("AllTimerLabel"));
    baudRateLabel_ = new QLabel(this);
    baudRateLabel_->setObjectName(QStringLiteral("BaudRateLabel"));
    grid->addWidget(allTimerLabel_, 10, 0);
    grid->addWidget(baudRateLabel_, 10, 1);

    auto* buttons = new QHBoxLayout;
    beforeButton_ = new QPushButton(this);
    beforeButton_->setObjectName(QStringLiteral("BeforeButton"));
    downLoadButton_ = new QPushButton(this);
    downLoadButton_->setObjectName(QStringLiteral("DownLoadButton"));
    stopButton_ = new QPushButton(this);
    stopButton_->setObjectName(QStringLiteral("StopButton"));
    stopButton_->setEnabled(false);
    buttons->addWidget(beforeButton_);
    buttons->addWidget(downLoadButton_);
    buttons->addWidget(stopButton_);
    grid->addLayout(buttons, 11, 0, 1, 3);

    allTimer_ = new QTimer(this);
    allTimer_->setInterval(300);
    connect(allTimer_, &QTimer::timeout, this, [this] { AllTimerTimer(); });
    connect(downLoadButton_, &QPushButton::clicked, this, &WritePage::downLoadClicked);
    connect(stopButton_, &QPushButton::clicked, this, [this] { RequestStop(); });

    ApplyLanguage();
    ShowProgress(0, 100);
}

void WritePage::ApplyLanguage()
{
    const bool ja = state_.Language == kLangJapanese;
    downLoadButton_->setText(ja ? QStringLiteral("実行(&R)") : QStringLiteral("&Execute"));
    stopButton_->setText(ja ? QStringLiteral("中断(&S)") : QStringLiteral("&Stop"));
    beforeButton_->setText(ja ? QStringLiteral("前へ(&B)") : QStringLiteral("&Prev"));
    if (!state_.Busy)
        startLabel_->setText(Q(IdleStageTitle(state_.Language)));
}

void WritePage::BeginWriteState()
{
    baudRateLabel_->clear();
    ShowProgress(0, 100);
    downLoadButton_->setEnabled(false);
    beforeButton_->setEnabled(false);
    stopButton_->setEnabled(true);
    stopButton_->setFocus();
    if (setBusy)
        setBusy(true);
    state_.Busy = 1;
    localStop_ = false;
    runClock_.start();
    allTimer_->start();
}

void WritePage::EndWriteState()
{
    ShowProgress(0, 100);
    downLoadButton_->setEnabled(true);
    downLoadButton_->setFocus();
    beforeButton_->setEnabled(state_.UserLevel != 1);
    stopButton_->setEnabled(false);
    if (setBusy)
        setBusy(false);
    state_.Busy = 0;
    allTimer_->stop();
}

void WritePage::ShowFileLabels(const std::vector<TFirmFile>& list, int index)
{
    if (index < 0 || index >= static_cast<int>(list.size())) {
        fileNameLabel_->setText(QStringLiteral("File"));
        titleMemo_->clear();
        return;
    }
    const TFirmFile& e = list[static_cast<std::size_t>(index)];
    if (fileShown)
        fileShown(e.FilePath, index);
    fileNameLabel_->setText(Q(e.FileName));
    titleMemo_->setPlainText(Q(e.Title));
    printerNameLabel_->setText(e.PtrName.empty() ? QStringLiteral("Printer") : Q(e.PtrName));
}

void WritePage::ShowPrinterName(const std::string& text)
{
    printerNameLabel_->setText(Q(PrinterNameLabel(printerNameLabel_->text().toStdString(), text)));
}

void WritePage::ShowPrinterSerial(const std::string& text) { printerSerialLabel_->setText(Q(PrinterSerialLabel(text))); }

void WritePage::ShowCommPort(const TCommFile& comm)
{
    portKind_ = comm.IF;
    const PortDisplay d = ShowCommPortText(comm);
    portName_ = d.portName;
    labelIF_->setText(Q(d.label));
}

void WritePage::StartClock() { allTimer_->start(); }
void WritePage::StopClock() { allTimer_->stop(); }
void WritePage::Pump() { CurrentHost().Pump(); }

void WritePage::AllTimerTimer()
{
    allTimerLabel_->setVisible(true);
    allTimerLabel_->setText(Q(ElapsedText(runClock_.isValid() ? runClock_.elapsed() / 1000 : 0)));
}

void WritePage::ShowProgress(int p, int phase)
{
    if (inProgress_)
        return; // a call from inside an earlier one is dropped
    inProgress_ = true;
    if (p == 0 && phase == kPhaseReset) {
        startLabel_->setText(Q(IdleStageTitle(state_.Language)));
        for (int i = 0; i < 4; ++i) {
            bars_[static_cast<std::size_t>(i)]->setValue(0);
            barLabels_[static_cast<std::size_t>(i)]->setText(QStringLiteral("0.0%"));
        }
        barLabels_[0]->setVisible(true);
        barLabels_[1]->setVisible(false);
        barLabels_[2]->setVisible(false);
        if (setAppTitle)
            setAppTitle(std::string());
        inProgress_ = false;
        return;
    }
    const int n = run_ ? run_->FileNumber : 0;
    const int m = run_ ? run_->FilesInRun : 0;
    if (auto title = StageTitle(phase, p, n, m, state_.Language)) {
        const int bar = phase - 1;
        startLabel_->setText(Q(*title));
        for (int i = 0; i < 3; ++i)
            barLabels_[static_cast<std::size_t>(i)]->setVisible(i == bar);
        bars_[static_cast<std::size_t>(bar)]->setValue(ClampPerMille(p));
        barLabels_[static_cast<std::size_t>(bar)]->setText(Q(PercentText(p)));
        if (setAppTitle)
            setAppTitle(*ProgressTitle(phase, p));
    }
    const int overall = OverallProgress(phase, p, n, m);
    bars_[3]->setValue(overall);
    barLabels_[3]->setText(Q(PercentText(overall)));
    if (progressShown && phase >= kPhaseInitialize && phase <= kPhaseFinish)
        progressShown(startLabel_->text().toStdString(), ClampPerMille(p), overall);
    inProgress_ = false;
}

void WritePage::ShowTimeout(int seconds, bool visible, int s)
{
    if (inTimeout_)
        return;
    inTimeout_ = true;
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

void WritePage::AdvanceProgress(int step, int progressTarget)
{
    Pump();
    if (progressTarget == 1)
        ShowProgress(std::min(1000, bars_[0]->value() + step), kPhaseInitialize);
    else if (progressTarget == 2)
        ShowProgress(std::min(1000, bars_[2]->value() + step), kPhaseFinish);
}

void WritePage::ShowBaudRate(const std::string& text) { baudRateLabel_->setText(Q(text)); }

bool WritePage::RequestStop()
{
    if (run_)
        return run_->RequestStop();
    if (state_.Busy == 0)
        return false;
    localStop_ = IsYesAnswer(ShowMessageId(kIdAbortQuestion, BoxKind::Question, state_.Boxes()));
    return localStop_;
}

void WritePage::WriteHistoryRecord(int flag)
{
    HistoryRecord r;
    r.written = flag == 1;
    if (printerSerialLabel_->text().isEmpty())
        printerSerialLabel_->setText(QStringLiteral("-"));
    r.printerName = printerNameLabel_->text().toStdString();
    r.serialNumber = printerSerialLabel_->text().toStdString();
    r.fileName = fileNameLabel_->text().toStdString();
    r.portName = portName_;
    r.portKind = portKind_;
    if (run_) {
        r.before = run_->Before;
        r.netProductName = run_->Engine().NetProductName();
        r.netSoftVersion = run_->Engine().NetSoftVersion();
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const HistoryWriteResult w = AppendHistoryLine(state_.HistoryFile, defaultHistoryPath_, BuildHistoryLine(r, local));
    // After a failed write the default is the history file, whether or not it took the line.
    if (w.outcome == HistoryWrite::AppendedFallback || w.outcome == HistoryWrite::Failed)
        state_.HistoryFile = defaultHistoryPath_;
}

} // namespace qv
