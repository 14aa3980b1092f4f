/*
 * Works out what the main window's tabs show: captions come from the interface texts, visible tabs
 * and the opening sheet from the user level.
 */
#include "flashtool/core/sheets.h"

#include "flashtool/core/interface_texts.h"
#include "flashtool/core/program_version.h"

namespace qv {

std::string SheetCaption(int sheet, std::int32_t language)
{
    if (sheet < 0 || sheet >= kSheetCount)
        return {};
    // Text keys count from one, so sheet 0 reads TabSheet1.
    return LookUpInterfaceText("MainForm", "TabSheet" + std::to_string(sheet + 1), TextProperty::Caption, language);
}

std::string GetVersionCaption(std::int32_t flag)
{
    return flag == 0 ? "Romburn for Windows Ver" + ProgramVersionText() + " " : std::string();
}

SheetLayout SheetsForUserLevel(const MainState& s)
{
    SheetLayout l;
    if (s.UserLevel == 1) {
        l.visible = {false, false, true, false, false};
        l.current = kSheetExecute;
        l.beforeButtonEnabled = false;
    } else {
        l.visible = {true, s.FileSetItem, true, false, false};
        l.current = kSheetComm;
    }
    // Set after the branches, because each replaces the whole array.
    l.visible[kSheetCheck] = s.DebugPages != 0;
    return l;
}

} // namespace qv
