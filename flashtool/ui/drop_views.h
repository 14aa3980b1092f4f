#pragma once
// List and tree views that take files dropped from the file manager, and a
// list view that reports vertical scrolling. They carry no page logic: the
// page that places one decides what a drop or a scroll means.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

namespace qv {

// Longest dropped name handed on; longer names arrive cut to this length.
constexpr int kMaxDropNameLength = 254;

// Handler of a drop: the control, the number of names, the names in the
// order of the drop.
using DropFilesEvent = std::function<void(QObject* sender, int nFiles, const std::vector<std::string>& names)>;

// The local file names of a drop, in order, each cut to kMaxDropNameLength.
std::vector<std::string> DroppedFileNames(const QMimeData* mime);

// Shared by both drop views: the switch and the drop handling.
class DropTarget {
public:
    bool DragDrogAccept() const { return accept_; }
    DropFilesEvent OnDropFiles;

protected:
    void SetAccept(QAbstractItemView* view, bool accept);
    void DragEnter(QDragMoveEvent* event) const;
    void Drop(QObject* sender, QDropEvent* event) const;

private:
    bool accept_ = false;
};

// A list view (report style, so it is a tree widget without branches).
class TDDListView : public QTreeWidget, public DropTarget {
    Q_OBJECT
public:
    explicit TDDListView(QWidget* parent = nullptr);
    void SetDragDrogAccept(bool accept) { SetAccept(this, accept); }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override { DragEnter(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { DragEnter(event); }
    void dropEvent(QDropEvent* event) override { Drop(this, event); }
};

class TDDTreeView : public QTreeWidget, public DropTarget {
    Q_OBJECT
public:
    explicit TDDTreeView(QWidget* parent = nullptr);
    void SetDragDrogAccept(bool accept) { SetAccept(this, accept); }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override { DragEnter(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { DragEnter(event); }
    void dropEvent(QDropEvent* event) override { Drop(this, event); }
};

// A list view whose OnVScroll fires on the vertical scroll bar's own actions
// and on the four arrow keys, before the list moves. The wheel and the page
// keys do not fire it.
class TScrollListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TScrollListView(QWidget* parent = nullptr);
    std::function<void(QObject* sender)> OnVScroll;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fire();
    bool wheeling_ = false;
};

} // namespace qv
