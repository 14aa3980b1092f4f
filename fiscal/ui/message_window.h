#pragma once
// TfMsg: the borderless coloured message window, maroon for errors and green
// for success, with its text in yellow and one "Tamam" button.
#include <QColor>
#include <QDialog>

class QLabel;
class QFrame;
class QPushButton;

namespace kv {

class TfMsg : public QDialog {
    Q_OBJECT
public:
    static const QColor kErrorColour; // red 128
    static const QColor kInfoColour;  // green 128

    explicit TfMsg(QWidget* parent = nullptr);
    // Sets the text ('|' already turned into line breaks) and colour; does not show.
    void Prepare(const QString& text, const QColor& colour);
    // Prepare, then show modally.
    int ShowMessageForm(const QString& text, const QColor& colour);

    QLabel* Label1() const { return label1_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void CentreLabel();

    QFrame* panel1_;
    QLabel* label1_;
    QPushButton* bitBtn1_;
};

} // namespace kv
