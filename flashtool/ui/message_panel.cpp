/*
 * Shows the rows of edit_ as a one-column list and lays a single line editor over the row being
 * edited. Mouse, key and scroll events go through Change, which hides the editor, lets edit_
 * decide the outcome, redraws, reopens the editor if asked and announces changed message slots.
 * List item i stands for row i of edit_, so the list must be rebuilt whenever the rows are. The
 * click regions measured from the style after each rebuild are stored in edit_, which needs them
 * to interpret a press. A second small widget holds two exclusive buttons that signal which list
 * to show.
 */
#include "flashtool/ui/message_panel.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <QVBoxLayout>

#include "flashtool/ui/apply_language.h"
#include "flashtool/ui/pictures.h"
#include "flashtool/ui/small_dialogs.h"

namespace qv {
namespace {

constexpr int kColumnWidth = 285;
constexpr int kHalf = 16; // a row's picture: the file's half, then the flag's half

// The row picture: the file's icon on the left half or the flag on the right.
QIcon RowPicture(bool message, int flag)
{
    // Both kinds of row get the full 32 by 16 picture, so their texts start at the same x.
    QPixmap pixmap(2 * kHalf, kHalf);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (!message) {
        p.drawPixmap(0, 0, DrawPicture(Picture::File, kHalf));
        return QIcon(pixmap);
    }
    // The half-pixel corner puts the 1-pixel outline on whole pixels under antialiasing: the left
    // edge at 17.5 fills column 17, the right edge at 30.5 fills column 30.
    const QRectF box(kHalf + 1.5, 1.5, 13, 13);
    p.setPen(QPen(QColor(80, 80, 90), 1));
    p.setBrush(flag ? QColor(255, 240, 170) : QColor(Qt::white));
    p.drawRoundedRect(box, 2, 2);
    if (flag) {
        p.setPen(QPen(QColor(20, 120, 40), 2));
        p.drawPolyline(QPolygonF{QPointF(kHalf + 4, 8), QPointF(kHalf + 7, 11.5), QPointF(kHalf + 12.5, 4.5)});
    }
    return QIcon(pixmap);
}

// Line breaks in the text shown in the row; the slot keeps them.
QString RowCaption(const std::string& text)
{
    QString s = QString::fromStdString(text);
    // The pair goes first, so that "a\r\nb" becomes "a b" with one space and no stray carriage
    // return.
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

// The dialog works with bare line feeds while the slots hold CR LF; FromDialog turns the text
// back.
QString ToDialog(const std::string& text)
{
    return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Each line feed becomes CR LF and each carriage return in the input is dropped, so text that
// already has CR LF comes out unchanged instead of doubled.
std::string FromDialog(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\r\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}

bool SlotsDiffer(const std::array<std::optional<TMesDialog>, kMessageSlots>& a,
                 const std::array<std::optional<TMesDialog>, kMessageSlots>& b)
{
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].has_value() != b[i].has_value())
            return true;
        // Past the first test both slots are filled or both are empty, so checking a alone makes
        // it valid to dereference b.
        if (a[i] && (a[i]->DialogFlag != b[i]->DialogFlag || a[i]->MessageText != b[i]->MessageText))
            return true;
    }
    return false;
}

} // namespace

