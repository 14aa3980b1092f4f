#pragma once
// The options dialog: language, window state, sheets, start of writing,
// reset line and rewriting, plus the low-speed box that it owns itself.
#include <QDialog>
#include <array>
#include <vector>

#include "flashtool/core/main_state.h"
#include "flashtool/core/options.h"

class QCheckBox;
class QRadioButton;
class QTabWidget;

namespace qv {

class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    OptionsDialog(MainState& state, QWidget* parent = nullptr);

    // Selects the buttons for the values and sets the texts in the language given.
    void SetOptions(const Options& values);
    Options GetOptions() const;

    QTabWidget* Pages() const { return pages_; }
    QRadioButton* Button(int group, int index) const;
    QCheckBox* LowSpeed() const { return lowSpeed_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    MainState& state_;
    QTabWidget* pages_ = nullptr;
    // Groups in order: language, window, sheets, start, reset line, rewriting.
    std::array<std::vector<QRadioButton*>, 6> groups_;
    QCheckBox* lowSpeed_ = nullptr;
};

} // namespace qv
