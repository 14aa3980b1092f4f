/*
 * Declares the dialog that tests the printer connection and starts the firmware upload.
 */
#pragma once
// TfrmUpload: the firmware upload, handed to Romburn.
#include <QDialog>

#include "fiscal/ui/kalvane_context.h"

class QLabel;
class QPushButton;
class QWidget;

namespace kv {

class TfrmUpload : public QDialog {
    Q_OBJECT
public:
    TfrmUpload(KalvaneContext& ctx, QWidget* parent = nullptr);

    void FormShow();
    void bTestClick();
    void bStartClick();
    bool Running() const { return running_; }

    // Shown in place of Panel2 while an upload runs.
    QWidget* Panel1;
    QWidget* Panel2;
    QLabel* Label2;
    QLabel* Label5;
    QPushButton* bTest;
    QPushButton* bStart;
    QPushButton* bExit;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void SetRunning(bool running);

    KalvaneContext& ctx_;
    // Changed only by SetRunning(); while true, closeEvent() and reject() keep the dialog open.
    bool running_ = false;
};

} // namespace kv
