#pragma once
// The message list of the file sheet: the message slots shown between the
// file names, each with its flag and text, and the in-place edit of one of
// them. Qt-free: the widget measures its rows and hands clicks in here.
#include <cstdint>
#include <string>
#include <vector>

#include "flashtool/core/main_state.h"

namespace qv {

// Row r of the list: an even r shows slot r/2, an odd r file (r-1)/2.
struct MessageRow {
    bool message = true;
    int index = 0;       // slot for a message row, file for a file row
    std::string caption; // the slot's text or the file's name
};

// The rows for the files listed now; creates any missing slot it shows
// (slot 0 unticked, an after-file slot ticked, both with no text).
std::vector<MessageRow> MessageRows(MainState& state);

// Where a press falls in a row, in pixels from the row's left edge.
struct MessageRegions {
    int flagLeft = 20, flagRight = 33; // the flag picture (the check box in compatibility mode)
    int textLeft = 37, textRight = 304;
    int editorLeft = 36, editorWidth = 251;
};

class MessageListEdit {
public:
    explicit MessageListEdit(MainState& state) : state_(state) {}

    // Rebuilds the rows; an open edit is dropped without keeping it.
    void Build();
    // A press on row `row` (-1: below the rows) at `x` in the row. Answers
    // whether the editor opens on that row. A press on a file row empties
    // the editor's text.
    bool MouseDown(int row, int x);
    // Closes an open editor; its text goes to the edited row and slot.
    void VScroll();
    // Keys on row `row`: F2 or Enter opens the editor on a message row, Space
    // does what a press on its flag does; a file row takes neither. Answer
    // whether the editor opens.
    bool KeyOpen(int row);
    bool KeyTick(int row);
    // Escape in the editor: it closes, and its text is dropped.
    void CancelEdit() { editorOpen_ = false; }

    const std::vector<MessageRow>& Rows() const { return rows_; }
    int EditItem() const { return editItem_; }
    bool EditorOpen() const { return editorOpen_; }
    const std::string& EditText() const { return editText_; }
    void SetEditText(std::string text) { editText_ = std::move(text); }
    // The flag of a message row's slot (1: shown in the run).
    int Flag(int row) const;

    MessageRegions regions;
    bool compatibility = false; // the frame's tag 1: flag shown as a check box at the row's start

private:
    void CloseEditor();
    bool IsMessageRow(int row) const;
    // A key's row: a message row becomes the edited one (an open editor
    // closes on its own row first); a file row is refused.
    bool TakeRow(int row);
    // On the edited row: flips its flag, answering whether that opens the editor.
    bool Tick();
    void OpenOnEditItem();
    TMesDialog& Slot(int row) const;

    MainState& state_;
    std::vector<MessageRow> rows_;
    int editItem_ = -1;
    bool editorOpen_ = false;
    std::string editText_;
};

} // namespace qv
