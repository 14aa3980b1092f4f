#pragma once
// TfrmSettings: the serial port, the speed and parity handed to Romburn, the
// firmware file and the Romburn program. Saved when confirmed.
#include <QDialog>
#include <functional>
#include <optional>

#include "fiscal/ui/kalvane_context.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace kv {

class TfrmSettings : public QDialog {
    Q_OBJECT
public:
    // The file chooser: (title, filter, start) → the chosen path, nothing when cancelled.
    using Chooser =
        std::function<std::optional<QString>(const QString& title, const QString& filter, const QString& start)>;

    TfrmSettings(KalvaneContext& ctx, QWidget* parent = nullptr);

    // Fills the controls from the settings (FormShow).
    void FormShow();
    void Button1Click();
    void Button2Click();
    void bSaveClick();

    Chooser chooser;

    QComboBox* ComboBox1;
    QComboBox* ComboBox2;
    QComboBox* ComboBox3;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* bSave;
    QPushButton* bExit;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    std::optional<QString> Choose(const QString& title, const QString& filter, const QString& start);

    KalvaneContext& ctx_;
};

} // namespace kv
