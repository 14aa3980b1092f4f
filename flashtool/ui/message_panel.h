#pragma once
// The file sheet's message list: the message slots between the file names,
// a flag to tick and a text to edit in place or in the message edit window;
// and the two switch buttons between the file list and the message list.
#include <QWidget>
#include <functional>

#include "flashtool/core/main_state.h"
#include "flashtool/core/message_list.h"
#include "flashtool/ui/drop_views.h"

class QDialog;
class QFrame;
class QLineEdit;
class QToolButton;

namespace qv {

class MessEditForm;

// Reads the file names and slots from the model and writes the slots back.
// The page that holds it shows it, rebuilds it when its files change, and
// forwards its switch buttons to SpeedButtonFClick and SpeedButtonMClick.
class MessagePanel : public QWidget {
    Q_OBJECT
public:
    explicit MessagePanel(MainState& state, QWidget* parent = nullptr);

    // The window that "..." opens, and how it is shown modally.
    void SetMessEditForm(MessEditForm* form, std::function<bool(QDialog&)> exec);
    // The tag 1 compatibility mode: the flag as a check box at the row's start.
    void SetCompatibilityMode(bool on);

    // Rows from the files and slots now; an open edit is dropped.
    void BuildMessageList();
    // The file list is chosen: the panel hides, an open edit is kept.
    void SpeedButtonFClick();
    // The message list is chosen: the panel shows, an open edit is kept, rows rebuilt.
    void SpeedButtonMClick();
    // Closes the editor, keeping its text in the row and slot.
    void MessListViewVScroll();
    // A press at `pos` in the list's viewport: flag toggle and the editor.
    void MessListViewMouseDown(const QPoint& pos);
    // Edits the editor's text in the message edit window.
    void SpeedButtonClick();
    void ApplyLanguage();

    TScrollListView* MessListView() const { return list_; }
    QFrame* EditPanel() const { return editPanel_; }
    QLineEdit* MessEdit() const { return messEdit_; }
    int RowHeight() const { return rowHeight_; }
    const MessageListEdit& Edit() const { return edit_; }

signals:
    // The user changed a slot's flag or text in this list.
    void messagesChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs one change of the list's state, then shows its outcome: the row
    // left by the editor, the flags, the editor where it opens.
    void Change(const std::function<bool()>& step);
    // A key on the list or in the editor; answers whether it was used.
    bool ListKey(int key);
    bool EditorKey(int key);
    void MeasureRows();
    void ShowRowImages();
    void OpenEditor();

    MainState& state_;
    MessageListEdit edit_;
    TScrollListView* list_ = nullptr;
    QFrame* editPanel_ = nullptr;
    QLineEdit* messEdit_ = nullptr;
    QToolButton* speedButton_ = nullptr;
    MessEditForm* messEditForm_ = nullptr;
    std::function<bool(QDialog&)> exec_;
    int rowHeight_ = 17;
};

// The two buttons of one group: file list (down at first) and message list
// (enabled once the list has a file).
class SwitchPanel : public QWidget {
    Q_OBJECT
public:
    explicit SwitchPanel(const MainState& state, QWidget* parent = nullptr);
    void ApplyLanguage();

    QToolButton* SpeedButtonF() const { return f_; }
    QToolButton* SpeedButtonM() const { return m_; }

signals:
    void fileListClicked();
    void messageListClicked();

private:
    const MainState& state_;
    QToolButton* f_ = nullptr;
    QToolButton* m_ = nullptr;
};

} // namespace qv
