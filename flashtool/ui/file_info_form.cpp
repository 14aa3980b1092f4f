/*
 * Shows the details of one firmware file: a picture with a kind badge, its name, and a list whose
 * selected row decides the text in the memo. SetFileInfo stores the texts and sets the badge,
 * caption and name, but leaves the memo alone. Showing the dialog selects the first row and fills
 * the memo, so SetFileInfo belongs before the show.
 */
#include "flashtool/ui/file_info_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "flashtool/ui/apply_language.h"
#include "flashtool/ui/pictures.h"

namespace qv {
namespace {

// A 32 x 32 overlay with the kind's letter in a tile at the lower right.
QPixmap BadgePicture(QChar letter, const QColor& colour)
{
    QPixmap pixmap(32, 32);
    // A new pixmap has undefined contents; the transparent fill also lets the file picture show
    // around the tile.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour.darker(160), 1));
    p.setBrush(colour);
    // The half-pixel offset centres the one-pixel outline on whole pixels: the edges at 17.5 and
    // 31.5 cover columns 17 and 31, the last one inside the 32-pixel picture.
    p.drawRoundedRect(QRectF(17.5, 17.5, 14, 14), 3, 3);
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(17.5, 17.5, 14, 14), Qt::AlignCenter, QString(letter));
    return pixmap;
}

QString ForDisplay(const std::string& text)
{
    QString s = QString::fromStdString(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

} // namespace

FileInfoForm::FileInfoForm(const MainState& state, QWidget* parent) : QDialog(parent), state_(state)
{
    setObjectName(QStringLiteral("FileInfoForm"));
    setWindowTitle(QStringLiteral("File Information"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("FileImage"));
    image->setFixedSize(32, 32);
    image->setPixmap(DrawPicture(Picture::File, 32));
    // The three arrays share one index, and Badge relies on the same order: R is 0, B is 1, M is 2
    // and F is 3.
    static const char* const names[4] = {"ImageR", "ImageB", "ImageM", "ImageF"};
    static const QChar letters[4] = {u'R', u'B', u'M', u'F'};
    static const QColor colours[4] = {QColor(200, 60, 40), QColor(40, 110, 200), QColor(30, 140, 60),
                                      QColor(130, 80, 170)};
    for (int i = 0; i < 4; ++i) {
        auto* badge = new QLabel(image); // drawn over the file picture
        badge->setObjectName(QString::fromLatin1(names[i]));
        badge->setGeometry(0, 0, 32, 32);
        badge->setPixmap(BadgePicture(letters[i], colours[i]));
        // Hidden explicitly, since a child widget would otherwise appear together with its parent.
        badge->hide();
        badges_[static_cast<std::size_t>(i)] = badge;
    }
    fileName_ = new QLabel(this);
    fileName_->setObjectName(QStringLiteral("FileName"));
    fileName_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(image);
    top->addWidget(fileName_, 1);
    layout->addLayout(top);

    auto* middle = new QHBoxLayout;
    listBox_ = new QListWidget(this);
    listBox_->setObjectName(QStringLiteral("ListBox"));
    listBox_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The rows start blank but have to exist before FormShow selects row 0. Row i belongs to
    // texts_[i].
    for (int i = 0; i < kFileInfoItems; ++i)
        listBox_->addItem(QString());
    listBox_->setFixedWidth(140);
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("Memo"));
    memo_->setReadOnly(true);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QPalette palette = memo_->palette();
    palette.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    memo_->setPalette(palette);
    middle->addWidget(listBox_);
    middle->addWidget(memo_, 1);
    layout->addLayout(middle, 1);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Follows the current row rather than mouse clicks, so moving with the arrow keys changes the
    // text too.
    connect(listBox_, &QListWidget::currentRowChanged, this, [this] { ListBoxClick(); });
    setFixedSize(440, 300);
}

// Gives null for a file without a badge, which SetFileInfo takes as nothing to show.
QLabel* FileInfoForm::Badge(FileBadge badge) const
{
    switch (badge) {
    case FileBadge::R: return badges_[0];
    case FileBadge::B: return badges_[1];
    case FileBadge::M: return badges_[2];
    case FileBadge::F: return badges_[3];
    case FileBadge::None: break;
    }
    return nullptr;
}

// Hides all badges first, so one left from an earlier entry does not stay when the form is used
// again. If the dialog is already open, the memo keeps the old text until the row changes or the
// form is shown again.
void FileInfoForm::SetFileInfo(const TFirmFile& entry)
{
    for (QLabel* badge : badges_)
        badge->hide();
    if (QLabel* badge = Badge(FileInfoBadge(entry)))
        badge->show();
    setWindowTitle(QString::fromStdString(FileInfoCaption(entry, state_.Language)));
    fileName_->setText(QString::fromStdString(entry.FileName));
    texts_ = FileInfoTexts(entry, state_.Language);
}

void FileInfoForm::FormShow()
{
    ApplyInterfaceTexts(this, state_.Language, true, "FileInfoForm");
    listBox_->setCurrentRow(0);
    // Needed although the row was just set: currentRowChanged is not emitted when row 0 was
    // already current, and the memo would then keep the text of the previous file.
    ListBoxClick();
}

void FileInfoForm::ListBoxClick()
{
    // The row is -1 when nothing is selected; the memo is then emptied instead of indexing texts_
    // out of range.
    const int row = listBox_->currentRow();
    memo_->setPlainText(row >= 0 && row < kFileInfoItems ? ForDisplay(texts_[static_cast<std::size_t>(row)])
                                                         : QString());
}

void FileInfoForm::showEvent(QShowEvent* event)
{
    // Fills the controls before the base class handles the event, on each show and not just the
    // first.
    FormShow();
    QDialog::showEvent(event);
}

} // namespace qv
