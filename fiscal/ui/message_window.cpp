#include "fiscal/ui/message_window.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

namespace kv {

const QColor TfMsg::kErrorColour(128, 0, 0);
const QColor TfMsg::kInfoColour(0, 128, 0);

namespace {
constexpr int kWidth = 520;
constexpr int kHeight = 216;
constexpr int kButtonHeight = 32;
constexpr int kMargin = 8;
} // namespace

TfMsg::TfMsg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName("fMsg");
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    panel1_ = new QFrame(this);
    panel1_->setObjectName("Panel1");
    panel1_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel1_->setLineWidth(2);
    panel1_->setGeometry(kMargin, kMargin, kWidth - 2 * kMargin, kHeight - 3 * kMargin - kButtonHeight);
    label1_ = new QLabel(panel1_);
    label1_->setObjectName("Label1");
    label1_->setWordWrap(true);
    label1_->setAlignment(Qt::AlignCenter);
    label1_->setAttribute(Qt::WA_TranslucentBackground);
    QFont f("Verdana");
    f.setPixelSize(19);
    label1_->setFont(f);
    QPalette lp = label1_->palette();
    lp.setColor(QPalette::WindowText, Qt::yellow);
    label1_->setPalette(lp);
    bitBtn1_ = new QPushButton("Tamam", this);
    bitBtn1_->setObjectName("BitBtn1");
    bitBtn1_->setDefault(true);
    bitBtn1_->setGeometry((kWidth - 100) / 2, kHeight - kMargin - kButtonHeight, 100, kButtonHeight);
    connect(bitBtn1_, &QPushButton::clicked, this, &QDialog::accept);
}

void TfMsg::Prepare(const QString& text, const QColor& colour)
{
    // The label is as wide as the panel less 16 pixels each way and as high as its text.
    const int width = panel1_->width() - 32;
    label1_->setFixedWidth(width);
    label1_->setText(text);
    // A long list of failed steps would not fit the fixed window: the text
    // gets smaller instead of being cut.
    QFont f = label1_->font();
    for (int px = 19; px >= 10; --px) {
        f.setPixelSize(px);
        label1_->setFont(f);
        if (label1_->heightForWidth(width) <= panel1_->height() - 8)
            break;
    }
    label1_->setFixedHeight(std::min(label1_->heightForWidth(width), panel1_->height() - 8));
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
    CentreLabel();
}

int TfMsg::ShowMessageForm(const QString& text, const QColor& colour)
{
    Prepare(text, colour);
    return exec();
}

void TfMsg::CentreLabel()
{
    label1_->move((panel1_->width() - label1_->width()) / 2, (panel1_->height() - label1_->height()) / 2);
}

void TfMsg::showEvent(QShowEvent* e)
{
    if (parentWidget()) {
        const QRect r = parentWidget()->window()->frameGeometry();
        move(r.center() - rect().center());
    }
    CentreLabel();
    bitBtn1_->setFocus();
    QDialog::showEvent(e);
}

} // namespace kv
