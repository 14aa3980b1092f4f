/*
 * Builds a fixed-size window of stacked panels and runs the printer actions behind its buttons.
 * The constructor builds the panels, starts the clock and ties UpdateButtons to the action gate,
 * so the buttons follow its busy state. Handlers that talk to the printer directly hold a gate
 * scope while they run; those that open a dialog only check that the gate is idle. A successful
 * refresh fills the fields and sets refreshed_, which unlocks the test, drawer and service panel
 * buttons. A close goes through closeEvent, which puts it off until no action runs and no other
 * modal window is open.
 */
#include "fiscal/ui/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "fiscal/app/setting_checks.h"
#include "fiscal/ui/clock_texts.h"
#include "fiscal/ui/init_dialog.h"
#include "fiscal/ui/settings_dialog.h"
#include "fiscal/ui/upload_dialog.h"

namespace kv {

namespace {
// Every panel is fixed to this width, so showing or hiding one changes only the window's height.
constexpr int kWidth = 700;

QLineEdit* ReadOnlyEdit(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    // Selectable and copyable with the mouse, but Tab goes from action to action.
    e->setFocusPolicy(Qt::ClickFocus);
    return e;
}
} // namespace

TfrmMain::TfrmMain(KalvaneContext& ctx, QWidget* parent) : QMainWindow(parent), ctx_(ctx)
{
    setObjectName("frmMain");
    setWindowTitle(QString::fromStdString(ctx_.app.Caption));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize); // fixed size; hidden panels take no room
    BuildPanel2();
    BuildPanel4();
    BuildPanel3();
    BuildPanel5();
    Panel1 = new QWidget(central);
    Panel1->setObjectName("Panel1");
    wb = new QTextBrowser(Panel1);
    wb->setObjectName("wb");
    // A click on a link must not replace the help page: it is loaded once and there is no button
    // to go back.
    wb->setOpenLinks(false);
    auto* p1 = new QVBoxLayout(Panel1);
    p1->setContentsMargins(6, 6, 6, 6);
    p1->addWidget(wb);
    // The array gives the order from top to bottom, which is not the order of building: the
    // service panel sits right under the buttons and the help page comes last. The panels were
    // made as children of the window and move to the central widget here.
    for (QWidget* p : {Panel2, Panel4, Panel3, Panel5, Panel1}) {
        p->setParent(central);
        p->setFixedWidth(kWidth);
        layout->addWidget(p);
    }
    Panel4->hide();
    Panel5->hide();
    Panel1->hide();
    // The help page takes the height of the information panel, because bHelpClick swaps one for
    // the other and the window should not jump.
    Panel1->setFixedHeight(Panel3->sizeHint().height());
    Panel3->setFixedHeight(Panel3->sizeHint().height());
    setCentralWidget(central);
    // The window follows its panels both ways: a hidden panel gives its height back.
    QMainWindow::layout()->setSizeConstraint(QLayout::SetFixedSize);

    timer1_ = new QTimer(this);
    connect(timer1_, &QTimer::timeout, this, [this] { Timer1Timer(); });
    timer1_->start(1000);
    // The first timeout comes a second after the start, so the clock is filled once by hand.
    Timer1Timer();
    ClearInfoFields();
    // The flag passed in is ignored, since UpdateButtons asks the gate itself. The call below sets
    // the first state, as OnChange has not run yet.
    ctx_.gate.OnChange = [this](bool) { UpdateButtons(); };
    UpdateButtons();
}

TfrmMain::~TfrmMain()
{
    // The callback holds this window's address and the gate belongs to the context, which outlives
    // the window. Left in place, the next change of the gate would call into a destroyed object.
    ctx_.gate.OnChange = nullptr;
}

QPushButton* TfrmMain::Button(const QString& text, const char* name, QWidget* parent, const QString& hint)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}

