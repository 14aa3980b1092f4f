/*
 * Runs a firmware upload from a dialog that shows either its instructions or a wait panel. The
 * test and the start both enter the shared action gate first and do nothing when they cannot. The
 * start then checks the settings and calls RunFirmwareUpload(), passing SetRunning() as the
 * callback that switches the panels and the running_ flag.
 */
#include "fiscal/ui/upload_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "fiscal/ui/dialog_panels.h"

#include "fiscal/app/common.h"
#include "fiscal/app/firmware_upload.h"
#include "fiscal/app/printer_actions.h"
#include "fiscal/app/setting_checks.h"

namespace kv {

TfrmUpload::TfrmUpload(KalvaneContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx)
{
    setObjectName("frmUpload");
    setWindowTitle("Firmware Yükleme");
    setFixedSize(460, 300);

    Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    auto* p2 = new QVBoxLayout(Panel2);
    for (const char* text :
         {"Firmware yüklemek için yazıcıyı hazır konuma getirmeniz gerekiyor. Bu işlemin nasıl yapılacağı Yardım "
          "kısmında anlatılmıştır.",
          "Yazıcı hazır olduğunda önce bağlantıyı test edin, ardından \"Başlat\" düğmesine basın.",
          "Yükleme bitene kadar yazıcının bağlantısını ve gücünü kesmeyin."}) {
        auto* l = new QLabel(text, Panel2);
        l->setWordWrap(true);
        p2->addWidget(l);
    }
    p2->addStretch();
    Label5 = new QLabel(Panel2);
    Label5->setObjectName("Label5");
    QFont bold = Label5->font();
    bold.setBold(true);
    Label5->setFont(bold);
    p2->addWidget(Label5);
    p2->addSpacing(8);
    // Sets the three button pointers, so it must come before the connects below.
    p2->addLayout(MakeTestStartExitRow(Panel2, bTest, bStart, bExit));

    // Sets Panel1 as well, which SetRunning() later swaps with Panel2.
    Label2 = MakeWaitPanel(this, Panel2, Panel1, "Firmware yükleniyor.\n\nLütfen bekleyin...");

    connect(bTest, &QPushButton::clicked, this, [this] { bTestClick(); });
    connect(bStart, &QPushButton::clicked, this, [this] { bStartClick(); });
    connect(bExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmUpload::showEvent(QShowEvent* e)
{
    FormShow();
    CentreOnOwner(this);
    QDialog::showEvent(e);
}

void TfrmUpload::FormShow()
{
    Label5->setText("Dosya: " + QString::fromStdString(FileNameOf(ctx_.app.Settings.FNFirmware)));
}

void TfrmUpload::bTestClick()
{
    // Lives until the function returns, so the gate covers the whole test.
    ActionGate::Scope action(ctx_.gate);
    if (!action.Entered())
        return;
    ctx_.printer.SelectComPort(ctx_.app.Settings.ComPort);
    RawConnectionTest(ctx_.printer);
}

void TfrmUpload::bStartClick()
{
    ActionGate::Scope action(ctx_.gate);
    if (!action.Entered())
        return;
    const KalvaneSettings& s = ctx_.app.Settings;
    // The port settings are checked only once the files have passed.
    if (!CheckFiles(s, ctx_.app.RomburnFault) || !CheckPortSettings(s))
        return;
    // Closes only after a successful upload and if the dialog is still on screen; after a failure
    // it stays open for another try.
    if (RunFirmwareUpload(s, ctx_.printer, [this](bool r) { SetRunning(r); }) && isVisible())
        accept();
}

void TfrmUpload::SetRunning(bool running)
{
    // Override cursors form a stack in Qt, so each call with true needs one with false, or the
    // wait cursor stays.
    running_ = running;
    Panel2->setVisible(!running);
    Panel1->setVisible(running);
    if (running)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Romburn is writing the printer's flash: the dialog stays until it ends.
void TfrmUpload::closeEvent(QCloseEvent* e)
{
    if (running_)
        e->ignore();
    else
        QDialog::closeEvent(e);
}

// Escape and the exit button come here without passing through closeEvent(), so the running check
// is needed in both.
void TfrmUpload::reject()
{
    if (!running_)
        QDialog::reject();
}

} // namespace kv
