#include "check_texts.h"

#include "message_table.h"

namespace qv {

namespace {

struct TextPair {
    CheckText which;
    const char* english;
    const char* japanese;
};

const TextPair kTexts[] = {
    {CheckText::ValueOver32Bit, "Please set value<=32bit", "32bit以下を指定してください"},
    {CheckText::BadHexNumeral, "Bad hexadecimal numeral", "16進が正しくありません"},
    {CheckText::NotWholeNumber, "", ""},
    {CheckText::TestStartNot32Bit, "Please set Upload:Start Address==32bit", "開始アドレスは32bitで指定してください"},
    {CheckText::TestStartNotHex, "Please set Upload:Start Address is Hex", "開始アドレスは16進数で指定してください"},
    {CheckText::UploadStartNot32Bit, "Please set Upload:Start Address==32bit", "開始アドレスは 32bitで指定してください"},
    {CheckText::UploadStartNotHex, "Please set Upload:Start Address is Hex", "開始アドレスは 16進数で指定してください"},
    {CheckText::LengthZero, "Please set Upload:Length>=1", "長さは 1以上の数を指定してください"},
    {CheckText::CantMakeFile, "Can't make file.", "Can't make file."},
    {CheckText::PrinterIdLength, "PrinterID Length != 2 char", "プリンタIDが正しく指定されていません。"},
    {CheckText::HeaderAddressLength, "Header address length != 6 char", "ヘッダアドレスが6文字で指定されていません。"},
    {CheckText::TitleLength, "Title Length > 247 char", "タイトルが正しく指定されていません。"},
    {CheckText::NegotiationFailed, "ネゴシエーションに失敗しました。", "ネゴシエーションに失敗しました。"},
    {CheckText::SendCmdError, "Send cmd error ", "Send cmd error "},
    {CheckText::ReceiveDataError, "Receive data error.", "Receive data error."},
    {CheckText::ReceiveStatusError, "Receive status error.", "Receive status error."},
    {CheckText::ReRequest, "A Error", "A Error"},
    {CheckText::S2FormatError, "S2 format error", "S2 format error"},
    {CheckText::SendAckError, "Send ACK cmd error", "Send ACK cmd error"},
    {CheckText::UploadSuccessful, "Upload was successful.", "アップロードに成功しました"},
    {CheckText::SetFirmwareFile, "Please set firmware file.", "ファームファイルを指定してください"},
};

using P = CheckProperty;

const std::vector<CheckPageRow> kRows = {
    {"CheckFrame", "TabSheet6", P::Caption, "Memory Upload", "メモリアップロード"},
    {"CheckFrame", "Label3", P::Caption, "Upload : Start Address (Hex)", "アップロード：開始アドレス(16進)"},
    {"CheckFrame", "Label4", P::Caption, "Length", "長さ"},
    {"CheckFrame", "RadioButton1", P::Caption, "Decimal", "10進"},
    {"CheckFrame", "RadioButton2", P::Caption, "Hex", "16進"},
    {"CheckFrame", "GroupBox3", P::Caption, "Header record information", "ヘッダレコード情報"},
    {"CheckFrame", "Label9", P::Caption, "PtrID of memory rewriting mode", "書き換えモードのプリンタID"},
    {"CheckFrame", "Label8", P::Caption, "Header record address", "ヘッダレコードのアドレス"},
    {"CheckFrame", "Label10", P::Caption, "Title", "タイトル"},
    {"CheckFrame", "TestButton", P::Caption, "Comm&Test", "通信テスト(&T)"},
    {"CheckFrame", "UploadButton", P::Caption, "&Run", "実行(&R)"},
    {"CheckFrame", "TabSheet7", P::Caption, "Logging of Send and receive data", "送受信データのログ"},
    {"CheckFrame", "GroupBox1", P::Caption, "Save output data of after transforming", "変換後の出力データの保存"},
    {"CheckFrame", "GroupBox2", P::Caption, "Logging of Send and receive data", "送受信データのログ"},
    {"CheckFrame", "CBitBtn2", P::Caption, "Save output data", "出力データを保存"},
    {"CheckFrame", "Label1", P::Caption, "Before", "変換前"},
    {"CheckFrame", "Label2", P::Caption, "After", "変換後"},
    {"CheckFrame", "LogCheckBox", P::Caption, "Enabled log", "ログを取る"},
    {"CheckFrame", "BitBtn1", P::Caption, "Show DebugMonitor", "デバッグモニタを表示"},
    {"CheckFrame", "TabSheet8", P::Caption, "Other", "その他"},
    {"CheckFrame", "PtrIDCheckBox", P::Caption, "When rewriting firmware, does not check Printer ID.",
     "ファームウェア書き換え時\u3000機種IDのチェックを行なわない"},
    {"CheckFrame", "Info03CheckBox", P::Caption, "When rewriting firmware, does not check Info03 record.",
     "ファームウェア書き換え時\u3000Info03レコードのチェックを行なわない"},
    {"CheckFrame", "Ether01CheckBox", P::Caption, "Finding all ORVEX's ethernet I/F by the Ethernet find button.",
     "Ethernet検索でORVEX機器全てを検索する"},
    {"CheckFrame", "Ether02CheckBox", P::Caption, "Get information all ORVEX's ethernet I/F by comm test.",
     "通信テストでORVEX機器全てのEthernet I/F情報を取得する"},
    {"CheckFrame", "MessageCheckBox", P::Caption, "Run manual setting of the message.",
     "メッセージを手動の設定で実行する"},
    {"DebugForm", "DebugForm", P::Caption, "DebugForm", "DebugForm"},
    {"DebugForm", "CheckBoxWrite", P::Caption, "Write", "Write"},
    {"DebugForm", "SpeedButtonWE", P::Caption, "ESC", "ESC"},
    {"DebugForm", "SpeedButtonWH", P::Caption, "Hex", "Hex"},
    {"DebugForm", "SpeedButtonC1", P::Caption, "Clear", "Clear"},
    {"DebugForm", "CheckBoxRead", P::Caption, "Read", "Read"},
    {"DebugForm", "SpeedButtonRE", P::Caption, "ESC", "ESC"},
    {"DebugForm", "SpeedButtonRH", P::Caption, "Hex", "Hex"},
    {"DebugForm", "SpeedButtonC2", P::Caption, "Clear", "Clear"},
    {"DebugForm", "CheckBoxReq", P::Caption, "Req", "Req"},
    {"DebugForm", "SpeedButtonC3", P::Caption, "Clear", "Clear"},
};

} // namespace

std::string GetCheckText(CheckText which, std::int32_t language)
{
    for (const TextPair& t : kTexts)
        if (t.which == which)
            return language == kLangJapanese ? t.japanese : t.english;
    return {};
}

std::string NotWholeNumberText(const std::string& typed, std::int32_t language)
{
    if (language == kLangJapanese)
        return "'" + typed + "' は整数ではありません。";
    return "'" + typed + "' is not a whole number.";
}

const std::vector<CheckPageRow>& CheckPageRows() { return kRows; }

std::string CheckRowText(const CheckPageRow& row, std::int32_t language)
{
    return language == kLangJapanese ? row.japanese : row.english;
}

std::string CommTestCheckBoxCaption(std::int32_t language, const std::string& entryGuard, const std::string& exitGuard)
{
    if (language == kLangJapanese)
        return "通信テストで" + entryGuard + "、" + exitGuard + "しない";
    return "CommTest does not do " + entryGuard + "," + exitGuard + ".";
}

} // namespace qv
