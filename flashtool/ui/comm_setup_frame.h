#pragma once
// The port sheet: its four link sheets, the lists and fields, the Find,
// print, test and next buttons and the interface information boxes. A view
// of the port page model; a refresh from the model fires no change handler.
#include <QWidget>
#include <array>

#include "flashtool/core/comm_setup_page.h"
#include "flashtool/core/main_state.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTabWidget;

namespace qv {

class CommSetupFrame : public QWidget {
    Q_OBJECT
public:
    CommSetupFrame(CommSetupPage& page, MainState& state, QWidget* parent = nullptr);
    // The page may be gone first: the controls torn down reach it no more.
    ~CommSetupFrame() override { refreshing_ = true; }

    // Model -> widgets.
    void Refresh();
    // The link sheets the View items offer, and the information boxes.
    void ApplyViewItems();
    void ApplyLanguage(std::int32_t language, bool fileSheetShown);

    QTabBar* Sheets() const;
    QPushButton* TestButton() const { return testButton_; }
    QPushButton* SendButton() const { return sendButton_; }
    QPushButton* NextButton() const { return nextButton_; }
    QLineEdit* AddressEdit(int i) const { return edits_[static_cast<std::size_t>(i)]; }
    QGroupBox* UsbGroup() const { return usbGroup_; }
    QGroupBox* EtherGroup() const { return etherGroup_; }

signals:
    void nextClicked();

private:
    void Build();
    void ControlChanged();
    void ShowLinkTabs();

    CommSetupPage& page_;
    MainState& state_;
    bool refreshing_ = false;

    QLabel* ifLabel_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QComboBox* comPort_ = nullptr;
    QComboBox* speed_ = nullptr;
    QComboBox* parity_ = nullptr;
    QCheckBox* negotiation_ = nullptr;
    QCheckBox* noFlow_ = nullptr;
    QComboBox* lptPort_ = nullptr;
    QComboBox* usbPort_ = nullptr;
    std::array<QLineEdit*, 4> edits_{};
    QComboBox* found_ = nullptr;
    std::array<QPushButton*, 4> findButtons_{};
    QPushButton* sendButton_ = nullptr;
    QPushButton* testButton_ = nullptr;
    QPushButton* nextButton_ = nullptr;

    QGroupBox* usbGroup_ = nullptr;
    std::array<QLabel*, 5> usbValues_{};
    QLabel* exFlow_ = nullptr;
    QLabel* onBoard_ = nullptr;
    QGroupBox* etherGroup_ = nullptr;
    std::array<QLabel*, 4> netValues_{};
    QLabel* softVersion_ = nullptr;
    std::array<QLabel*, 2> verError_{};
    QLabel* exFlowE_ = nullptr;
    QLabel* revLabel_ = nullptr;
    QLabel* proLabel_ = nullptr;
};

} // namespace qv
