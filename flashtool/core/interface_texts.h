#pragma once
// The interface texts of both languages as one table: which window or page,
// which control, which property, and the English and Japanese text. The Qt
// layer walks it; nothing here knows about widgets.
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

enum class TextProperty {
    Caption,     // a button, label, group, check box, tab or window title
    MenuCaption, // a menu or menu item
    Column,      // a list column title, or a list box's item (index in the row)
    Hint,        // tool tip and status-bar hint
};

struct InterfaceText {
    const char* frame;   // objectName of the window, page or dialog holding the control
    const char* control; // objectName of the control; equal to frame for the window itself
    TextProperty property;
    int column; // for Column rows
    const char* english;
    const char* japanese;
    // Rows that depend on whether the file sheet is offered: the text used
    // while it is hidden. Empty for ordinary rows.
    const char* englishNoFileSheet = nullptr;
    const char* japaneseNoFileSheet = nullptr;
};

// Every row, in the order they are applied.
const std::vector<InterfaceText>& InterfaceTextTable();

// The text of a row for a language (1 Japanese, any other value English).
std::string InterfaceTextFor(const InterfaceText& row, std::int32_t language, bool fileSheetShown);

// One row's text by frame, control and property (the first match); empty when
// the table has no such row.
std::string LookUpInterfaceText(const std::string& frame, const std::string& control, TextProperty property,
                                std::int32_t language, int column = 0, bool fileSheetShown = true);

} // namespace qv
