#pragma once
// The main window's five sheets: their captions by language and which tabs
// the user level offers.
#include <array>
#include <cstdint>
#include <string>

#include "flashtool/core/main_state.h"

namespace qv {

inline constexpr int kSheetCount = 5; // port set-up, files, write, check, history
enum : int { kSheetComm = 0, kSheetFile = 1, kSheetExecute = 2, kSheetCheck = 3, kSheetHistory = 4 };

std::string SheetCaption(int sheet, std::int32_t language);
// The main window's caption; empty for any flag other than 0.
std::string GetVersionCaption(std::int32_t flag);

struct SheetLayout {
    std::array<bool, kSheetCount> visible{};
    int current = kSheetComm;
    bool beforeButtonEnabled = true; // the write page's back button
};

// User level 1 offers the write sheet only; other levels the set-up sheets,
// the file sheet while its menu item is ticked, and never the history sheet.
// The check sheet follows DebugPages.
SheetLayout SheetsForUserLevel(const MainState& state);

} // namespace qv
