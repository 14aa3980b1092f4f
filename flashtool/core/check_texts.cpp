/*
 * Holds the sheet's fixed messages in one table and looks them up by identifier and language.
 * Messages that contain run-time text, such as the typed number or the guard names, are put
 * together by their own functions instead. All strings are handed out as copies, so a caller may
 * keep or change them.
 */
#include "flashtool/core/check_texts.h"

#include "flashtool/core/message_table.h"

namespace qv {

namespace {

// The pointers refer to string literals, which live as long as the program, so a row owns nothing.
struct TextPair {
    CheckText which;
    const char* english;
    const char* japanese;
};

// Rows are found by their identifier, so their order is free, but a new CheckText value needs a
// row here. The message for NotWholeNumber depends on what was typed and comes from
// NotWholeNumberText.
const TextPair kTexts[] = {
    {CheckText::ValueOver32Bit, "Please set value<=32bit", "32bit以下を指定してください"},
    {CheckText::BadHexNumeral, "Bad hexadecimal numeral", "16進が正しくありません"},
    {CheckText::NotWholeNumber, "", ""},
    {CheckText::TestStartNot32Bit, "Please set Upload:Start Address==32bit", "開始アドレスは32bitで指定してください"},
    {CheckText::TestStartNotHex, "Please set Upload:Start Address is Hex", "開始アドレスは16進数で指定してください"},
    {CheckText::UploadStartNot32Bit, "Please set Upload:Start Address==32bit",
     "開始アドレスは 32bitで指定してください"},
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

} // namespace

// Searches from the top and takes the first row that matches; an identifier without a row gives an
// empty string, not an error.
std::string GetCheckText(CheckText which, std::int32_t language)
{
    for (const TextPair& t : kTexts)
        if (t.which == which)
            return language == kLangJapanese ? t.japanese : t.english;
    return {};
}

// The typed text goes in unchanged between the quotes, so stray blanks or signs stay visible to
// the operator.
std::string NotWholeNumberText(const std::string& typed, std::int32_t language)
{
    if (language == kLangJapanese)
        return "'" + typed + "' は整数ではありません。";
    return "'" + typed + "' is not a whole number.";
}

std::string CommTestCheckBoxCaption(std::int32_t language, const std::string& entryGuard, const std::string& exitGuard)
{
    if (language == kLangJapanese)
        return "通信テストで" + entryGuard + "、" + exitGuard + "しない";
    return "CommTest does not do " + entryGuard + "," + exitGuard + ".";
}

} // namespace qv
