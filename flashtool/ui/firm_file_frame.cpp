/*
 * Shows the firmware list as rows and turns buttons, the menu, the Delete key, paste, file drops
 * and row drags into calls on the list object. The rows are a copy of state_.FirmFiles: handlers
 * change the list through list_, and Refresh then rebuilds the rows from the state, so a row
 * number doubles as an index into FirmFiles. A row drag runs from the mouse press through
 * RowDragData to dropEvent, which hands the source and target rows to the rowDropped callback. The
 * message panel shares the list's place in the layout, and whichever of the two is shown decides
 * whether Add and Delete can be used.
 */
#include "flashtool/ui/firm_file_frame.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/writer/conversions.h"
#include "flashtool/core/message_table.h"
#include "flashtool/ui/pictures.h"
#include "flashtool/ui/text_fit.h"
#include "platform/host.h"
#include "platform/letter_case.h"

namespace qv {

namespace {

// A row moved inside the list carries its index under this type.
const QString kRowMime = QStringLiteral("application/x-romburn-file-row");
// Compared with the sum of both axes: a move of 3 across and 2 down starts a drag, 2 and 2 does
// not.
constexpr int kDragDistance = 5;

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

// The table starts at index 2, so index 4 reads entry 2 and paints an "R" badge. Index 3 has an
// entry with an empty letter and keeps the plain page.
QIcon FirmFileIcon(int index)
{
    // A page with the kind's letter; a plain page for a file without a kind record.
    static const struct {
        const char* letter;
        QColor colour;
    } marks[] = {{"?", QColor(120, 120, 120)}, {"", QColor()},
                 {"R", QColor(200, 60, 40)},   {"B", QColor(210, 140, 20)},
                 {"M", QColor(40, 110, 190)},  {"F", QColor(60, 150, 70)}};
    QPixmap pixmap = DrawPicture(Picture::File, 16);
    // Guards the table access below: six entries serve the indexes 2 to 7, and anything else gets
    // the plain page.
    if (index < 2 || index > 7)
        return QIcon(pixmap);
    const auto& mark = marks[index - 2];
    if (*mark.letter) {
        // The painter lives in this inner block so that it has finished with the pixmap before the
        // icon is made from it.
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(mark.colour);
        p.drawRoundedRect(QRectF(5, 6, 11, 10), 2, 2);
        QFont f = p.font();
        f.setPixelSize(9);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(5, 6, 11, 10), Qt::AlignCenter, QString::fromLatin1(mark.letter));
    }
    return QIcon(pixmap);
}

FirmFileListView::FirmFileListView(QWidget* parent) : TDDListView(parent)
{
    SetDragDrogAccept(true);
    // A row is dropped on another row, not into a gap between two, so Qt's insertion line would
    // mislead here.
    setDropIndicatorShown(false);
}

// Remembers the row and the point where a drag could begin. Another button, or a press on the
// empty area, stores -1, which keeps mouseMoveEvent from starting a drag. The base class still
// gets the press, so selection works as usual.
void FirmFileListView::mousePressEvent(QMouseEvent* event)
{
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    dragItem_ = event->button() == Qt::LeftButton && item ? indexOfTopLevelItem(item) : -1;
    pressedAt_ = event->position().toPoint();
    TDDListView::mousePressEvent(event);
}

// Until the left button has carried a remembered row far enough, the move belongs to the base
// class. After that the drag takes over, and the base class does not see this move.
void FirmFileListView::mouseMoveEvent(QMouseEvent* event)
{
    if (dragItem_ < 0 || !(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - pressedAt_).manhattanLength() < kDragDistance) {
        TDDListView::mouseMoveEvent(event);
        return;
    }
    auto* drag = new QDrag(this);
    // The drag object takes ownership of the data.
    drag->setMimeData(RowDragData(dragItem_));
    // Does not return before the drag has ended, so dropEvent and the rebuild of the rows can
    // happen inside this call. That is why a row index is kept here and not an item pointer.
    drag->exec(Qt::MoveAction);
    // Without this, further movement in the same press could start a second drag.
    dragItem_ = -1;
}

namespace {

// Names this list in this process, so a row dragged from another list or
// another running program is never taken for one of ours.
QByteArray OwnerMark(const FirmFileListView* view)
{
    // Process 1200 with a view at address 4096 gives "1200:4096:". The closing colon keeps address
    // 4096 from also matching the start of 40961.
    return QByteArray::number(QCoreApplication::applicationPid()) + ':'
        + QByteArray::number(reinterpret_cast<quintptr>(view)) + ':';
}

} // namespace

// The row number follows the owner mark as decimal text, for example "1200:4096:3" for row 3. The
// caller owns the returned object.
QMimeData* FirmFileListView::RowDragData(int row) const
{
    auto* data = new QMimeData;
    data->setData(kRowMime, OwnerMark(this) + QByteArray::number(row));
    return data;
}

bool FirmFileListView::IsRowDrag(const QDropEvent* event) const
{
    return event->mimeData()->hasFormat(kRowMime);
}

int FirmFileListView::DraggedRow(const QDropEvent* event) const
{
    const QByteArray data = event->mimeData()->data(kRowMime);
    const QByteArray mark = OwnerMark(this);
    // Data of another list fails here, and so does an event without this format, since its empty
    // data cannot start with the mark.
    if (!data.startsWith(mark))
        return -1;
    bool ok = false;
    const int row = data.mid(mark.size()).toInt(&ok);
    return ok ? row : -1;
}

// The target is the row under the pointer, or -1 over the empty area. It is written to targetRow
// even when the answer is false, so callers should look at the result first.
bool FirmFileListView::AcceptsRow(const QDropEvent* event, int* targetRow) const
{
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    const int row = target ? indexOfTopLevelItem(target) : -1;
    if (targetRow)
        *targetRow = row;
    return DragTarget(DraggedRow(event), row, topLevelItemCount()) >= 0; // never onto itself
}

// Only the source of a row drag is judged on entry; the target changes with the pointer and is
// checked in dragMoveEvent. Drags without the row format go to the base class. An unset
// dropsAllowed counts as permission.
void FirmFileListView::dragEnterEvent(QDragEnterEvent* event)
{
    if (dropsAllowed && !dropsAllowed())
        event->ignore();
    else if (IsRowDrag(event))
        DraggedRow(event) >= 0 ? event->acceptProposedAction() : event->ignore();
    else
        TDDListView::dragEnterEvent(event);
}

void FirmFileListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (dropsAllowed && !dropsAllowed())
        event->ignore();
    else if (IsRowDrag(event))
        AcceptsRow(event, nullptr) ? event->acceptProposedAction() : event->ignore();
    else
        TDDListView::dragMoveEvent(event);
}