MessagePanel::MessagePanel(MainState& state, QWidget* parent) : QWidget(parent), state_(state), edit_(state)
{
    setObjectName(QStringLiteral("MessagePanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    list_ = new TScrollListView(this);
    list_->setObjectName(QStringLiteral("MessListView"));
    list_->setColumnCount(1);
    list_->setColumnWidth(0, kColumnWidth);
    list_->header()->setSectionsClickable(false);
    list_->header()->setStretchLastSection(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setIconSize(QSize(2 * kHalf, kHalf));
    list_->setUniformRowHeights(true);
    // Presses arrive at the viewport but keys at the list itself, hence a filter on each.
    list_->viewport()->installEventFilter(this);
    list_->installEventFilter(this); // the keys that open, tick and close
    list_->OnVScroll = [this](QObject*) { MessListViewVScroll(); };
    layout->addWidget(list_);

    // As a child of the viewport it shares the coordinates of visualItemRect, which OpenEditor
    // uses to place it.
    editPanel_ = new QFrame(list_->viewport()); // lies over the edited row
    editPanel_->setObjectName(QStringLiteral("EditPanel"));
    auto* row = new QHBoxLayout(editPanel_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    messEdit_ = new QLineEdit(editPanel_);
    messEdit_->setObjectName(QStringLiteral("MessEdit"));
    messEdit_->installEventFilter(this);
    speedButton_ = new QToolButton(editPanel_);
    speedButton_->setObjectName(QStringLiteral("SpeedButton"));
    speedButton_->setText(QStringLiteral("..."));
    row->addWidget(messEdit_, 1);
    row->addWidget(speedButton_);
    editPanel_->hide();
    // textEdited fires for typing only, so the setText and clear calls in this class do not write
    // back into edit_.
    connect(messEdit_, &QLineEdit::textEdited, this,
            [this](const QString& text) { edit_.SetEditText(text.toStdString()); });
    connect(speedButton_, &QToolButton::clicked, this, [this] { SpeedButtonClick(); });
    ApplyLanguage();
}

// Until both a form and an exec function are set, the "..." button does nothing. The form is kept
// as a plain pointer and must outlive its use here.
void MessagePanel::SetMessEditForm(MessEditForm* form, std::function<bool(QDialog&)> exec)
{
    messEditForm_ = form;
    exec_ = std::move(exec);
}

// The mode decides both the check boxes and the click regions, so the whole list is rebuilt; that
// also hides an open editor.
void MessagePanel::SetCompatibilityMode(bool on)
{
    edit_.compatibility = on;
    BuildMessageList();
}

void MessagePanel::ApplyLanguage()
{
    ApplyInterfaceTexts(this, state_.Language, true, "MessagePanel");
}

// The order matters: Build renews the rows, the items are made from them in the same order, and
// measuring needs those items in place.
void MessagePanel::BuildMessageList()
{
    edit_.Build();
    editPanel_->hide();
    list_->clear();
    for (const MessageRow& r : edit_.Rows()) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, RowCaption(r.caption));
    }
    ShowRowImages();
    MeasureRows();
}

void MessagePanel::ShowRowImages()
{
    const auto& rows = edit_.Rows();
    for (int i = 0; i < list_->topLevelItemCount() && i < static_cast<int>(rows.size()); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        const bool message = rows[static_cast<std::size_t>(i)].message;
        const int flag = edit_.Flag(i);
        item->setIcon(0, RowPicture(message, flag));
        // Only items given a check state draw a box. Leaving this mode rebuilds the items, so no
        // old box stays behind.
        if (edit_.compatibility && message) {
            // The box shows the flag too; only a press here may change it, not the view.
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            item->setData(0, Qt::CheckStateRole, flag ? Qt::Checked : Qt::Unchecked);
        }
        // The flag is otherwise only a picture, so it is also given as text for screen readers;
        // file rows get an empty one.
        item->setData(0, Qt::AccessibleDescriptionRole,
                      message ? QString::fromLatin1(flag ? "ticked" : "not ticked") : QString());
    }
}

// Works out the row height and the x ranges for flag, text and editor, all relative to the row's
// left edge. With an empty list the previous values stay.
void MessagePanel::MeasureRows()
{
    QTreeWidgetItem* first = list_->topLevelItem(0);
    if (!first)
        return;
    const QRect r0 = list_->visualItemRect(first);
    int height = r0.height();
    // The distance between two row tops includes any gap between them; a single row has only its
    // own height to go by.
    if (QTreeWidgetItem* file = list_->topLevelItem(1))
        height = list_->visualItemRect(file).top() - r0.top();
    // A height below 11 is not taken as a real row: 10 gives 17, while 11 stays 11.
    rowHeight_ = height < 11 ? 17 : height;

    // The regions follow the style's layout of a row: picture, then text.
    QStyleOptionViewItem opt;
    opt.initFrom(list_);
    opt.rect = QRect(0, 0, list_->columnWidth(0), rowHeight_);
    opt.features = QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay;
    if (edit_.compatibility)
        opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    opt.decorationSize = list_->iconSize();
    opt.decorationPosition = QStyleOptionViewItem::Left;
    opt.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    opt.text = QStringLiteral("x");
    opt.icon = RowPicture(true, 0);
    QStyle* style = list_->style();
    const QRect deco = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, list_);
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, list_);
    MessageRegions& g = edit_.regions;
    // Here the check box is the flag region and the text starts 3 pixels after it, so the picture
    // counts as text. A box ending at 18 gives textLeft 21.
    if (edit_.compatibility) {
        const QRect check = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, list_);
        g.flagLeft = check.left();
        g.flagRight = check.right();
        g.textLeft = check.right() + 3;
    } else {
        // Only the right half of the picture takes the tick: a picture starting at 4 gives 20 to
        // 35, both ends included.
        g.flagLeft = deco.left() + kHalf;
        g.flagRight = deco.left() + 2 * kHalf - 1;
        g.textLeft = text.left();
    }
    g.textRight = list_->columnWidth(0) + 19;
    g.editorLeft = g.textLeft - 1;
    // The editor's right end stays at column width plus 2 wherever it starts: with width 285 and
    // editorLeft 20 it is 267 wide and ends at 287.
    g.editorWidth = list_->columnWidth(0) + 2 - g.editorLeft;
}

