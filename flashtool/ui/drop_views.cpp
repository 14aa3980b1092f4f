/*
 * Turns drops into lists of local file names for a handler, and reports scrolling of a list before
 * it moves. Both drop views forward their drag and drop events to DropTarget, which tests the
 * accept switch and the names in the same way at each stage. The scrolling view combines the bar's
 * action signal, the arrow keys and an event filter that keeps the wheel silent.
 */
#include "flashtool/ui/drop_views.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>

namespace qv {

std::vector<std::string> DroppedFileNames(const QMimeData* mime)
{
    std::vector<std::string> names;
    if (!mime)
        return names;
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile())
            continue;
        QString name = url.toLocalFile();
        // Length is counted in UTF-16 units, before the conversion to UTF-8, so the resulting
        // string can hold more bytes than the limit. A name of 300 units keeps 254, or 253 if unit
        // 254 is the first half of a surrogate pair.
        if (name.size() > kMaxDropNameLength) {
            qsizetype keep = kMaxDropNameLength;
            if (name.at(keep - 1).isHighSurrogate())
                --keep; // never half a character
            name.truncate(keep);
        }
        names.push_back(name.toStdString());
    }
    return names;
}

// Qt delivers drag events of a scroll area through its viewport, so the viewport is switched along
// with the view.
void DropTarget::SetAccept(QAbstractItemView* view, bool accept)
{
    view->setAcceptDrops(accept);
    view->viewport()->setAcceptDrops(accept);
    view->setDragDropMode(accept ? QAbstractItemView::DropOnly : QAbstractItemView::NoDragDrop);
    accept_ = accept;
}

// Serves both enter and move events; a drag that carries no local file, such as a web link, is
// refused.
void DropTarget::DragEnter(QDragMoveEvent* event) const
{
    if (accept_ && !DroppedFileNames(event->mimeData()).empty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void DropTarget::Drop(QObject* sender, QDropEvent* event) const
{
    if (!accept_) {
        event->ignore();
        return;
    }
    const std::vector<std::string> names = DroppedFileNames(event->mimeData());
    if (names.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // A drop is accepted even when no handler is set; the names are then discarded.
    if (OnDropFiles)
        OnDropFiles(sender, static_cast<int>(names.size()), names);
}

TDDListView::TDDListView(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    SetDragDrogAccept(false);
}

TDDTreeView::TDDTreeView(QWidget* parent) : QTreeWidget(parent)
{
    SetDragDrogAccept(false);
}

TScrollListView::TScrollListView(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    // actionTriggered comes before the bar applies the step, as the user asked it.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int) {
        if (!wheeling_)
            Fire();
    });
    verticalScrollBar()->installEventFilter(this);
}

void TScrollListView::Fire()
{
    if (OnVScroll)
        OnVScroll(this);
}

// Fires before the base class moves anything, and also when the key cannot move the list, as with
// Up on the first row.
void TScrollListView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: Fire(); break;
    default: break;
    }
    QTreeWidget::keyPressEvent(event);
}

bool TScrollListView::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel reaches the bar as a slider move; handle it here with the
    // notice switched off, bypassing this filter.
    if (watched == verticalScrollBar() && event->type() == QEvent::Wheel && !wheeling_) {
        // While this is set, the actionTriggered handler stays quiet and the filter does not take
        // the same event again.
        wheeling_ = true;
        // A direct call to event skips event filters, and virtual dispatch still reaches the bar's
        // own handling. Returning true afterwards stops Qt from delivering the wheel a second
        // time.
        static_cast<QObject*>(verticalScrollBar())->event(event);
        wheeling_ = false;
        return true;
    }
    return QTreeWidget::eventFilter(watched, event);
}

} // namespace qv
