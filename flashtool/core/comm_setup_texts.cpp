/*
 * Supplies the wording of the port set-up page: a fixed table pairing control names with an
 * English and a Japanese text, and a function for the one hint that depends on program state.
 */
#include "comm_setup_texts.h"

namespace qv {

// The table is built on the first call and the same object is returned afterwards, so callers may
// keep the reference. A control name alone is no key: SendButton has a caption row and a hint row,
// so the hint flag must be matched too.
const std::vector<PageText>& CommSetupTexts()
{
    // Japanese captions put the accelerator in brackets after the text.
    static const std::vector<PageText> rows = {
        {"SendButton", false, "&Print", "印刷(&P)"},
        {"TestButton", false, "&Test comm", "通信テスト(&T)"},
        {"NextButton", false, "&Next", "次へ(&N)"},
        {"IFLabel", false, "Communication port", "通信ポート"},
        {"COMPortLabel", false, "COM port:", "COMポート"},
        {"BaudRateLabel", false, "Baud rate:", "通信速度"},
        {"ParityLabel", false, "Parity:", "パリティ"},
        {"CheckBox11", false, "&Negotiation", "ネゴシエーション(&N)"},
        {"CheckBox12", false, "NoFlowControl", "フロー制御なし"},
        {"LPTPortLabel", false, "LPT port:", "LPTポート"},
        {"USBPortLabel", false, "USB port:", "USBポート"},
        {"IPAddressLabel", false, "IP address:", "IPアドレス"},
        {"COMFind", false, "&Find", "検索(&F)"},
        {"LPTFind", false, "&Find", "検索(&F)"},
        {"USBFind", false, "&Find", "検索(&F)"},
        {"NETFind", false, "&Find", "検索(&F)"},
        {"SendButton", true, "Send easy printing data to the printer.", "プリンタに簡単な印字データを送ります。"},
        {"TestButton", true, "Communication test.", "通信テストを行います。"},
        {"CommSetupTabSheet1", true, "Serial COM port", "シリアル COM ポート"},
        {"CommSetupTabSheet2", true, "Parallel LPT port", "パラレル LPT ポート"},
        {"CommSetupTabSheet3", true, "USB port", "USB ポート"},
        {"CommSetupTabSheet4", true, "Ethernet", "イーサネット"},
    };
    return rows;
}

std::string CommSetupNextHint(std::int32_t language, bool fileSheetShown)
{
    // Language 1 picks Japanese; every other value falls back to English.
    const bool ja = language == 1;
    if (fileSheetShown)
        return ja ? "ファイル指定シートへ移動します。" : "Move to file setup sheet.";
    return ja ? "書き込み実行シートへ移動します。" : "Move to execute sheet.";
}

} // namespace qv
