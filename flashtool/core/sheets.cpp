#include "sheets.h"

namespace qv {

std::string SheetCaption(int sheet, std::int32_t language)
{
    static const char* const en[kSheetCount] = {"Comm setup", "File setup", "Execute", "Check", "History"};
    static const char* const ja[kSheetCount] = {"通信設定", "ファイル指定", "書き込み実行", "書き込みチェック",
                                                "書き込み履歴"};
    if (sheet < 0 || sheet >= kSheetCount)
        return {};
    return language == kLangJapanese ? ja[sheet] : en[sheet];
}

std::string GetVersionCaption(std::int32_t flag)
{
    return flag == 0 ? std::string("Romburn for Windows Ver") + "4.00 beta2" + " " : std::string();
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
    l.visible[kSheetCheck] = s.DebugPages != 0;
    return l;
}

} // namespace qv
