#include "fiscal/ui/message_window.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <algorithm>

namespace kv {

const QColor TfMsg::kErrorColour(128, 0, 0);
const QColor TfMsg::kInfoColour(0, 128, 0);

namespace {
constexpr int kWidth = 520;
constexpr int kHeight = 216;
constexpr int kButtonHeight = 32;
constexpr int kMargin = 8;
constexpr int kFontPx = 19;
// The smallest text a long message is read at: below it the window grows instead.
constexpr int kReadablePx = 15;
// The label is as wide as the panel less this each way.
constexpr int kLabelInset = 16;
// Free height the panel keeps around its text.
constexpr int kPanelSlack = 16;
// Window height that is not text: margins, the panel's slack and the button.
constexpr int kChrome = 3 * kMargin + kButtonHeight + kPanelSlack;
} // namespace

TfMsg::TfMsg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName("fMsg");
    setAutoFillBackground(true);
    panel1_ = new QFrame(this);
    panel1_->setObjectName("Panel1");
    panel1_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel1_->setLineWidth(2);
    label1_ = new QLabel;
    label1_->setObjectName("Label1");
    label1_->setWordWrap(true);
    label1_->setAlignment(Qt::AlignCenter);
    label1_->setAttribute(Qt::WA_TranslucentBackground);
    QFont f("Verdana");
    f.setPixelSize(kFontPx);
    label1_->setFont(f);
    QPalette lp = label1_->palette();
    lp.setColor(QPalette::WindowText, Qt::yellow);
    label1_->setPalette(lp);
    // The view centres a label that fits, as the panel did, and scrolls one that does not.
    textArea_ = new QScrollArea(panel1_);
    textArea_->setFrameShape(QFrame::NoFrame);
    textArea_->setAlignment(Qt::AlignCenter);
    textArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textArea_->setWidget(label1_);
    // The panel's colour shows through.
    textArea_->viewport()->setAutoFillBackground(false);
    label1_->setAutoFillBackground(false);
    bitBtn1_ = new QPushButton("Tamam", this);
    bitBtn1_->setObjectName("BitBtn1");
    bitBtn1_->setDefault(true);
    connect(bitBtn1_, &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(kWidth, kHeight);
    LayOut(kHeight);
}

void TfMsg::LayOut(int height)
{
    panel1_->setGeometry(kMargin, kMargin, kWidth - 2 * kMargin, height - 3 * kMargin - kButtonHeight);
    textArea_->setGeometry(panel1_->contentsRect());
    bitBtn1_->setGeometry((kWidth - 100) / 2, height - kMargin - kButtonHeight, 100, kButtonHeight);
}

QScreen* TfMsg::Screen() const
{
    return (parentWidget() ? parentWidget()->window() : this)->screen();
}

void TfMsg::Prepare(const QString& text, const QColor& colour)
{
    const int width = kWidth - 2 * kMargin - 2 * kLabelInset;
    label1_->setText(text);
    // The last text's height would count in the measure of this one.
    label1_->setMinimumHeight(0);
    label1_->setMaximumHeight(QWIDGETSIZE_MAX);
    // A text that fits the window at a readable size keeps the window's size;
    // a longer one grows the window up to the screen's height, and beyond
    // that scrolls. Nothing is ever cut.
    QFont f = label1_->font();
    int textHeight = 0;
    for (int px = kFontPx; px >= kReadablePx; --px) {
        f.setPixelSize(px);
        label1_->setFont(f);
        textHeight = label1_->heightForWidth(width);
        if (textHeight + kChrome <= kHeight)
            break;
    }
    const QScreen* screen = Screen();
    const int screenHeight = screen ? screen->availableGeometry().height() : kHeight;
    const int height = std::min(std::max(kHeight, textHeight + kChrome), std::max(kHeight, screenHeight));
    setFixedSize(kWidth, height);
    LayOut(height);
    label1_->setFixedSize(width, textHeight);
    textArea_->verticalScrollBar()->setValue(0);
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
}

int TfMsg::ShowMessageForm(const QString& text, const QColor& colour)
{
    Prepare(text, colour);
    return exec();
}

void TfMsg::showEvent(QShowEvent* e)
{
    if (parentWidget()) {
        QRect r = rect();
        r.moveCenter(parentWidget()->window()->frameGeometry().center());
        // A window grown to the screen's height is kept on the screen.
        if (const QScreen* screen = Screen()) {
            const QRect area = screen->availableGeometry();
            r.moveTop(std::max(area.top(), std::min(r.top(), area.bottom() + 1 - r.height())));
        }
        move(r.topLeft());
    }
    bitBtn1_->setFocus();
    QDialog::showEvent(e);
}

} // namespace kv
