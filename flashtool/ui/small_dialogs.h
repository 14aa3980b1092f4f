#pragma once
// The message edit window with its preview, and the about box.
#include <QDialog>
#include <string>

#include "flashtool/core/main_state.h"

class QPlainTextEdit;
class QPushButton;

namespace qv {

class MessEditForm : public QDialog {
    Q_OBJECT
public:
    MessEditForm(const MainState& state, QWidget* parent = nullptr);

    // The message text, line breaks as LF.
    void SetText(const std::string& text);
    std::string Text() const;
    // Shows the text as it will appear: a plain box, line breaks included.
    void ViewButtonClick();

    QPlainTextEdit* Memo() const { return memo_; }
    QPushButton* ViewButton() const { return viewButton_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const MainState& state_;
    QPlainTextEdit* memo_ = nullptr;
    QPushButton* viewButton_ = nullptr;
};

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    AboutDialog(const MainState& state, QWidget* parent = nullptr);

    // The texts for the current language (each showing takes them anew).
    void ApplyTexts();

protected:
    void showEvent(QShowEvent* event) override;

private:
    const MainState& state_;
};

} // namespace qv
