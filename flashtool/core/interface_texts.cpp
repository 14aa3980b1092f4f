/*
 * Keeps the English and Japanese interface texts in one constant table and answers questions about
 * it. A row is keyed by frame, control, property and, for list columns, the column index, so a
 * control can own several rows. A caller either walks the whole table or asks for one text by its
 * key; both ways end in the same choice between the languages and between the texts with and
 * without the file sheet. The table is built once during static initialisation and not changed
 * afterwards, so the functions keep no state between calls.
 */
#include "flashtool/core/interface_texts.h"

#include "flashtool/core/message_table.h"
#include "flashtool/core/program_version.h"

namespace qv {

namespace {

using P = TextProperty;

// These names are compared as text with the frame a caller passes, so each must equal the object
// name of its window or page exactly, case included. MainForm's sheets have a Caption and a Hint
// as separate rows; TabSheet4 has a Caption only, so asking for its Hint gives an empty string.
constexpr const char* kMain = "MainForm";
// The Hint of this page's NextButton carries a second pair of texts, because the button leads to
// the execute sheet instead of the file sheet while the file sheet is hidden.
constexpr const char* kComm = "CommSetupFrame";
// BeforeButton's Hint here also has a second pair, naming the communication sheet while the file
// sheet is hidden. The leading spaces in captions such as " Initialize" are part of the text and
// are returned unchanged.
constexpr const char* kWrite = "DownLoadFrame";
// Accelerators belong to the text of each language, not to the control: BeforeButton answers to P
// in English ("&Prev") and to B in Japanese.
constexpr const char* kFiles = "FirmFileFrame";
// Column 0 of DDListView is deliberately blank in both languages. Its row still counts as a match,
// and the titles that follow keep their indexes 1 to 5.
constexpr const char* kHistory = "HistoryFrame";
// Its TestButton shares a control name with the port page, and its GroupBox1 with the options
// dialog, so a control name alone does not identify a row; the frame must be part of the key.
constexpr const char* kCheck = "CheckFrame";
// Used as frame and as control in the first monitor row, which is how a window's own title is
// keyed. The monitor's texts are the same in both languages.
constexpr const char* kMonitor = "DebugForm";
// The value is what the lookup goes by, although the texts under it are the start-up and rewriting
// options. In RadioButton43 the doubled ampersand is what Qt shows as one ampersand, since a
// single one marks an accelerator.
constexpr const char* kOptions = "ScriptSaveDialog";
// Also serves as a control name: the row with frame and control both "MessEditForm" holds the
// window title.
constexpr const char* kMessEdit = "MessEditForm";
// The AppVersion row under this frame takes its text from the two version strings below; the other
// rows use literals.
constexpr const char* kAbout = "AboutDialog";
// The Column rows of this box are the items of its ListBox, not column headings, so the index 0 to
// 9 is the item's position. Inserting an item in the middle means renumbering those after it.
constexpr const char* kFileInfo = "FileInfoForm";
// The list on this panel has one Column row, so "Check | Message" is a single title that covers
// both the tick and the text.
constexpr const char* kMessagePanel = "MessagePanel";
// A frame of its own: its two button captions are not found under the file page's name.
constexpr const char* kSwitchPanel = "SwitchPanel";

// The about box's version line, from the build's version.
const std::string kVersionEnglish = " Version " + ProgramVersionText();
// The table stores only the c_str() pointers of this string and the English one, so both must
// outlive it and must never be modified. They also have to stay above the table: objects at
// namespace scope in one source file are constructed in the order of their definitions, and a
// table built first would read strings that do not exist yet. A function-local string in their
// place would leave the AppVersion row with dangling pointers.
const std::string kVersionJapanese = " バージョン " + ProgramVersionText();

// Japanese captions put the accelerator in brackets after the text.
const std::vector<InterfaceText> kTable = {
    // Main menu.
    {kMain, "FileItem", P::MenuCaption, 0, "&File", "ファイル(&F)"},
    {kMain, "FileSetupItem", P::MenuCaption, 0, "S&etup starting and rewriting...", "起動時/書き込み時の設定(&E)..."},
    {kMain, "FileOpenScriptItem", P::MenuCaption, 0, "&Open setup file...", "設定ファイルを開く(&O)..."},
    {kMain, "FileSaveScriptItem", P::MenuCaption, 0, "&Save setup file...", "設定ファイルを保存(&S)..."},
    {kMain, "FileExitItem", P::MenuCaption, 0, "E&xit", "終了(&X)"},
    {kMain, "MessageEditItem", P::MenuCaption, 0, "&Message edit...", "メッセージ編集(&M)..."},
    {kMain, "ShowItem", P::MenuCaption, 0, "&View", "表示(&V)"},
    {kMain, "ShowTabSheet1Item", P::MenuCaption, 0, "Comm&Setup sheet", "通信設定シート(&S)"},
    {kMain, "ShowTabSheet2Item", P::MenuCaption, 0, "&FileSetup sheet", "ファイル指定シート(&F)"},
    {kMain, "ShowTabSheet3Item", P::MenuCaption, 0, "E&xecute sheet", "書き込み実行シート(&X)"},
    {kMain, "ShowTabSheet4Item", P::MenuCaption, 0, "&Check sheet", "書き込みチェックシート(&C)"},
    {kMain, "ShowTabSheet5Item", P::MenuCaption, 0, "&History sheet", "書き込み履歴シート(&H)"},
    {kMain, "RunOnlyItem", P::MenuCaption, 0, "&Execute sheet only", "書き込みシートのみ表示(&E)"},
    {kMain, "FileSetItem", P::MenuCaption, 0, "&FileSetup sheet", "ファイル指定シート(&F)"},
    {kMain, "HistoryItem", P::MenuCaption, 0, "&History sheet", "書き込み履歴シート(&H)"},
    {kMain, "CommSetItem", P::MenuCaption, 0, "&Comm sheet visible setup", "通信設定シートの表示設定(&C)"},
    {kMain, "NegoItem", P::MenuCaption, 0, "Negotiation", "ネゴシエーション"},
    {kMain, "NoFlowItem", P::MenuCaption, 0, "NoFlowControl", "フロー制御なし"},
    {kMain, "IFInformationItem", P::MenuCaption, 0, "I/F &information", "I/F 情報(&I)"},
    {kMain, "JapaneseItem", P::MenuCaption, 0, "&Japanese", "Japanese(&J)"},
    {kMain, "EnglishItem", P::MenuCaption, 0, "&English", "English(&E)"},
    {kMain, "HelpItem", P::MenuCaption, 0, "&Help", "ヘルプ(&H)"},
    {kMain, "HelpHelpItem", P::MenuCaption, 0, "&Help", "Romburnヘルプ(&H)"},
    {kMain, "HelpAboutItem", P::MenuCaption, 0, "&About...", "バージョン情報(&A)..."},
    // Sheets.
    {kMain, "TabSheet1", P::Caption, 0, "Comm setup", "通信設定"},
    {kMain, "TabSheet2", P::Caption, 0, "File setup", "ファイル指定"},
    {kMain, "TabSheet3", P::Caption, 0, "Execute", "書き込み実行"},
    {kMain, "TabSheet4", P::Caption, 0, "Check", "書き込みチェック"},
    {kMain, "TabSheet5", P::Caption, 0, "History", "書き込み履歴"},
    {kMain, "TabSheet1", P::Hint, 0, "Communication setup sheet", "通信設定シート"},
    {kMain, "TabSheet2", P::Hint, 0, "File setup sheet", "ファイル指定シート"},
    {kMain, "TabSheet3", P::Hint, 0, "Execute sheet", "書き込み実行シート"},
    {kMain, "TabSheet5", P::Hint, 0, "History sheet", "書き込み履歴シート"},
    // File page.
    {kFiles, "AddButton", P::Caption, 0, "&Add file", "追加(&A)"},
    {kFiles, "DeleteButton", P::Caption, 0, "&Delete", "削除(&D)"},
    {kFiles, "BeforeButton", P::Caption, 0, "&Prev", "前へ(&B)"},
    {kFiles, "NextButton", P::Caption, 0, "&Next", "次へ(&)"},
    {kFiles, "FirmFileListView", P::Column, 0, "Name", "名前"},
    {kFiles, "FirmFileListView", P::Column, 1, "Size", "サイズ"},
    {kFiles, "FirmFileListView", P::Column, 2, "Modified", "更新日時"},
    {kFiles, "AddItem", P::MenuCaption, 0, "Add &file", "追加(&A)"},
    {kFiles, "PasteItem", P::MenuCaption, 0, "&Paste file", "貼り付け(&V)"},
    {kFiles, "DeleteItem", P::MenuCaption, 0, "&Delete", "削除(&D)"},
    {kFiles, "PropertyItem", P::MenuCaption, 0, "&Property", "プロパティ(&P)"},
    {kFiles, "BeforeButton", P::Hint, 0, "Move to communication setup sheet.", "通信設定シートへ移動します。"},
    {kFiles, "DeleteButton", P::Hint, 0, "Delete the selected file.", "選択したファイルを削除します。"},
    {kFiles, "AddButton", P::Hint, 0, "Add the firmware file.", "ファームウェアファイルを追加します。"},
    {kFiles, "NextButton", P::Hint, 0, "Move to execute sheet.", "書き込み実行シートへ移動します。"},
    // Port set-up page.
    {kComm, "SendButton", P::Caption, 0, "&Print", "印刷(&P)"},
    {kComm, "TestButton", P::Caption, 0, "&Test comm", "通信テスト(&T)"},
    {kComm, "NextButton", P::Caption, 0, "&Next", "次へ(&N)"},
    {kComm, "IFLabel", P::Caption, 0, "Communication port", "通信ポート"},
    {kComm, "COMPortLabel", P::Caption, 0, "COM port:", "COMポート"},
    {kComm, "BaudRateLabel", P::Caption, 0, "Baud rate:", "通信速度"},
    {kComm, "ParityLabel", P::Caption, 0, "Parity:", "パリティ"},
    {kComm, "CheckBox11", P::Caption, 0, "&Negotiation", "ネゴシエーション(&N)"},
    {kComm, "CheckBox12", P::Caption, 0, "NoFlowControl", "フロー制御なし"},
    {kComm, "LPTPortLabel", P::Caption, 0, "LPT port:", "LPTポート"},
    {kComm, "USBPortLabel", P::Caption, 0, "USB port:", "USBポート"},
    {kComm, "IPAddressLabel", P::Caption, 0, "IP address:", "IPアドレス"},
    {kComm, "COMFind", P::Caption, 0, "&Find", "検索(&F)"},
    {kComm, "LPTFind", P::Caption, 0, "&Find", "検索(&F)"},
    {kComm, "USBFind", P::Caption, 0, "&Find", "検索(&F)"},
    {kComm, "NETFind", P::Caption, 0, "&Find", "検索(&F)"},
    {kComm, "SendButton", P::Hint, 0, "Send easy printing data to the printer.",
     "プリンタに簡単な印字データを送ります。"},
    {kComm, "TestButton", P::Hint, 0, "Communication test.", "通信テストを行います。"},
    {kComm, "NextButton", P::Hint, 0, "Move to file setup sheet.", "ファイル指定シートへ移動します。",
     "Move to execute sheet.", "書き込み実行シートへ移動します。"},
    {kComm, "CommSetupTabSheet1", P::Hint, 0, "Serial COM port", "シリアル COM ポート"},
    {kComm, "CommSetupTabSheet2", P::Hint, 0, "Parallel LPT port", "パラレル LPT ポート"},
    {kComm, "CommSetupTabSheet3", P::Hint, 0, "USB port", "USB ポート"},
    {kComm, "CommSetupTabSheet4", P::Hint, 0, "Ethernet", "イーサネット"},
    // Write page.
    {kWrite, "StopButton", P::Caption, 0, "&Stop", "中断(&S)"},
    {kWrite, "DownLoadButton", P::Caption, 0, "&Execute", "実行(&R)"},
    {kWrite, "BeforeButton", P::Caption, 0, "&Prev", "前へ(&B)"},
    {kWrite, "FileLabel", P::Caption, 0, "File name:", "ファイル名"},
    {kWrite, "PrinterLabel", P::Caption, 0, "Printer name:", "プリンタ名"},
    {kWrite, "CommLabel", P::Caption, 0, "Comm port:", "通信ポート"},
    {kWrite, "StartLabel", P::Caption, 0, " Initialize", "準備中"},
    {kWrite, "RunLabel", P::Caption, 0, " Write file", "書き込み中"},
    {kWrite, "EndLabel", P::Caption, 0, " Finish", "終了処理中"},
    {kWrite, "AllLabel", P::Caption, 0, " All", "全体"},
    {kWrite, "BeforeButton", P::Hint, 0, "Move to file setup sheet.", "ファイル指定シートへ移動します。",
     "Move to communication setup sheet.", "通信設定シートへ移動します。"},
    {kWrite, "StopButton", P::Hint, 0, "Stop writing.", "書き込みを中断します。"},
    {kWrite, "DownLoadButton", P::Hint, 0, "Start writing.", "書き込みを開始します。"},
    // History page.
    {kHistory, "OpenFile", P::Caption, 0, "&Open history file", "履歴ファイルを開く(&O)"},
    {kHistory, "SaveFile", P::Caption, 0, "&Save history file", "履歴ファイルを保存(&S)"},
    {kHistory, "DeleteFileButton", P::Caption, 0, "&Delete", "削除(&D)"},
    {kHistory, "OpenItem", P::MenuCaption, 0, "&Open history file", "履歴ファイルを開く(&O)"},
    {kHistory, "SaveItem", P::MenuCaption, 0, "&Save history file", "履歴ファイルを保存(&S)"},
    {kHistory, "DeleteItem", P::MenuCaption, 0, "&Delete", "削除(&D)"},
    {kHistory, "DDListView", P::Column, 0, "", ""},
    {kHistory, "DDListView", P::Column, 1, "Printer name", "プリンタ名"},
    {kHistory, "DDListView", P::Column, 2, "Serial no.", "シリアルNo."},
    {kHistory, "DDListView", P::Column, 3, "File name", "ファイル名"},
    {kHistory, "DDListView", P::Column, 4, "Port", "ポート"},
    {kHistory, "DDListView", P::Column, 5, "Execute date", "書き換え日時"},
    {kHistory, "DeleteFileButton", P::Hint, 0, "Delete the selected history data.", "選択した履歴データを削除します。"},
    {kHistory, "SaveFile", P::Hint, 0, "Save this history file by the alias.",
     "この履歴ファイルに名前を付けて保存します。"},
    {kHistory, "OpenFile", P::Hint, 0, "Open another history file.", "別の履歴ファイルを開きます。"},
    // Check sheet (the caption of "CommTestCheckBox" names the guard texts: the sheet sets it).
    {kCheck, "TabSheet6", P::Caption, 0, "Memory Upload", "メモリアップロード"},
    {kCheck, "Label3", P::Caption, 0, "Upload : Start Address (Hex)", "アップロード：開始アドレス(16進)"},
    {kCheck, "Label4", P::Caption, 0, "Length", "長さ"},
    {kCheck, "RadioButton1", P::Caption, 0, "Decimal", "10進"},
    {kCheck, "RadioButton2", P::Caption, 0, "Hex", "16進"},
    {kCheck, "GroupBox3", P::Caption, 0, "Header record information", "ヘッダレコード情報"},
    {kCheck, "Label9", P::Caption, 0, "PtrID of memory rewriting mode", "書き換えモードのプリンタID"},
    {kCheck, "Label8", P::Caption, 0, "Header record address", "ヘッダレコードのアドレス"},
    {kCheck, "Label10", P::Caption, 0, "Title", "タイトル"},
    {kCheck, "TestButton", P::Caption, 0, "Comm&Test", "通信テスト(&T)"},
    {kCheck, "UploadButton", P::Caption, 0, "&Run", "実行(&R)"},
    {kCheck, "TabSheet7", P::Caption, 0, "Logging of Send and receive data", "送受信データのログ"},
    {kCheck, "GroupBox1", P::Caption, 0, "Save output data of after transforming", "変換後の出力データの保存"},
    {kCheck, "GroupBox2", P::Caption, 0, "Logging of Send and receive data", "送受信データのログ"},
    {kCheck, "CBitBtn2", P::Caption, 0, "Save output data", "出力データを保存"},
    {kCheck, "Label1", P::Caption, 0, "Before", "変換前"},
    {kCheck, "Label2", P::Caption, 0, "After", "変換後"},
    {kCheck, "LogCheckBox", P::Caption, 0, "Enabled log", "ログを取る"},
    {kCheck, "BitBtn1", P::Caption, 0, "Show DebugMonitor", "デバッグモニタを表示"},
    {kCheck, "TabSheet8", P::Caption, 0, "Other", "その他"},
    {kCheck, "PtrIDCheckBox", P::Caption, 0, "When rewriting firmware, does not check Printer ID.",
     "ファームウェア書き換え時\u3000機種IDのチェックを行なわない"},
    {kCheck, "Info03CheckBox", P::Caption, 0, "When rewriting firmware, does not check Info03 record.",
     "ファームウェア書き換え時\u3000Info03レコードのチェックを行なわない"},
    {kCheck, "Ether01CheckBox", P::Caption, 0, "Finding all ORVEX's ethernet I/F by the Ethernet find button.",
     "Ethernet検索でORVEX機器全てを検索する"},
    {kCheck, "Ether02CheckBox", P::Caption, 0, "Get information all ORVEX's ethernet I/F by comm test.",
     "通信テストでORVEX機器全てのEthernet I/F情報を取得する"},
    {kCheck, "MessageCheckBox", P::Caption, 0, "Run manual setting of the message.",
     "メッセージを手動の設定で実行する"},
    // Debug monitor.
    {kMonitor, kMonitor, P::Caption, 0, "DebugForm", "DebugForm"},
    {kMonitor, "CheckBoxWrite", P::Caption, 0, "Write", "Write"},
    {kMonitor, "SpeedButtonWE", P::Caption, 0, "ESC", "ESC"},
    {kMonitor, "SpeedButtonWH", P::Caption, 0, "Hex", "Hex"},
    {kMonitor, "SpeedButtonC1", P::Caption, 0, "Clear", "Clear"},
    {kMonitor, "CheckBoxRead", P::Caption, 0, "Read", "Read"},
    {kMonitor, "SpeedButtonRE", P::Caption, 0, "ESC", "ESC"},
    {kMonitor, "SpeedButtonRH", P::Caption, 0, "Hex", "Hex"},
    {kMonitor, "SpeedButtonC2", P::Caption, 0, "Clear", "Clear"},
    {kMonitor, "CheckBoxReq", P::Caption, 0, "Req", "Req"},
    {kMonitor, "SpeedButtonC3", P::Caption, 0, "Clear", "Clear"},
    // Options dialog.
    {kOptions, kOptions, P::Caption, 0, "Setup starting and rewriting", "起動時/書き込み時の設定"},
    {kOptions, "TabSheet1", P::Caption, 0, "Setup starting", "起動時の設定"},
    {kOptions, "TabSheet2", P::Caption, 0, "Setup rewriting", "書き込み時の設定"},
    {kOptions, "GroupBox1", P::Caption, 0, "Language", "言語"},
    {kOptions, "GroupBox2", P::Caption, 0, "Window's view", "画面の表示"},
    {kOptions, "GroupBox3", P::Caption, 0, "Tab's view", "タブシートの表示"},
    {kOptions, "GroupBox4", P::Caption, 0, "Start writing", "書き込みの開始"},
    {kOptions, "GroupBox5", P::Caption, 0, "Is an I/F Reset signal line setup of the printer enabled ?",
     "プリンタの I/F Reset 信号線設定は有効ですか？(USB,Ether)"},
    {kOptions, "GroupBox6", P::Caption, 0, "How to rewrite in files.", "ファイルの書き込み方法"},
    {kOptions, "RadioButton11", P::Caption, 0, "English", "英語"},
    {kOptions, "RadioButton12", P::Caption, 0, "Japanese", "日本語"},
    {kOptions, "RadioButton21", P::Caption, 0, "Normal", "通常"},
    {kOptions, "RadioButton22", P::Caption, 0, "Minimized", "最小化"},
    {kOptions, "RadioButton23", P::Caption, 0, "Task tray", "タスクトレイ"},
    {kOptions, "RadioButton31", P::Caption, 0, "Normal", "通常"},
    {kOptions, "RadioButton32", P::Caption, 0, "ExecuteSheet only", "書き込みシートのみ表示"},
    {kOptions, "RadioButton41", P::Caption, 0, "Manual operation", "実行ボタンを押す"},
    {kOptions, "RadioButton42", P::Caption, 0, "Execute at startup", "起動時に書き込みを開始"},
    {kOptions, "RadioButton43", P::Caption, 0, "  && only one time", "1回のみ 起動時に開始"},
    {kOptions, "RadioButton51", P::Caption, 0, "When you don't know.", "わからない"},
    {kOptions, "RadioButton52", P::Caption, 0, "When I/F Reset signal line setup of this printer is ON.",
     "確実に有効になっている"},
    {kOptions, "RadioButton61", P::Caption, 0, "Files that don't need to be rewritten aren't rewritten.",
     "書き換えの必要がないファイルは書き換えない"},
    {kOptions, "RadioButton62", P::Caption, 0, "Rewrite all files.", "すべてのファイルを書き換える"},
    {kOptions, "CBLowSpeed", P::Caption, 0, "Rewrites in low-speed-mode.", "強制的に低速モードで書き換えを行う"},
    // Message edit window and about box.
    {kMessEdit, kMessEdit, P::Caption, 0, "Message edit", "メッセージ編集"},
    {kMessEdit, "ViewButton", P::Caption, 0, "Preview...", "プレビュー"},
    {kAbout, kAbout, P::Caption, 0, "About Romburn", "バージョン情報"},
    {kAbout, "AppVersion", P::Caption, 0, kVersionEnglish.c_str(), kVersionJapanese.c_str()},
    {kAbout, "AppBuild", P::Caption, 0, " Build 12/07/2005", " 作成日 2005/12/07"},
    // File sheet: the switch between the lists and the message list.
    {kSwitchPanel, "SpeedButtonF", P::Caption, 0, "File setup", "ファイル指定"},
    {kSwitchPanel, "SpeedButtonM", P::Caption, 0, "Message setup", "メッセージ指定"},
    {kMessagePanel, "MessListView", P::Column, 0, "Check | Message", "チェック | メッセージ編集"},
    // File property box: its list's items.
    {kFileInfo, "ListBox", P::Column, 0, "File Title", "タイトル"},
    {kFileInfo, "ListBox", P::Column, 1, "File Type", "ファイルタイプ"},
    {kFileInfo, "ListBox", P::Column, 2, "Printer Name", "機種名"},
    {kFileInfo, "ListBox", P::Column, 3, "Printer ID", "機種ID"},
    {kFileInfo, "ListBox", P::Column, 4, "Version Strings", "バージョン"},
    {kFileInfo, "ListBox", P::Column, 5, "Version ID", "バージョンID"},
    {kFileInfo, "ListBox", P::Column, 6, "File Size", "ファイルサイズ"},
    {kFileInfo, "ListBox", P::Column, 7, "File Date", "更新日時"},
    {kFileInfo, "ListBox", P::Column, 8, "File Path", "ファイルパス"},
    {kFileInfo, "ListBox", P::Column, 9, "Printer Check", "プリンタチェック"},
};

} // namespace

// Hands out the table itself, not a copy, so the reference and the text pointers in its rows stay
// valid until static objects are destroyed at exit. Call it once static initialisation is done; an
// initialiser in another source file could run before the table is built.
const std::vector<InterfaceText>& InterfaceTextTable()
{
    return kTable;
}

// Picks one of a row's up to four texts, first by whether the file sheet is shown, then by
// language. For the port page's NextButton Hint in English, true gives "Move to file setup sheet."
// and false gives "Move to execute sheet."; a row without the second pair gives the same text for
// both.
std::string InterfaceTextFor(const InterfaceText& row, std::int32_t language, bool fileSheetShown)
{
    // An exact comparison, so an unexpected language number falls back to English instead of
    // failing.
    const bool ja = language == kLangJapanese;
    // Only the English pointer is tested, and it decides for both languages. A row must therefore
    // set both texts of the second pair or neither: with only the English one set, the Japanese
    // branch would build a std::string from a null pointer, which is undefined. Rows that list six
    // values leave both pointers null and skip this branch.
    if (!fileSheetShown && row.englishNoFileSheet)
        return ja ? row.japaneseNoFileSheet : row.englishNoFileSheet;
    // Both ordinary texts must be non-null for the same reason; a blank text is written as "".
    return ja ? row.japanese : row.english;
}

// Scans from the top and stops at the first match, so a second row with the same key would never
// be reached here, though a walk over the table would still meet it. Frame and control are
// compared by content, not by pointer. For example, "FirmFileFrame", "FirmFileListView", Column,
// English and column 1 pass over the "Name" row, whose column is 0, and return "Size".
std::string LookUpInterfaceText(const std::string& frame, const std::string& control, TextProperty property,
                                std::int32_t language, int column, bool fileSheetShown)
{
    // The column takes part only for Column rows. For a caption, menu caption or hint, whatever
    // index the caller passes is ignored, so the default 0 can be left out.
    for (const InterfaceText& row : kTable)
        if (frame == row.frame && control == row.control && row.property == property
            && (property != TextProperty::Column || row.column == column))
            return InterfaceTextFor(row, language, fileSheetShown);
    // An unknown key is not an error. The result looks the same as a row whose text is blank, such
    // as column 0 of the history list, so a caller cannot tell the two apart by it.
    return {};
}

} // namespace qv