// An edit index without an item, such as -1, leaves the editor hidden.
void MessagePanel::OpenEditor()
{
    QTreeWidgetItem* item = list_->topLevelItem(edit_.EditItem());
    if (!item)
        return;
    const QRect r = list_->visualItemRect(item);
    messEdit_->setText(QString::fromStdString(edit_.EditText()));
    // The panel starts 1 pixel below the row's top and is 2 taller than the row, so it covers the
    // first 3 pixels of the next one.
    editPanel_->setGeometry(edit_.regions.editorLeft + r.left(), r.top() + 1, edit_.regions.editorWidth,
                            rowHeight_ + 2);
    editPanel_->show();
    editPanel_->raise();
    messEdit_->setFocus();
}

// Runs one step on edit_ and brings the view in line with it. The step answers whether an editor
// should be open afterwards.
void MessagePanel::Change(const std::function<bool()>& step)
{
    const auto slotsBefore = state_.MesDialogs;
    const int before = edit_.EditItem();
    const bool wasOpen = edit_.EditorOpen();
    // Read before the hide, because hiding the panel takes the focus away from the editor.
    const bool typing = editPanel_->isAncestorOf(QApplication::focusWidget());
    editPanel_->hide();
    const bool open = step();
    // The step may have closed the editor or rebuilt the rows, so the old index is checked again
    // before that row's caption is refreshed.
    if (wasOpen && before >= 0 && before < static_cast<int>(edit_.Rows().size())) {
        if (QTreeWidgetItem* edited = list_->topLevelItem(before))
            edited->setText(0, RowCaption(edit_.Rows()[static_cast<std::size_t>(before)].caption));
    }
    ShowRowImages();
    if (open)
        OpenEditor();
    else if (typing)
        list_->setFocus(); // the keys go on in the list the editor lay over
    // Sent last, when list, editor and slots already agree, and only for a real difference in
    // flag, text or filled slots.
    if (SlotsDiffer(slotsBefore, state_.MesDialogs))
        emit messagesChanged();
}

