#pragma once
// TfrmMain: Kalvane's main window. The printer's fiscal state, the header and
// VAT panel, the help page, the service panel, and the buttons of every action.
#include <QMainWindow>
#include <array>

#include "fiscal/app/printer_actions.h"
#include "fiscal/ui/kalvane_context.h"

class QCheckBox;
class QDateTime;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;
class QTimer;

namespace kv {

class TfrmSettings;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(KalvaneContext& ctx, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Handlers, as the buttons run them.
    void bRefreshClick();
    void bUploadClick();
    void bSetSerialClick();
    void bSettingsClick();
    void bHelpClick(bool fromClick = true);
    void bHeaderClick();
    void bDrawerClick();
    void bTestClick();
    void bFormatEJClick();
    void bSetDateClick();
    void bTrainClick();
    void bLogoClick();
    void bReportClick();
    // A press on the clock: with Shift in service mode, toggles the service panel.
    void ClockPressed(Qt::KeyboardModifiers modifiers);
    void Timer1Timer();
    // The clock's two labels for `now`.
    void ShowClock(const QDateTime& now);
    // A close that waits for the action in progress (its exchange is cancelled).
    void RequestClose();

    // Shows `view` in the information and header panels.
    void ShowInfo(const PrinterInfoView& view);
    void ClearInfoFields();

    // Settings dialog file chooser for tests and screenshots (empty: the system's).
    std::function<void(TfrmSettings&)> onSettingsDialog;

    QWidget* Panel1;
    QWidget* Panel2;
    QWidget* Panel3;
    QWidget* Panel4;
    QWidget* Panel5;
    QFrame* Shape1;
    QLabel* Label1;
    QLabel* Label2;
    QPushButton *bRefresh, *bUpload, *bSetSerial, *bSettings, *bHelp, *bTest, *bDrawer, *bHeader;
    QPushButton *bReport, *bLogo, *bTrain, *bSetDate, *bFormatEJ;
    QTextBrowser* wb;
    // Edit14..Edit25 and Edit1, in the order of the panel.
    QLineEdit *Edit14, *Edit15, *Edit16, *Edit17, *Edit18, *Edit1, *Edit19, *Edit20, *Edit21, *Edit22, *Edit23, *Edit24,
        *Edit25;
    std::array<QLineEdit*, 6> HeaderEdits{};                // Edit2..Edit7
    std::array<std::array<QCheckBox*, 3>, 6> HeaderFlags{}; // ÇG, ÇY, ÇV per line
    std::array<QLineEdit*, 6> VatEdits{};                   // Edit8..Edit13

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void BuildPanel2();
    void BuildPanel3();
    void BuildPanel4();
    void BuildPanel5();
    void UpdateButtons();
    // The window's height after a panel was shown or hidden.
    void FitToPanels();
    QPushButton* Button(const QString& text, const char* name, QWidget* parent, const QString& hint = {});

    KalvaneContext& ctx_;
    QTimer* timer1_;
    bool refreshed_ = false; // a refresh succeeded: the printer buttons work
    bool helpLoaded_ = false;
    bool closePending_ = false;
    bool centred_ = false;
};

} // namespace kv
