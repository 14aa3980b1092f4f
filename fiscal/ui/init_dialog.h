#pragma once
// TfrmInit: the serial-number set-up dialog over the set-up sequence.
#include <QDialog>

#include "fiscal/app/serial_setup.h"
#include "fiscal/ui/kalvane_context.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kv {

class TfrmInit : public QDialog {
    Q_OBJECT
public:
    TfrmInit(KalvaneContext& ctx, QWidget* parent = nullptr);

    void FormShow();
    void bTestClick();
    void bStartClick();
    // The Enter rule of the digit field.
    void Edit2Enter();
    bool Running() const { return running_; }

    QWidget* Panel1;
    QWidget* Panel2;
    QLabel* Label2;
    QComboBox* ComboBox1;
    QLineEdit* Edit2;
    QPushButton* bTest;
    QPushButton* bStart;
    QPushButton* bExit;

    SerialSetup& Setup() { return setup_; }
    SerialSetup::Result LastResult() const { return lastResult_; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void ShowInitProgress(const QString& text);
    void SetRunning(bool running);
    // A close while the sequence runs asks first, then cancels the waiting
    // exchange; the dialog stays up, saying what it waits for, until the
    // sequence has ended with its message.
    bool MayClose();

    KalvaneContext& ctx_;
    SerialSetup setup_;
    bool running_ = false;
    bool closeAfterRun_ = false;
    SerialSetup::Result lastResult_ = SerialSetup::Result::Invalid;
};

} // namespace kv