void TfrmMain::BuildPanel2()
{
    Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    Shape1 = new QFrame(Panel2);
    Shape1->setObjectName("Shape1");
    Shape1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Shape1->setFixedSize(150, 64);
    Shape1->setAutoFillBackground(true);
    QPalette sp = Shape1->palette();
    sp.setColor(QPalette::Window, QColor(0, 0, 64));
    sp.setColor(QPalette::WindowText, QColor(0, 255, 0));
    Shape1->setPalette(sp);
    Label1 = new QLabel(Shape1);
    Label1->setObjectName("Label1");
    Label2 = new QLabel(Shape1);
    Label2->setObjectName("Label2");
    auto* clock = new QVBoxLayout(Shape1);
    clock->setContentsMargins(2, 2, 2, 2);
    clock->setSpacing(0);
    for (QLabel* l : {Label1, Label2}) {
        l->setAlignment(Qt::AlignCenter);
        QFont f = l->font();
        f.setBold(true);
        f.setPointSize(f.pointSize() + 2);
        l->setFont(f);
        clock->addWidget(l);
        // The labels cover most of the frame, so they need the filter as much as the frame itself
        // does.
        l->installEventFilter(this);
    }
    Shape1->installEventFilter(this);

    bRefresh = Button("Bilgileri\nGüncelle", "bRefresh", Panel2, "Yazıcı bilgilerini oku");
    bUpload = Button("Firmware\nYükle", "bUpload", Panel2, "Yazıcıya firmware yükle");
    bSetSerial = Button("Mali Seri No\nAyarla", "bSetSerial", Panel2, "Yazıcıya mali seri numarası ver");
    bSettings = Button("Ayarlar", "bSettings", Panel2, "Port ve dosya ayarları");
    bHelp = Button("", "bHelp", Panel2, "Yardım");
    bHelp->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    bHelp->setIconSize(QSize(32, 32));
    bHelp->setAccessibleName("Yardım");
    bTest = Button("Isınması sonrası test", "bTest", Panel2, "Eğitim modu kapalı rapor ve logo basar");
    bDrawer = Button("Çekmece Aç", "bDrawer", Panel2, "Para çekmecesini aç");
    bHeader = Button("Başlık/KDV Göster", "bHeader", Panel2);

    auto* grid = new QGridLayout(Panel2);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->addWidget(Shape1, 0, 0);
    int col = 1;
    // The clock is in column 0, these four take columns 1 to 4, and col is then 5 for the help
    // button. That makes six columns, the span given to the second row below; a further button
    // here needs that span raised too.
    for (QPushButton* b : {bRefresh, bUpload, bSetSerial, bSettings}) {
        b->setFixedHeight(64);
        grid->addWidget(b, 0, col++);
    }
    bHelp->setFixedSize(56, 64);
    grid->addWidget(bHelp, 0, col);
    auto* row2 = new QHBoxLayout;
    for (QPushButton* b : {bTest, bDrawer, bHeader}) {
        b->setFixedHeight(30);
        row2->addWidget(b);
    }
    grid->addLayout(row2, 1, 0, 1, 6);

    connect(bRefresh, &QPushButton::clicked, this, [this] { bRefreshClick(); });
    connect(bUpload, &QPushButton::clicked, this, [this] { bUploadClick(); });
    connect(bSetSerial, &QPushButton::clicked, this, [this] { bSetSerialClick(); });
    connect(bSettings, &QPushButton::clicked, this, [this] { bSettingsClick(); });
    // The lambda drops the checked flag that clicked carries. Connected directly, that flag would
    // arrive as fromClick, and it is false for a button that is not checkable, so the help page
    // would never open.
    connect(bHelp, &QPushButton::clicked, this, [this] { bHelpClick(true); });
    connect(bHeader, &QPushButton::clicked, this, [this] { bHeaderClick(); });
    connect(bDrawer, &QPushButton::clicked, this, [this] { bDrawerClick(); });
    connect(bTest, &QPushButton::clicked, this, [this] { bTestClick(); });
}

