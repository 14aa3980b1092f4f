/*
 * Edits the port, speed, parity and file paths held in the shared context, and writes them to the
 * settings file on confirmation. The constructor builds the controls and fills the lists once;
 * showing the dialog copies the current settings into them again, so edits left from a cancelled
 * round are dropped. Saving first validates the fields and, if they pass, calls accept(), which
 * leads to done(): there the controls are copied into the settings and the file is written.
 * Cancelling reaches done() too, but with a result that changes nothing.
 */
#include "fiscal/ui/settings_dialog.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "fiscal/app/common.h"
#include "fiscal/app/message_functions.h"
#include "fiscal/app/port_list.h"
#include "fiscal/app/setting_checks.h"
#include "fiscal/core/file_error_text.h"
#include "fiscal/ui/dialog_panels.h"
#include "fiscal/ui/file_chooser.h"
#include "platform/absolute_path.h"

namespace kv {

TfrmSettings::TfrmSettings(KalvaneContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx)
{
    setObjectName("frmSettings");
    setWindowTitle("Ayarlar");
    // Has no parent yet; addLayout() below hands it to the dialog's main layout, which then owns
    // it.
    auto* grid = new QGridLayout;
    auto label = [&](const char* text, int row) { grid->addWidget(new QLabel(text, this), row, 0); };

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName("ComboBox2");
    ComboBox3 = new QComboBox(this);
    ComboBox3->setObjectName("ComboBox3");
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName("Edit2");
    Button1 = new QPushButton("...", this);
    Button1->setObjectName("Button1");
    Button2 = new QPushButton("...", this);
    Button2->setObjectName("Button2");
    for (QPushButton* b : {Button1, Button2})
        b->setFixedWidth(32);
    Edit1->setMinimumWidth(320);

    label("Port", 0);
    grid->addWidget(ComboBox1, 0, 1);
    label("Hız", 1);
    grid->addWidget(ComboBox2, 1, 1);
    label("Parite", 2);
    grid->addWidget(ComboBox3, 2, 1);
    label("Firmware Dosyası", 3);
    grid->addWidget(Edit1, 3, 1, 1, 2);
    grid->addWidget(Button1, 3, 3);
    label("Romburn Uygulaması", 4);
    grid->addWidget(Edit2, 4, 1, 1, 2);
    grid->addWidget(Button2, 4, 3);

    bSave = new QPushButton("Kaydet", this);
    bSave->setObjectName("bSave");
    bSave->setDefault(true);
    bExit = new QPushButton("Vazgeç", this);
    bExit->setObjectName("bExit");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bSave);
    buttons->addWidget(bExit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // Keeps the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // FormCreate
    for (const auto& name : ListComPorts())
        ComboBox1->addItem(QString::fromStdString(name));
    // The position in this list is what BaudRate stores, so 4 means 115200. Inserting or
    // reordering entries would change the meaning of settings already saved.
    ComboBox2->addItems({"9600", "19200", "38400", "57600", "115200"});
    // Parity is stored by position as well: 0 None, 1 Odd, 2 Even.
    ComboBox3->addItems({"None", "Odd", "Even"});
    // With an embedded Romburn the path is not the user's to choose, so the field and its button
    // are disabled and the password echo hides the path.
    if (!ctx_.app.EmbeddedFolder.empty()) {
        Edit2->setEnabled(false);
        Button2->setEnabled(false);
        Edit2->setEchoMode(QLineEdit::Password);
    }

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(bSave, &QPushButton::clicked, this, [this] { bSaveClick(); });
    // reject() ends in done() with Rejected, which skips the saving.
    connect(bExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSettings::showEvent(QShowEvent* e)
{
    // The fields are filled and the size settled before centring, so that the dialog is placed
    // with its final content.
    FormShow();
    if (parentWidget())
        adjustSize();
    CentreOnOwner(this);
    QDialog::showEvent(e);
}

void TfrmSettings::FormShow()
{
    const KalvaneSettings& s = ctx_.app.Settings;
    // A saved port that is not in the list gives -1, which leaves the box without a selection;
    // bSaveClick() then asks for a port instead of silently taking another one.
    ComboBox1->setCurrentIndex(ComboBox1->findText("COM" + QString::number(s.ComPort)));
    ComboBox2->setCurrentIndex(s.BaudRate);
    ComboBox3->setCurrentIndex(s.Parity);
    Edit1->setText(QString::fromStdString(s.FNFirmware));
    Edit2->setText(QString::fromStdString(s.FNRomburn));
}

std::optional<QString> TfrmSettings::Choose(const QString& title, const QString& filter, const QString& start)
{
    // When set, this function takes the place of the file dialog, with the same arguments and the
    // same empty result for a cancel.
    if (chooser)
        return chooser(title, filter, start);
    return ChooseFileToOpen(this, title, filter, start);
}

void TfrmSettings::Button1Click()
{
    // A cancelled choice returns nothing and leaves the typed path as it was.
    if (auto f = Choose("Yazıcıya yüklenecek Firmware dosyasını belirleyiniz...", "Firmware dosyaları (*.mot)",
                        Edit1->text()))
        Edit1->setText(*f);
}

void TfrmSettings::Button2Click()
{
    // Linux programs have no ".exe": any file will do, and start-up checks it runs.
    if (auto f =
            Choose("Romburn uygulamasının bulunduğu dizini belirleyiniz...", "Uygulama dosyaları (*)", Edit2->text()))
        Edit2->setText(*f);
}

void TfrmSettings::bSaveClick()
{
    // The checks run as one chain, so only the first problem is shown, and the dialog stays open
    // because accept() is reached only when none is found.
    const std::string firmware = Edit1->text().toStdString();
    if (!FileExists(firmware))
        ShowErrorMessage("Firmware dosyası bulunamadı!");
    else if (const std::string refusal = FirmwarePathRefusal(qv::AbsolutePath(firmware)); !refusal.empty())
        ShowErrorMessage(refusal); // as saved: the settings file would give back another path
    else if (!FileExists(Edit2->text().toStdString()))
        ShowErrorMessage("Romburn uygulaması bulunamadı!");
    else if (ComboBox1->currentIndex() < 0)
        ShowErrorMessage("Port seçilmeli!");
    else if (ComboBox2->currentIndex() < 0)
        ShowErrorMessage("Hız seçilmeli!");
    else if (ComboBox3->currentIndex() < 0)
        ShowErrorMessage("Parite seçilmeli!");
    else
        accept();
}

// Both accept() and reject() end here, so this is the one place where the settings change.
void TfrmSettings::done(int r)
{
    if (r == QDialog::Accepted) {
        KalvaneApp& app = ctx_.app;
        KalvaneSettings& s = app.Settings;
        // The reverse of FormShow(): the digits start at the fourth character, after "COM", so
        // "COM12" gives 12.
        s.ComPort = static_cast<int>(SubStrToInt(ComboBox1->currentText().toStdString(), 4, 2));
        s.BaudRate = ComboBox2->currentIndex();
        s.Parity = ComboBox3->currentIndex();
        // Saved from the root: the upload runs Romburn in a folder of its own.
        s.FNFirmware = qv::AbsolutePath(Edit1->text().toStdString());
        s.FNRomburn = qv::AbsolutePath(Edit2->text().toStdString());
        // The embedded copy lives in the work folder, which is gone after this
        // run: the saved path stays the one the user gave.
        KalvaneSettings saved = s;
        // s refers to the live settings while saved is a copy. With an embedded Romburn only the
        // copy gets the user's path, and this run goes on using the embedded program.
        if (!app.EmbeddedFolder.empty())
            saved.FNRomburn = app.SavedFNRomburn;
        else
            app.SavedFNRomburn = s.FNRomburn;
        // A failed write is reported but not rolled back: the new values stay in force for this
        // run and the dialog still closes.
        const SettingsSave save = SaveRegistrySettings(saved, app.SettingsPath);
        if (save.error != 0)
            ShowErrorMessage(std::string("Ayarlar kaydedilemedi!||")
                             + (save.whileReading ? "Ayar dosyası okunamadığı için değiştirilmedi:||" : "")
                             + FileAndReason(app.SettingsPath, save.error));
    }
    QDialog::done(r);
}

} // namespace kv