// A press below the last row counts as row -1 with x 0 and still runs through Change, so the open
// editor is hidden for it too.
void MessagePanel::MessListViewMouseDown(const QPoint& pos)
{
    QTreeWidgetItem* item = list_->itemAt(pos);
    const int row = item ? list_->indexOfTopLevelItem(item) : -1;
    // Measured from the row's edge, as the regions are: with the list scrolled so that the row
    // starts at -40, a press at 60 gives x 100.
    const int x = item ? pos.x() - list_->visualItemRect(item).left() : 0;
    Change([&] {
        const bool compatibility = edit_.compatibility;
        const bool open = edit_.MouseDown(row, x);
        if (row >= 0 && !edit_.Rows().empty() && !edit_.Rows()[static_cast<std::size_t>(row)].message) {
            messEdit_->clear();
            // Pending events such as repaints run here, but user input is held back so that no
            // second press can enter this step.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (compatibility)
                BuildMessageList();
        }
        return open;
    });
}

// Also serves Enter in the editor and both list switches; answering false keeps the editor closed.
void MessagePanel::MessListViewVScroll()
{
    Change([this] {
        edit_.VScroll();
        return false;
    });
}

// Answers true for the keys it handles, even when no row is current and -1 is passed on, so that
// the list does not act on them as well.
bool MessagePanel::ListKey(int key)
{
    QTreeWidgetItem* current = list_->currentItem();
    const int row = current ? list_->indexOfTopLevelItem(current) : -1;
    switch (key) {
    case Qt::Key_F2:
    case Qt::Key_Return:
    case Qt::Key_Enter: Change([&] { return edit_.KeyOpen(row); }); return true;
    case Qt::Key_Space: Change([&] { return edit_.KeyTick(row); }); return true;
    default: return false;
    }
}

// Enter ends editing the way a scroll does, while Escape goes through CancelEdit.
bool MessagePanel::EditorKey(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: MessListViewVScroll(); return true;
    case Qt::Key_Escape:
        Change([this] {
            edit_.CancelEdit();
            return false;
        });
        return true;
    default: return false;
    }
}

void MessagePanel::SpeedButtonClick()
{
    if (!messEditForm_ || !exec_)
        return;
    messEditForm_->SetText(ToDialog(edit_.EditText()).toStdString());
    exec_(*messEditForm_); // the text comes back whatever closed the window
    // Stored explicitly, since the setText below does not raise textEdited.
    edit_.SetEditText(FromDialog(messEditForm_->Text()));
    messEdit_->setText(QString::fromStdString(edit_.EditText()));
}

void MessagePanel::SpeedButtonFClick()
{
    hide();
    MessListViewVScroll();
}

void MessagePanel::SpeedButtonMClick()
{
    show();
    // The open edit is finished before the rebuild renews the rows it belongs to.
    MessListViewVScroll();
    BuildMessageList();
}

bool MessagePanel::eventFilter(QObject* watched, QEvent* event)
{
    // The press is handled first and then passed on, so the list still does its own selection.
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonPress)
        MessListViewMouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys with Ctrl, Shift or Alt are left to the widget; the keypad's Enter carries only the
        // keypad modifier and still counts.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return QWidget::eventFilter(watched, event);
        if (watched == list_ && ListKey(key->key()))
            return true;
        if (watched == messEdit_ && EditorKey(key->key()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

SwitchPanel::SwitchPanel(const MainState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    setObjectName(QStringLiteral("SwitchPanel"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    auto button = [this, row](const char* name) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setCheckable(true);
        // Ticking one button unticks the other, so both send toggled; the handlers react only to
        // the one switched on.
        b->setAutoExclusive(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(b);
        return b;
    };
    f_ = button("SpeedButtonF");
    m_ = button("SpeedButtonM");
    // Ticked before the handlers are connected, so start-up sends no fileListClicked.
    f_->setChecked(true);
    m_->setEnabled(false);
    // On the tick, not the click: the accessibility bus toggles without clicking.
    connect(f_, &QToolButton::toggled, this, [this](bool on) {
        if (on)
            emit fileListClicked();
    });
    connect(m_, &QToolButton::toggled, this, [this](bool on) {
        if (on)
            emit messageListClicked();
    });
    ApplyLanguage();
}

void SwitchPanel::ApplyLanguage()
{
    ApplyInterfaceTexts(this, state_.Language, true, "SwitchPanel");
}

} // namespace qv