void TfrmMain::BuildPanel4()
{
    Panel4 = new QFrame(this);
    Panel4->setObjectName("Panel4");
    // The member is declared as a plain QWidget; the cast holds because the object made above is a
    // QFrame.
    static_cast<QFrame*>(Panel4)->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    bReport = Button("EKÜ Detay Raporu Bastır", "bReport", Panel4);
    bLogo = Button("Logo Bastır", "bLogo", Panel4);
    bTrain = Button("Eğitim Modu", "bTrain", Panel4);
    bSetDate = Button("Saat Ayarla", "bSetDate", Panel4);
    bFormatEJ = Button("EKÜ Formatla", "bFormatEJ", Panel4);
    auto* row = new QHBoxLayout(Panel4);
    row->setContentsMargins(6, 4, 6, 4);
    for (QPushButton* b : {bReport, bLogo, bTrain, bSetDate, bFormatEJ}) {
        b->setFixedHeight(30);
        row->addWidget(b, b == bReport ? 3 : 2); // the report's text is the longest
    }
    connect(bReport, &QPushButton::clicked, this, [this] { bReportClick(); });
    connect(bLogo, &QPushButton::clicked, this, [this] { bLogoClick(); });
    connect(bTrain, &QPushButton::clicked, this, [this] { bTrainClick(); });
    connect(bSetDate, &QPushButton::clicked, this, [this] { bSetDateClick(); });
    connect(bFormatEJ, &QPushButton::clicked, this, [this] { bFormatEJClick(); });
}

void TfrmMain::BuildPanel3()
{
    Panel3 = new QFrame(this);
    Panel3->setObjectName("Panel3");
    static_cast<QFrame*>(Panel3)->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    Edit14 = ReadOnlyEdit("Edit14", Panel3);
    Edit15 = ReadOnlyEdit("Edit15", Panel3);
    Edit16 = ReadOnlyEdit("Edit16", Panel3);
    Edit17 = ReadOnlyEdit("Edit17", Panel3);
    Edit18 = ReadOnlyEdit("Edit18", Panel3);
    Edit1 = ReadOnlyEdit("Edit1", Panel3);
    Edit19 = ReadOnlyEdit("Edit19", Panel3);
    Edit20 = ReadOnlyEdit("Edit20", Panel3);
    Edit21 = ReadOnlyEdit("Edit21", Panel3);
    Edit22 = ReadOnlyEdit("Edit22", Panel3);
    Edit23 = ReadOnlyEdit("Edit23", Panel3);
    Edit24 = ReadOnlyEdit("Edit24", Panel3);
    Edit25 = ReadOnlyEdit("Edit25", Panel3);
    // The order here fixes the place on the panel, and the loop below counts on exactly 13
    // entries.
    const std::pair<const char*, QLineEdit*> rows[] = {
        {"Mali Kart Saati", Edit14}, {"Mali Seri No", Edit15}, {"Kart Sürüm No", Edit16}, {"Yazılım Sürüm No", Edit17},
        {"Mali Bellek", Edit18},     {"Yazıcı", Edit1},        {"EKÜ Durumu", Edit19},    {"EKÜ No", Edit20},
        {"EKÜ Boyutu", Edit21},      {"EKÜ Doluluğu", Edit22}, {"Mali Gün", Edit23},      {"Eğitim Modu", Edit24},
        {"Para Çekmecesi", Edit25},
    };
    auto* grid = new QGridLayout(Panel3);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(8);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // Printer and fiscal memory on the left, journal and day on the right.
    for (int i = 0; i < 13; ++i) {
        // The first seven entries fill the left pair of columns and the other six the right one.
        // Entry 6 goes to row 6 on the left, entry 7 to row 0 on the right, and entry 12 ends at
        // row 5.
        const int column = i < 7 ? 0 : 2;
        const int row = i < 7 ? i : i - 7;
        auto* label = new QLabel(rows[i].first, Panel3);
        label->setBuddy(rows[i].second);
        grid->addWidget(label, row, column);
        grid->addWidget(rows[i].second, row, column + 1);
    }
}

