#pragma once
// The file sheet: the firmware list (name, size, date) with its add, delete,
// back and next buttons and pop-up menu, file drops, paste and drag
// reordering; the message list's switch and panel are placed into it. A view
// of the firmware list in the core: every change goes through it, and the
// rows are rebuilt from the state.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "flashtool/core/firm_list.h"
#include "flashtool/core/main_state.h"
#include "flashtool/ui/drop_views.h"

class QAbstractButton;
class QAction;
class QMimeData;
class QMenu;
class QPushButton;
class QVBoxLayout;

namespace qv {

// The list control: drops of shell files (OnDropFiles), and rows moved by dragging.
class FirmFileListView : public TDDListView {
    Q_OBJECT
public:
    explicit FirmFileListView(QWidget* parent = nullptr);

    // Row `from` dropped on row `to`; answers whether it was taken.
    std::function<bool(int from, int to)> rowDropped;
    // Whether drops are taken (off while a write runs).
    std::function<bool()> dropsAllowed;

    // The row that a drag started from, or -1.
    int DragItem() const { return dragItem_; }
    // What a drag of `row` carries: the row, marked as this list's own.
    QMimeData* RowDragData(int row) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool IsRowDrag(const QDropEvent* event) const;
    // The dragged row when the drag is this list's own, else -1.
    int DraggedRow(const QDropEvent* event) const;
    bool AcceptsRow(const QDropEvent* event, int* targetRow) const;

    int dragItem_ = -1;
    QPoint pressedAt_;
};

class TFirmFileFrame : public QWidget {
    Q_OBJECT
public:
    TFirmFileFrame(MainState& state, FirmFileList& list, QWidget* parent = nullptr);

    FirmFileListView* ListView() const { return listView_; }
    QPushButton* AddButton() const { return addButton_; }
    QPushButton* DeleteButton() const { return deleteButton_; }
    QPushButton* BeforeButton() const { return beforeButton_; }
    QPushButton* NextButton() const { return nextButton_; }
    QMenu* PopupMenu() const { return popupMenu_; }

    // The switch between the file list and the message list goes above the
    // list; its message button is enabled while the list holds a file.
    void PlaceSwitch(QWidget* panel, QAbstractButton* fileButton, QAbstractButton* messageButton);
    // The message list takes the file list's place while it is chosen.
    void PlaceMessages(QWidget* panel);

    // Rebuilds the rows from the list and sets the buttons by the rules.
    void Refresh();
    void SetAddEnabled(bool enabled);
    bool FileListShown() const;

    void AddButtonClick();
    void DeleteButtonClick();
    void PasteFiles();
    void PropertyItemClick();
    // The switch's two buttons: the list shown, and Add and Delete set to match.
    void SpeedButtonFClick();
    void SpeedButtonMClick();

    // The file property box for an entry (shown modally by the window).
    std::function<void(const TFirmFile&)> showFileProperty;

signals:
    void beforeClicked();
    void nextClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowProperty(int row);

    MainState& state_;
    FirmFileList& list_;
    QVBoxLayout* layout_ = nullptr;
    FirmFileListView* listView_ = nullptr;
    QWidget* messagePanel_ = nullptr;
    QAbstractButton* speedButtonF_ = nullptr;
    QAbstractButton* speedButtonM_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* beforeButton_ = nullptr;
    QPushButton* nextButton_ = nullptr;
    QMenu* popupMenu_ = nullptr;
    QAction* addItem_ = nullptr;
    QAction* pasteItem_ = nullptr;
    QAction* deleteItem_ = nullptr;
    QAction* propertyItem_ = nullptr;
};

// The open dialog's filter: one entry that shows all five extensions.
inline constexpr const char* kFirmFileFilter = "Firmware Files (*.mot *.def *.zip *.exe *.mox)";

// The picture of a row (an index of FileIconIndex).
QIcon FirmFileIcon(int index);

} // namespace qv
