/*
 * Turns the firmware list and its message slots into alternating rows and edits them by mouse or
 * key. Building the rows also creates the slots they show. One row at a time is being edited; its
 * text sits in a buffer that reaches the row and the slot only when the editor closes, so the
 * paths that move to another message row close an open editor first.
 */
#include "flashtool/core/message_list.h"

#include <algorithm>

namespace qv {

std::vector<MessageRow> MessageRows(MainState& state)
{
    auto slot = [&](int i, std::int32_t flag) -> TMesDialog& {
        auto& s = state.MesDialogs[static_cast<std::size_t>(i)];
        if (!s)
            s = TMesDialog{flag, {}};
        return *s;
    };
    std::vector<MessageRow> rows;
    rows.push_back({true, 0, slot(0, 0).MessageText});
    // The cap keeps i + 1 at 32 or below, the last of the 33 slots.
    const int files = std::min<int>(static_cast<int>(state.FirmFiles.size()), kMaxFirmFiles);
    for (int i = 0; i < files; ++i) {
        rows.push_back({false, i, state.FirmFiles[static_cast<std::size_t>(i)].FileName});
        rows.push_back({true, i + 1, slot(i + 1, 1).MessageText});
    }
    return rows;
}

void MessageListEdit::Build()
{
    editItem_ = -1;
    editorOpen_ = false;
    rows_ = MessageRows(state_);
}

// Message rows are the even ones, so row / 2 is the slot: with two files, rows 0, 2 and 4 map to
// slots 0, 1 and 2. The caller must pass a valid message row.
TMesDialog& MessageListEdit::Slot(int row) const
{
    auto& s = state_.MesDialogs[static_cast<std::size_t>(row / 2)];
    if (!s)
        s = TMesDialog{};
    return *s;
}

int MessageListEdit::Flag(int row) const
{
    if (row < 0 || row >= static_cast<int>(rows_.size()) || !rows_[static_cast<std::size_t>(row)].message)
        return 0;
    return Slot(row).DialogFlag;
}

void MessageListEdit::CloseEditor()
{
    editorOpen_ = false;
    if (editItem_ < 0 || editItem_ >= static_cast<int>(rows_.size()))
        return;
    rows_[static_cast<std::size_t>(editItem_)].caption = editText_;
    if (editItem_ % 2 == 0)
        Slot(editItem_).MessageText = editText_;
}

bool MessageListEdit::IsMessageRow(int row) const
{
    return row >= 0 && row < static_cast<int>(rows_.size()) && rows_[static_cast<std::size_t>(row)].message;
}

void MessageListEdit::OpenOnEditItem()
{
    editText_ = rows_[static_cast<std::size_t>(editItem_)].caption;
    editorOpen_ = true;
}

bool MessageListEdit::Tick()
{
    // Ticking asks for the text at once; unticking leaves it be.
    TMesDialog& slot = Slot(editItem_);
    const bool open = slot.DialogFlag == 0;
    slot.DialogFlag = open ? 1 : 0;
    if (open)
        OpenOnEditItem();
    return open;
}

bool MessageListEdit::MouseDown(int row, int x)
{
    // Must come before editItem_ changes, since closing writes the buffer to the row editItem_
    // names.
    if (editorOpen_)
        CloseEditor();
    editItem_ = row >= 0 && row < static_cast<int>(rows_.size()) ? row : -1;
    if (editItem_ < 0)
        return false;
    if (!rows_[static_cast<std::size_t>(editItem_)].message) {
        editItem_ = -1;
        editText_.clear();
        if (compatibility)
            Build();
        return false;
    }
    if (x >= regions.flagLeft && x <= regions.flagRight)
        return Tick();
    if (x >= regions.textLeft && x <= regions.textRight) {
        OpenOnEditItem();
        return true;
    }
    return false;
}

bool MessageListEdit::TakeRow(int row)
{
    if (!IsMessageRow(row))
        return false;
    if (editorOpen_)
        CloseEditor();
    editItem_ = row;
    return true;
}

bool MessageListEdit::KeyOpen(int row)
{
    if (!TakeRow(row))
        return false;
    OpenOnEditItem();
    return true;
}

bool MessageListEdit::KeyTick(int row)
{
    return TakeRow(row) && Tick();
}

void MessageListEdit::VScroll()
{
    // Only an open editor holds the row's text; a closed one may still hold
    // another row's, which must not land here.
    if (editorOpen_)
        CloseEditor();
}

} // namespace qv