// Grid columns: 0 holds the line's caption, 1 its text, 2 to 4 the three flags, 5 is an empty gap,
// 6 and 7 hold the VAT caption and rate. Row 0 has the headings, so line i is in row i + 1.
void TfrmMain::BuildPanel5()
{
    Panel5 = new QFrame(this);
    Panel5->setObjectName("Panel5");
    static_cast<QFrame*>(Panel5)->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* grid = new QGridLayout(Panel5);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setVerticalSpacing(3);
    const char* heads[3] = {"ÇG", "ÇY", "ÇV"};
    for (int c = 0; c < 3; ++c) {
        auto* h = new QLabel(heads[c], Panel5);
        h->setAlignment(Qt::AlignCenter);
        grid->addWidget(h, 0, 2 + c);
    }
    auto* vatHead = new QLabel("KDV Oranları", Panel5);
    grid->addWidget(vatHead, 0, 6, 1, 2);
    QFont mono("Monospace");
    mono.setStyleHint(QFont::TypeWriter);
    for (int i = 0; i < 6; ++i) {
        grid->addWidget(new QLabel(QString("Başlık %1").arg(i + 1), Panel5), i + 1, 0);
        // Names run on from the member arrays: i = 0 to 5 gives Edit2 to Edit7 here, and Edit8 to
        // Edit13 for the VAT fields below.
        HeaderEdits[i] = ReadOnlyEdit(qPrintable(QString("Edit%1").arg(i + 2)), Panel5);
        HeaderEdits[i]->setFont(mono);
        HeaderEdits[i]->setMinimumWidth(QFontMetrics(mono).horizontalAdvance(QString(41, 'W')) / 1);
        grid->addWidget(HeaderEdits[i], i + 1, 1);
        for (int c = 0; c < 3; ++c) {
            auto* box = new QCheckBox(Panel5);
            box->setObjectName(QString("CheckBox%1").arg(1 + i + 6 * c));
            // The boxes only display what the printer reported, so the user cannot tick them;
            // ShowInfo still can.
            box->setEnabled(false);
            box->setAccessibleName(QString("%1 %2").arg(heads[c]).arg(i + 1));
            HeaderFlags[i][c] = box;
            grid->addWidget(box, i + 1, 2 + c, Qt::AlignCenter);
        }
        grid->addWidget(new QLabel(QString("KDV %1").arg(i + 1), Panel5), i + 1, 6);
        VatEdits[i] = ReadOnlyEdit(qPrintable(QString("Edit%1").arg(i + 8)), Panel5);
        VatEdits[i]->setFixedWidth(56);
        grid->addWidget(VatEdits[i], i + 1, 7);
    }
    grid->setColumnMinimumWidth(5, 8);
    grid->setColumnStretch(1, 1);
}

