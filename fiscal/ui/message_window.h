#pragma once
// TfMsg: the borderless coloured message window, maroon for errors and green
// for success, with its text in yellow and one "Tamam" button.
#include <QColor>
#include <QDialog>

class QLabel;
class QFrame;
class QPushButton;
class QScreen;
class QScrollArea;

namespace kv {

class TfMsg : public QDialog {
    Q_OBJECT
public:
    static const QColor kErrorColour; // red 128
    static const QColor kInfoColour;  // green 128

    explicit TfMsg(QWidget* parent = nullptr);
    // Sets the text ('|' already turned into line breaks) and colour, and
    // sizes the window to show the text whole; does not show.
    void Prepare(const QString& text, const QColor& colour);
    // Prepare, then show modally.
    int ShowMessageForm(const QString& text, const QColor& colour);

    QLabel* Label1() const { return label1_; }
    // The panel's view of the label: it scrolls a text taller than the screen allows.
    QScrollArea* TextArea() const { return textArea_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    // The screen the window is shown on: its parent's.
    QScreen* Screen() const;
    void LayOut(int height);

    QFrame* panel1_;
    QScrollArea* textArea_;
    QLabel* label1_;
    QPushButton* bitBtn1_;
};

} // namespace kv
