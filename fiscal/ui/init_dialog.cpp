/*
 * Collects a prefix and digits, hands them to the set-up sequence and keeps the dialog alive until
 * that sequence returns. Start runs inside bStartClick, and its callbacks swap the form for the
 * wait panel and update the text there. Close requests that arrive meanwhile are handled deeper on
 * the same stack, so MayClose only notes the wish and cancels; bStartClick closes the dialog
 * afterwards. The shared gate keeps a test and a start from overlapping.
 */
#include "fiscal/ui/init_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "fiscal/ui/dialog_panels.h"

#include "fiscal/app/common.h"
#include "fiscal/app/message_functions.h"
#include "fiscal/app/printer_actions.h"

namespace kv {

namespace {
QLabel* Wrapped(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}
} // namespace

TfrmInit::TfrmInit(KalvaneContext& ctx, QWidget* parent)
    : QDialog(parent), ctx_(ctx), setup_(ctx.printer, ctx.app.Settings, ctx.app.TestLogoFile)
{
    setObjectName("frmInit");
    setWindowTitle("Mali Seri Numarası Ayarlama");
    setFixedSize(480, 360);

    Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    auto* p2 = new QVBoxLayout(Panel2);
    auto* warning = Wrapped("Lütfen yazıcıya vereceğiniz seri numarasını tekrar kontrol ederek aşağıdaki alana "
                            "giriniz. İşlemin geri dönüşü yoktur!!!",
                            Panel2);
    QFont bold = warning->font();
    bold.setBold(true);
    warning->setFont(bold);
    p2->addWidget(warning);
    p2->addWidget(Wrapped("Başlamadan önce kontrol edin:", Panel2));
    p2->addWidget(Wrapped("  • Bilgisayarın tarih ve saati doğru\n"
                          "  • Yazıcıya henüz seri numarası verilmemiş\n"
                          "  • Yazıcıda boş bir EKÜ takılı\n"
                          "  • Yazıcıda yeterli kağıt var",
                          Panel2));
    p2->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Mali Seri No:", Panel2));
    ComboBox1 = new QComboBox(Panel2);
    ComboBox1->setObjectName("ComboBox1");
    for (const auto& p : SerialSetup::Prefixes())
        ComboBox1->addItem(QString::fromStdString(p));
    row->addWidget(ComboBox1);
    Edit2 = new QLineEdit(Panel2);
    Edit2->setObjectName("Edit2");
    Edit2->setMaxLength(14);
    row->addWidget(Edit2, 1);
    p2->addLayout(row);
    p2->addSpacing(8);
    // Fills in the three button pointers, so it must precede the connects below.
    p2->addLayout(MakeTestStartExitRow(Panel2, bTest, bStart, bExit));

    Label2 = MakeWaitPanel(this, Panel2, Panel1, QString());

    // The callbacks capture this; setup_ is a member, so it does not outlive the dialog.
    setup_.OnProgress = [this](const std::string& t) { ShowInitProgress(QString::fromStdString(t)); };
    setup_.OnRunning = [this](bool r) { SetRunning(r); };
    Edit2->installEventFilter(this);
    // Picking a prefix also empties the digits: setFocus() gives a reason that the event filter
    // treats as entering. The activated signal comes only from the user, so FormShow's
    // setCurrentIndex does not set this off.
    connect(ComboBox1, qOverload<int>(&QComboBox::activated), this, [this] { Edit2->setFocus(); });
    connect(bTest, &QPushButton::clicked, this, [this] { bTestClick(); });
    connect(bStart, &QPushButton::clicked, this, [this] { bStartClick(); });
    // reject is virtual, so the click lands in the override below and passes through MayClose.
    connect(bExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmInit::showEvent(QShowEvent* e)
{
    FormShow();
    CentreOnOwner(this);
    QDialog::showEvent(e);
}

void TfrmInit::FormShow()
{
    const int i = ComboBox1->findText(QString::fromStdString(ctx_.app.Settings.LastSNPfx));
    // findText gives -1 for a remembered prefix that is no longer in the list; the first entry is
    // taken then.
    ComboBox1->setCurrentIndex(i < 0 ? 0 : i);
    Edit2->clear();
    Edit2->setFocus();
}

bool TfrmInit::eventFilter(QObject* o, QEvent* e)
{
    if (o == Edit2) {
        // Entering the field clears it; coming back to the window (after a box) is no entering.
        if (e->type() == QEvent::FocusIn) {
            const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
            if (r != Qt::PopupFocusReason && r != Qt::ActiveWindowFocusReason)
                Edit2->clear();
        }
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                Edit2Enter();
                // Swallows the key, so neither the line edit nor the dialog's own Enter handling
                // acts on it a second time.
                return true;
            }
        }
    }
    return QDialog::eventFilter(o, e);
}

void TfrmInit::Edit2Enter()
{
    const std::string digits = SerialSetup::DigitsFromEntry(Edit2->text().toStdString());
    // An entry that comes out as 0 is refused here, before the sequence is started.
    if (!IsNumeric(digits) || StrToIntOrZero(digits) < 1) {
        ShowErrorBox("Geçersiz seri numarası girdiniz");
        Edit2->clear();
        return;
    }
    // bStartClick reads the field again, so the normalised digits must be written back first.
    Edit2->setText(QString::fromStdString(digits));
    bStartClick();
}

void TfrmInit::bTestClick()
{
    ActionGate::Scope action(ctx_.gate);
    // Another printer action is still under way; the click is dropped, not queued.
    if (!action.Entered())
        return;
    ctx_.printer.SelectComPort(ctx_.app.Settings.ComPort);
    StatusConnectionTest(ctx_.printer);
}

void TfrmInit::bStartClick()
{
    ActionGate::Scope action(ctx_.gate);
    if (!action.Entered())
        return;
    // Clears the wish left by an earlier cancelled run, which would otherwise close the dialog
    // after this one fails.
    closeAfterRun_ = false;
    lastResult_ = setup_.Start(ComboBox1->currentText().toStdString(), Edit2->text().toStdString());
    // A finished run accepts even if a close was asked for meanwhile. A failed run without such a
    // wish leaves the form open for another try.
    if (lastResult_ == SerialSetup::Result::Done && isVisible())
        accept();
    else if (closeAfterRun_)
        QDialog::reject();
}

void TfrmInit::ShowInitProgress(const QString& text)
{
    Label2->setText(text);
}

void TfrmInit::SetRunning(bool running)
{
    running_ = running;
    Panel2->setVisible(!running);
    Panel1->setVisible(running);
    // Qt stacks override cursors, so each true must be matched by one false or the wait cursor
    // stays.
    if (running)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

bool TfrmInit::MayClose()
{
    if (!running_)
        return true;
    // Asked once: the cancel is on its way.
    if (!closeAfterRun_ && AskConfirm("İşlem tamamlanmadan çıkmak istediğinize emin misiniz?")) {
        // Answering no leaves the flag unset, so the next attempt to close asks again.
        closeAfterRun_ = true;
        ctx_.printer.bCancelClick();
    }
    // Refuses even after a yes: Start is still on the stack and uses this dialog.
    return false;
}

void TfrmInit::closeEvent(QCloseEvent* e)
{
    // QDialog's handler calls reject() in turn, which asks MayClose again; with nothing running it
    // simply passes.
    if (MayClose())
        QDialog::closeEvent(e);
    else
        e->ignore();
}

void TfrmInit::reject()
{
    if (MayClose())
        QDialog::reject();
}

} // namespace kv