void TfrmMain::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // Only the first show centres the window. A later show, such as after being hidden, leaves it
    // where the user moved it.
    if (!centred_) {
        centred_ = true;
        if (QScreen* s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
}

bool TfrmMain::eventFilter(QObject* o, QEvent* e)
{
    // Taken here, so a press on a label does not reach the clock frame again.
    if ((o == Shape1 || o == Label1 || o == Label2) && e->type() == QEvent::MouseButtonPress) {
        ClockPressed(static_cast<QMouseEvent*>(e)->modifiers());
        return true;
    }
    return QMainWindow::eventFilter(o, e);
}

void TfrmMain::Timer1Timer()
{
    ShowClock(QDateTime::currentDateTime());
}

// Kept apart from the timer so that a caller can show a time of its own, as the screenshot program
// does after stopping the timer.
void TfrmMain::ShowClock(const QDateTime& now)
{
    const ClockTexts t = ClockTextsFor(now);
    Label1->setText(t.date);
    Label2->setText(t.time);
}

void TfrmMain::ClockPressed(Qt::KeyboardModifiers modifiers)
{
    // Both conditions are needed: without service mode a Shift press does nothing, and the service
    // panel stays hidden.
    if ((modifiers & Qt::ShiftModifier) && ctx_.app.ServiceMode) {
        Panel4->setVisible(!Panel4->isVisible());
        FitToPanels();
    }
}

void TfrmMain::FitToPanels()
{
    // The panels' layout first, then the window's: at once, not one event round per level.
    centralWidget()->layout()->activate();
    QMainWindow::layout()->activate();
}

// Brings the buttons in line with the gate and refreshed_, and carries out a close that was
// waiting. Help and the header panel button are in neither list because they touch only the
// window, so they keep working during an action.
void TfrmMain::UpdateButtons()
{
    const bool idle = !ctx_.gate.Busy();
    for (QPushButton* b : {bRefresh, bUpload, bSetSerial, bSettings})
        b->setEnabled(idle);
    // These need an idle gate and one successful refresh. refreshed_ is not set back to false in
    // this class, so a later failed refresh does not lock them again.
    for (QPushButton* b : {bTest, bDrawer, bReport, bLogo, bTrain, bSetDate, bFormatEJ})
        b->setEnabled(idle && refreshed_);
    if (idle && closePending_) {
        // Cleared before the close is queued, so that another run of this method does not queue a
        // second one. The close waits for the event loop, which lets the handler whose action has
        // just ended return first.
        closePending_ = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

// Fields are found by type, so a line edit or check box added to either panel is cleared with no
// change here.
void TfrmMain::ClearInfoFields()
{
    // The header and VAT panel too: what it shows belongs to the printer of the last refresh.
    for (QWidget* panel : {Panel3, Panel5}) {
        for (QLineEdit* e : panel->findChildren<QLineEdit*>())
            e->clear();
        for (QCheckBox* b : panel->findChildren<QCheckBox*>())
            b->setChecked(false);
    }
}

void TfrmMain::ShowInfo(const PrinterInfoView& v)
{
    // The clock may have no value, and its field is then left empty.
    Edit14->setText(v.Clock ? PrinterClockText(*v.Clock) : QString());
    // Pointers avoid copying the strings; they stay valid because the view outlives this call. The
    // clock, which needs formatting, is the one field handled apart.
    const std::pair<QLineEdit*, const std::string*> fields[] = {
        {Edit15, &v.Serial}, {Edit16, &v.BoardVersion}, {Edit17, &v.SoftwareVersion}, {Edit18, &v.FiscalMemory},
        {Edit1, &v.Printer}, {Edit19, &v.EJState},      {Edit20, &v.EJNumber},        {Edit21, &v.EJSize},
        {Edit22, &v.EJFill}, {Edit23, &v.FiscalDay},    {Edit24, &v.Training},        {Edit25, &v.Drawer},
    };
    for (const auto& [edit, text] : fields)
        edit->setText(QString::fromStdString(*text));
    // An unfilled panel shows its empty lines: never a line of an earlier view.
    for (int i = 0; i < 6; ++i) {
        HeaderEdits[i]->setText(QString::fromStdString(v.Header[i].Text));
        HeaderFlags[i][0]->setChecked(v.Header[i].CG);
        HeaderFlags[i][1]->setChecked(v.Header[i].CY);
        HeaderFlags[i][2]->setChecked(v.Header[i].CV);
        VatEdits[i]->setText(QString::fromStdString(v.Vat[i]));
    }
}

// The scope holds the gate until the method returns, and a call that cannot enter it leaves at
// once. The buttons are not enabled here: setting refreshed_ is enough, since UpdateButtons reads
// it when the gate changes.
void TfrmMain::bRefreshClick()
{
    ActionGate::Scope action(ctx_.gate);
    if (!action.Entered())
        return;
    // Puts the information panel back if the help page is open, so that the result can be seen.
    bHelpClick(false);
    ctx_.printer.SelectComPort(ctx_.app.Settings.ComPort);
    // Cleared before the read, so a failed refresh leaves empty fields and not the values of an
    // earlier one.
    ClearInfoFields();
    PrinterInfoView view;
    if (RefreshPrinterInfo(ctx_.printer, view)) {
        ShowInfo(view);
        refreshed_ = true;
    }
}

void TfrmMain::bUploadClick()
{
    if (ctx_.gate.Busy())
        return;
    // The files are checked first, and the port settings only if the files pass. The dialog opens
    // only when both checks succeed.
    if (!CheckFiles(ctx_.app.Settings, ctx_.app.RomburnFault) || !CheckPortSettings(ctx_.app.Settings))
        return;
    TfrmUpload dlg(ctx_, this);
    dlg.exec();
}

void TfrmMain::bSetSerialClick()
{
    if (ctx_.gate.Busy() || !CheckPortSettings(ctx_.app.Settings))
        return;
    TfrmInit dlg(ctx_, this);
    dlg.exec();
}

void TfrmMain::bSettingsClick()
{
    if (ctx_.gate.Busy())
        return;
    TfrmSettings dlg(ctx_, this);
    // The hook has to run before exec, which does not return until the dialog is closed.
    if (onSettingsDialog)
        onSettingsDialog(dlg);
    dlg.exec();
}

void TfrmMain::bHelpClick(bool fromClick)
{
    // A click toggles the page, while a call with false always closes it. With the page open, true
    // gives show = false and the information panel returns.
    const bool show = fromClick && !Panel1->isVisible();
    // The page is loaded at its first opening and kept, so later openings only show the panel
    // again.
    if (show && !helpLoaded_) {
        helpLoaded_ = true;
        wb->setSource(QUrl::fromLocalFile(QString::fromStdString(ctx_.app.HelpFile)));
    }
    Panel3->setVisible(!show);
    Panel1->setVisible(show);
    FitToPanels();
}

void TfrmMain::bHeaderClick()
{
    Panel5->setVisible(!Panel5->isVisible());
    FitToPanels();
}

void TfrmMain::bDrawerClick()
{
    ActionGate::Scope action(ctx_.gate);
    if (!action.Entered())
        return;
    std::string text;
    OpenDrawerAction(ctx_.printer, text);
    // An empty text means there is nothing to report, and the field keeps what it showed.
    if (!text.empty())
        Edit25->setText(QString::fromStdString(text));
}

void TfrmMain::bTestClick()
{
    ActionGate::Scope action(ctx_.gate);
    if (action.Entered())
        WarmUpTest(ctx_.printer, ctx_.app.TestLogoFile);
}

void TfrmMain::bFormatEJClick()
{
    ActionGate::Scope action(ctx_.gate);
    if (!action.Entered())
        return;
    // The port is read from the settings at each press, so the action uses the value they hold
    // now.
    ctx_.printer.SelectComPort(ctx_.app.Settings.ComPort);
    FormatEJAction(ctx_.printer);
}

void TfrmMain::bSetDateClick()
{
    ActionGate::Scope action(ctx_.gate);
    if (!action.Entered())
        return;
    ctx_.printer.SelectComPort(ctx_.app.Settings.ComPort);
    SetDateAction(ctx_.printer);
}

void TfrmMain::bTrainClick()
{
    ActionGate::Scope action(ctx_.gate);
    if (action.Entered())
        TrainAction(ctx_.printer);
}

void TfrmMain::bLogoClick()
{
    ActionGate::Scope action(ctx_.gate);
    if (!action.Entered())
        return;
    // Qt keeps override cursors on a stack, so this call needs its matching restore at the end,
    // after the port is closed.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ctx_.printer.BeginAction();
    LogoPrint(ctx_.printer, ctx_.app.TestLogoFile);
    ctx_.printer.ClosePrinterPort();
    QApplication::restoreOverrideCursor();
}

void TfrmMain::bReportClick()
{
    ActionGate::Scope action(ctx_.gate);
    if (action.Entered())
        ReportAction(ctx_.printer);
}

// Goes the same way as the window's own close button, so the checks in closeEvent apply here too.
void TfrmMain::RequestClose()
{
    close();
}

// A close can take several rounds. A busy gate cancels the exchange and leaves the rest to
// UpdateButtons; an open modal dialog is rejected and the close tried again; only then does the
// window go.
void TfrmMain::closeEvent(QCloseEvent* e)
{
    if (ctx_.gate.Busy()) {
        // The action in progress ends first: its waiting exchange is
        // cancelled, and a serial-number set-up stops between its steps.
        ctx_.printer.bCancelClick();
        closePending_ = true;
        e->ignore();
        return;
    }
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
        if (auto* d = qobject_cast<QDialog*>(modal))
            d->reject();
        // The dialog's exec has to return before the window may close, so the next attempt comes
        // from the event loop. With two dialogs open one above the other, each round rejects the
        // top one.
        QTimer::singleShot(0, this, [this] { close(); });
        e->ignore();
        return;
    }
    // Reached only when the close really happens; the refused rounds above leave the clock
    // running.
    timer1_->stop();
    QMainWindow::closeEvent(e);
}

} // namespace kv