void FirmFileListView::dropEvent(QDropEvent* event)
{
    // Asked again at the drop, because the answer may have changed since the last move.
    if (dropsAllowed && !dropsAllowed()) {
        event->ignore();
        return;
    }
    if (!IsRowDrag(event)) {
        TDDListView::dropEvent(event);
        return;
    }
    int target = -1;
    if (!AcceptsRow(event, &target)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The callback's answer is not used: the event has been accepted by now.
    if (rowDropped)
        rowDropped(DraggedRow(event), target);
}

// Creates the widgets first, then the connections and callbacks, and calls Refresh last because it
// touches the list and the buttons. The switch and the message panel do not exist yet; PlaceSwitch
// and PlaceMessages add them afterwards.
TFirmFileFrame::TFirmFileFrame(MainState& state, FirmFileList& list, QWidget* parent)
    : QWidget(parent), state_(state), list_(list)
{
    setObjectName(QStringLiteral("FirmFileFrame"));
    auto* outer = layout_ = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(3);

    listView_ = new FirmFileListView(this);
    listView_->setObjectName(QStringLiteral("FirmFileListView"));
    listView_->setRootIsDecorated(false);
    listView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    listView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView_->setColumnCount(3);
    listView_->header()->setSectionsClickable(false);
    listView_->header()->setStretchLastSection(false);
    listView_->header()->resizeSection(0, 133);
    listView_->header()->resizeSection(1, 58);
    listView_->header()->resizeSection(2, 110);
    listView_->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    listView_->setIconSize(QSize(16, 16));
    // Size and date whole in the font at hand, the name in what is left.
    new ColumnFit(listView_, 0, {1, 2});
    // Key presses go to the list view while it has the focus, so the frame needs the filter to see
    // the Delete key.
    listView_->installEventFilter(this);
    outer->addWidget(listView_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(3);
    // Buttons line up in the order of these calls; the stretch added between the two pairs pushes
    // the second pair to the right edge.
    auto button = [this, buttons](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    addButton_ = button("AddButton");
    deleteButton_ = button("DeleteButton");
    buttons->addStretch(1);
    beforeButton_ = button("BeforeButton");
    nextButton_ = button("NextButton");
    outer->addLayout(buttons);

    popupMenu_ = new QMenu(this);
    popupMenu_->setObjectName(QStringLiteral("PopupMenu"));
    auto item = [this](const char* name, const QIcon& icon) {
        QAction* a = popupMenu_->addAction(icon, QString());
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    addItem_ = item("AddItem", PictureIcon(Picture::Open));
    popupMenu_->addSeparator();
    pasteItem_ = item("PasteItem", PictureIcon(Picture::File));
    popupMenu_->addSeparator();
    deleteItem_ = item("DeleteItem", PictureIcon(Picture::Delete));
    popupMenu_->addSeparator();
    propertyItem_ = item("PropertyItem", QIcon());
    listView_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(listView_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popupMenu_->popup(listView_->viewport()->mapToGlobal(at)); });

    connect(addButton_, &QPushButton::clicked, this, [this] { AddButtonClick(); });
    connect(addItem_, &QAction::triggered, this, [this] { AddButtonClick(); });
    connect(deleteButton_, &QPushButton::clicked, this, [this] { DeleteButtonClick(); });
    connect(deleteItem_, &QAction::triggered, this, [this] { DeleteButtonClick(); });
    connect(pasteItem_, &QAction::triggered, this, [this] { PasteFiles(); });
    connect(propertyItem_, &QAction::triggered, this, [this] { PropertyItemClick(); });
    connect(beforeButton_, &QPushButton::clicked, this, [this] { emit beforeClicked(); });
    connect(nextButton_, &QPushButton::clicked, this, [this] { emit nextClicked(); });
    connect(listView_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* it) { ShowProperty(listView_->indexOfTopLevelItem(it)); });

    listView_->dropsAllowed = [this] { return state_.Busy == 0; };
    listView_->OnDropFiles = [this](QObject*, int, const std::vector<std::string>& names) { list_.DropFiles(names); };
    listView_->rowDropped = [this](int from, int to) { return list_.DragMove(from, to); };
    Refresh();
}

// Adds one row per entry in list order, which DeleteButtonClick relies on. Clearing the rows also
// loses the selection. The date column depends on the language, so this has to run after a
// language change as well as after a list change.
void TFirmFileFrame::Refresh()
{
    listView_->clear();
    for (const TFirmFile& f : state_.FirmFiles) {
        auto* row = new QTreeWidgetItem(listView_);
        row->setIcon(0, FirmFileIcon(FileIconIndex(f)));
        row->setText(0, Q(f.FileName));
        row->setText(1, Q(FormatThousands(f.FileSize)));
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        row->setText(2, Q(state_.Language == kLangJapanese ? f.FileDateYMD : f.FileDateMDY));
    }
    const bool any = !state_.FirmFiles.empty();
    nextButton_->setEnabled(any);
    // Null until PlaceSwitch has run; the constructor's own call comes earlier than that.
    if (speedButtonM_)
        speedButtonM_->setEnabled(any);
    deleteButton_->setEnabled(any && FileListShown());
}

// Puts the panel at position 0, above the list. Choosing one button also toggles the other off,
// and the handlers ignore that half. The closing Refresh gives the new message button its enabled
// state.
void TFirmFileFrame::PlaceSwitch(QWidget* panel, QAbstractButton* fileButton, QAbstractButton* messageButton)
{
    layout_->insertWidget(0, panel);
    speedButtonF_ = fileButton;
    speedButtonM_ = messageButton;
    // On the tick, not the click: the accessibility bus toggles without clicking.
    connect(fileButton, &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            SpeedButtonFClick();
    });
    connect(messageButton, &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            SpeedButtonMClick();
    });
    Refresh();
}

void TFirmFileFrame::PlaceMessages(QWidget* panel)
{
    messagePanel_ = panel;
    // Directly behind the list view and with the same stretch of 1, so whichever of the two is
    // visible fills the space.
    layout_->insertWidget(layout_->indexOf(listView_) + 1, panel, 1);
    panel->setVisible(!FileListShown());
}

// A request to enable has no effect while the message list is shown, as there is no visible list
// to add to.
void TFirmFileFrame::SetAddEnabled(bool enabled)
{
    addButton_->setEnabled(enabled && FileListShown());
}

bool TFirmFileFrame::FileListShown() const
{
    // isHidden reports an explicit hide. isVisible would also be false while the sheet is behind
    // another tab or the window is not shown yet.
    return !listView_->isHidden();
}

void TFirmFileFrame::AddButtonClick()
{
    if (list_.Adding())
        return;
    ChooserRequest r;
    r.kind = ChooserKind::OpenMany;
    r.filter = kFirmFileFilter;
    r.defaultExtension = "mot";
    const std::vector<std::string> chosen = CurrentHost().Choose(r);
    list_.OpenFiles(chosen);
}

void TFirmFileFrame::DeleteButtonClick()
{
    // Tested here as well as through the button's state, because the menu item and the Delete key
    // lead here too.
    if (!FileListShown())
        return;
    // By path: each delete rebuilds the rows, so the selection is read once.
    std::vector<std::string> paths;
    for (int row = 0; row < listView_->topLevelItemCount(); ++row)
        if (listView_->topLevelItem(row)->isSelected() && row < static_cast<int>(state_.FirmFiles.size()))
            paths.push_back(state_.FirmFiles[static_cast<std::size_t>(row)].FilePath);
    // Each path is looked up afresh, since a delete shifts the later entries: removing rows 1 and
    // 2 by their old numbers would remove the former rows 1 and 3. A path that is no longer listed
    // is passed over.
    for (const std::string& path : paths)
        for (std::size_t i = 0; i < state_.FirmFiles.size(); ++i)
            if (state_.FirmFiles[i].FilePath == path) {
                list_.DeleteFirmFile(static_cast<int>(i));
                // The delete has changed the vector being searched, so the search ends here.
                break;
            }
}

void TFirmFileFrame::PasteFiles()
{
    // dropsAllowed guards drags only; a paste takes the same route into the list and needs its own
    // test.
    if (state_.Busy != 0)
        return;
    list_.DropFiles(DroppedFileNames(QApplication::clipboard()->mimeData()));
}

void TFirmFileFrame::PropertyItemClick()
{
    const QList<QTreeWidgetItem*> selected = listView_->selectedItems();
    if (!selected.isEmpty())
        ShowProperty(listView_->indexOfTopLevelItem(selected.front()));
}

// A row of -1 or past the end has no item, so the first entry is shown. The list must hold at
// least one entry, which the first test ensures.
void TFirmFileFrame::ShowProperty(int row)
{
    if (state_.FirmFiles.empty() || !showFileProperty)
        return;
    // By name, as the row shows it; the first entry when none matches.
    std::size_t at = 0;
    if (QTreeWidgetItem* item = listView_->topLevelItem(row)) {
        const std::string caption = item->text(0).toStdString();
        for (std::size_t i = 0; i < state_.FirmFiles.size(); ++i)
            if (EqualsNoCase(state_.FirmFiles[i].FileName, caption)) {
                at = i;
                break;
            }
    }
    showFileProperty(state_.FirmFiles[at]);
}

void TFirmFileFrame::SpeedButtonFClick()
{
    listView_->show();
    if (messagePanel_)
        messagePanel_->hide();
    // Add and Delete were switched off for the message list. Delete comes back only when there is
    // something to delete.
    addButton_->setEnabled(true);
    deleteButton_->setEnabled(!state_.FirmFiles.empty());
}

void TFirmFileFrame::SpeedButtonMClick()
{
    listView_->hide();
    if (messagePanel_)
        messagePanel_->show();
    addButton_->setEnabled(false);
    deleteButton_->setEnabled(false);
}

bool TFirmFileFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == listView_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        DeleteButtonClick();
        // Marks the key as handled, so the list view does not process it a second time.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qv
