/*
 * Turns message ids and text enumerators into English or Japanese text, and decides whether a
 * message becomes a box, a report to the message sink or nothing. Numbered messages come from a
 * sorted table by binary search; the other texts come from a switch and a second table, and their
 * numbered marks stay in place until FillText replaces them. The Show functions meet in ShowAbout,
 * which asks BoxIsShown first and then goes to the host's box or, in an unattended run, to the
 * sink. Nothing is kept between calls here: language, user level and run mode arrive with each
 * call.
 */
#include "flashtool/core/message_table.h"

#include <algorithm>
#include <array>

#include "engine/image/zip_archive.h"
#include "flashtool/core/message_sink.h"

namespace qv {

namespace {

// One id with both its texts. Neither pointer may be null, because GetMessageText builds a
// std::string from whichever one the language picks. An id that has a text in one language only
// must therefore repeat it in the other column.
struct Entry {
    std::int32_t id;
    const char* english;
    const char* japanese;
};

// Texts shared by several ids.
#define QV_TEXT_NO_PRINTER_EN                                                                                          \
    "Can't communicate with the printer.\n\nPlease check the communication setup of application "                      \
    "and printer.\nPlease check connection of I/F cable and power supply cable."
// Shared by ids 11 and 41. Their English texts differ by a space before the first line break, so
// id 11 spells its own and only the Japanese is common to both. These texts are macros because
// adjacent string literals join at compile time, which named pointer constants can't do.
#define QV_TEXT_NO_PRINTER_JA                                                                                                                                   \
    "プリンタと通信できませんでした。\n\nアプリケーションの通信設定とプリンタの通信設定を確認してください。\n" \
    "また、電源コネクタの接続、I/Fケーブルの接続、プリンタの電源を確認してください。"
#define QV_TEXT_FILE_ERROR_EN "File error.\nPlease check the file setup."
#define QV_TEXT_FILE_ERROR_JA "ファイルエラーです。\nファイルの指定を確認してください。"
// A prefix: the entry's own literal follows it directly. The closing line break and tab put that
// detail on an indented line of its own, so id 27 ends in a tabbed "Can't erase data of Flash
// ROM." under the status line. Without a literal after it, the text would end in an empty line.
#define QV_TEXT_UNUSUAL_EN "Communication Error.\nUnusual status was received from the printer.\n\t"
// The entries add the cause in parentheses straight after this sentence, so it ends without a line
// break.
#define QV_TEXT_WRITE_ERROR_JA "書き込み中にエラーが発生しました。"
// Id 10300 shows this alone. Ids 10301 to 10309 add a line with the offsets concerned and then the
// closing advice, three literals joined into one text.
#define QV_TEXT_INFO03_EN "Information record(03) check error"
#define QV_TEXT_INFO03_JA "情報レコード03チェックエラー"
// A suffix that brings its own leading line break, so the literal before it must not end in one or
// a blank line appears.
#define QV_TEXT_CHECK_FILE_OR_PRINTER_EN "\nPlease check the file or the printer."
#define QV_TEXT_CHECK_FILE_OR_PRINTER_JA "\nプリンタ、またはファイルが正しいか確認してください。"
// A prefix ending in a line break; ids 600 to 602 each follow it with the one field that is not
// right.
#define QV_TEXT_HIGH_SPEED_EN "High speed memory writing information is different.\n"
#define QV_TEXT_HIGH_SPEED_JA "高速書き込み情報が一致しません。\n"
// The write-mode exit guard of the boot loader's command set (kWriteModeExitGuard); id 24 names it.
#define QV_WRITE_MODE_EXIT_GUARD "QVRESET"

// Ascending by id.
constexpr Entry kTable[] = {
    {10,
     "Can't open communication port.\n\nPlease check the communication setup of application and printer.\n"
     "Please check connection of I/F cable and power supply cable.",
     "通信ポートがオープンできませんでした。\n\nアプリケーションの通信設定とプリンタの通信設定を確認してください。\n"
     "また、電源コネクタの接続、I/Fケーブルの接続、プリンタの電源を確認してください。"},
    {11,
     "Can't communicate with the printer. \n\nPlease check the communication setup of application and printer.\n"
     "Please check connection of I/F cable and power supply cable.",
     QV_TEXT_NO_PRINTER_JA},
    {12, "Can't open this file.\nPlease check the file setup.",
     "ファイルが開けませんでした。\nファイルの指定を確認してください。"},
    {13, QV_TEXT_FILE_ERROR_EN, QV_TEXT_FILE_ERROR_JA},
    {14, QV_TEXT_FILE_ERROR_EN, QV_TEXT_FILE_ERROR_JA},
    {15, QV_TEXT_FILE_ERROR_EN, QV_TEXT_FILE_ERROR_JA},
    {16, QV_TEXT_FILE_ERROR_EN, QV_TEXT_FILE_ERROR_JA},
    {17, "Can't set the printer to writing mode.\nPlease set your printer into writing mode.",
     "アプリケーションからプリンタを書き換えモードに設定出来ませんでした。\n"
     "手動でプリンタを書き換えモードに設定してから実行し直してください。"},
    {18, "Can't set the printer to negotiation mode.\nDo you want to continue this writing ?",
     "プリンタをネゴシエーションモードに設定出来ませんでした。\n通信設定でネゴシエーションをOFFにしてください。\n"
     "このまま書き込みを続けますか？"},
    {19, "Printer ID is different.\nPlease check the file.",
     "プリンタの機種IDが異なります。\nファイルを確認してください。"},
    {20, "Communication Error.Failed in transmission of data.", "通信エラー。データの送信に失敗しました。"},
    {21, "Communication Error.\nThere is no response from the printer.", QV_TEXT_WRITE_ERROR_JA "(タイムアウト)"},
    {22, "Communication Error.\nUnusual status was received from the printer.",
     QV_TEXT_WRITE_ERROR_JA "(異常ステータス受信)"},
    {23, "Communication Error.Finish status was not receiced from the printer.",
     "通信エラー。プリンタから終了ステータスを受信できませんでした。"},
    {24, "Communication Error.\nCan't set the printer to normal mode.",
     QV_TEXT_WRITE_ERROR_JA "(" QV_WRITE_MODE_EXIT_GUARD "リセットからの復帰ができませんでした)"},
    {25, "Communication Error.Unusual status was received from the printer.\n  (Status=0x01 Record sumcheck error)",
     "通信エラー。プリンタから異常ステータスを受信しました。\n  (ステータス=0x01 レコードサムチェックエラー)"},
    {26,
     "Communication Error.Unusual status was received from the printer.\n  (Status=0x02 Parity,flaming or "
     "overrun error)",
     "通信エラー。プリンタから異常ステータスを受信しました。\n  (ステータス=0x02 パリティ、フレーミングまたはオーバーランエラー)"},
    {27, QV_TEXT_UNUSUAL_EN "Can't erase data of Flash ROM.",
     QV_TEXT_WRITE_ERROR_JA "(フラッシュROMのデータを消去できません)"},
    {28, QV_TEXT_UNUSUAL_EN "Receiv buffer full error.", QV_TEXT_WRITE_ERROR_JA "(受信バッファフルエラー)"},
    {30, "Can't close communication port.", "通信ポートをクローズできませんでした。"},
    {31, "Can't update the history file.", "履歴ファイルを更新できませんでした。"},
    {32, "Failed in memory release.", "メモリの解放に失敗しました。"},
    {40, "File not found.", "ファイルが見つかりません。"},
    {41, QV_TEXT_NO_PRINTER_EN, QV_TEXT_NO_PRINTER_JA},
    {50, "File setting is incorrect. \nPlease check the file setup.",
     "MOTファイルではありません。\nファイルの指定が正しいか確認してください。"},
    {51, "File header is not correct.\nPlease check the file setup.",
     "ファイルのヘッダが正しくありません。\nファイルの指定を確認してください。"},
    {52, "This application already contains this file.", "このファイルは既に登録されています。"},
    {53, "There are too many files.", "ファイルの数が多すぎます。"},
    {54, "File format is incorrect.\nPlease check the file setup.",
     "ファイルの形式が正しくありません。\nファイルの指定を確認してください。"},
    {55, "Can't write file of S19 format.\nPlease check the file setup.",
     "S19形式のファイルは書き込めません。\nファイルの指定を確認してください。"},
    {56, "File end format is incorrect.\nPlease check the file setup.",
     "ファイルの終了レコードの形式が正しくありません。\nファイルの指定を確認してください。"},
    {57, "The file of a different printer model was opened.\nPlease check the file setup.",
     "異なるプリンタ機種のファイルが開かれました。\nファイルの指定を確認してください。"},
    {58, "Can't open this file.\nPlease check the file path.",
     "定義Defファイルに指定されている\nファイルが正常に開けませんでした。\nファイルのパスを確認してください。"},
    {60, "Start writing next file.Are you ready?\n", "次のファイルの書き込みを開始します。よろしいですか？\n"},
    {61, "Application is now writing this file to printer.\nAre you sure you want to abort writing?",
     "現在ファイルの書き込み中です。\nプリンタが壊れる恐れがあります。\n本当に書き込みを中断してよろしいでしょうか？"},
    {70, "Stop writing.", "書き込みを中止しました。"},
    {80, "This is not a history file.", "履歴ファイルではありません。"},
    {90, "Writing now.", "書き込み中です。"},
    {100, "Rewriting of all files was successful.", "全てのファイルの書き換えが終了しました。"},
    {101, "Communication test was OK.", "通信条件が一致しました。"},
    {400, "Communication Error.\nFailed in transmission of data.", QV_TEXT_WRITE_ERROR_JA "(データ送信失敗)"},
    {403, QV_TEXT_UNUSUAL_EN "The checksum of a packet is different.",
     QV_TEXT_WRITE_ERROR_JA "(パケットのチェックサム不一致)"},
    {404, QV_TEXT_UNUSUAL_EN "Parity,flaming or overrun error etc.",
     QV_TEXT_WRITE_ERROR_JA "(パリティ、フレーミングまたはオーバーランエラーなど)"},
    {407, QV_TEXT_UNUSUAL_EN "The CRC of a packet is different.", QV_TEXT_WRITE_ERROR_JA "(パケットのCRC不一致)"},
    {408, QV_TEXT_UNUSUAL_EN "The packet of unusual size was transmitted.",
     QV_TEXT_WRITE_ERROR_JA "(パケットサイズ異常)"},
    {409, QV_TEXT_UNUSUAL_EN "These load addresses are not in FlashROM.",
     QV_TEXT_WRITE_ERROR_JA "(ロードアドレスがフラッシュROMの範囲外)"},
    {410, QV_TEXT_UNUSUAL_EN "Can't write to Flash ROM.", QV_TEXT_WRITE_ERROR_JA "(フラッシュROMへの書き込み失敗)"},
    {411, QV_TEXT_UNUSUAL_EN "Unusual ACK(S2/S3) status was received.",
     QV_TEXT_WRITE_ERROR_JA "(S2/S3レコードの応答ステータス異常)"},
    {412, QV_TEXT_UNUSUAL_EN "Unusual ACK(SA Header) status was received.",
     QV_TEXT_WRITE_ERROR_JA "(SAヘッダの応答ステータス異常)"},
    {413, QV_TEXT_UNUSUAL_EN "Unusual ACK(SA Data) status was received.",
     QV_TEXT_WRITE_ERROR_JA "(SAデータの応答ステータス異常)"},
    {414, QV_TEXT_UNUSUAL_EN "Failed in transmission or reception of end record.",
     QV_TEXT_WRITE_ERROR_JA "(終了レコードの送受信失敗)"},
    {416, "Hard reset error.\nCan't start the printer.",
     QV_TEXT_WRITE_ERROR_JA "(ハードリセットエラー：プリンタを起動できません)"},
    {417, QV_TEXT_UNUSUAL_EN "Over write error.", QV_TEXT_WRITE_ERROR_JA "(上書きエラー)"},
    {600, QV_TEXT_HIGH_SPEED_EN "HighSpeedProtocolVersion is not right.",
     QV_TEXT_HIGH_SPEED_JA "HighSpeedProtocolVersionが正しくありません。"},
    {601, QV_TEXT_HIGH_SPEED_EN "MaxBlockSize is not right.", QV_TEXT_HIGH_SPEED_JA "MaxBlockSizeが正しくありません。"},
    {602, QV_TEXT_HIGH_SPEED_EN "BootType is not right.", QV_TEXT_HIGH_SPEED_JA "BootTypeが正しくありません。"},
    {10300, QV_TEXT_INFO03_EN, QV_TEXT_INFO03_JA},
    {10301, QV_TEXT_INFO03_EN "\n [d=0] Printer ID is different." QV_TEXT_CHECK_FILE_OR_PRINTER_EN,
     QV_TEXT_INFO03_JA "\n [d=0] 機種IDの情報が一致しません" QV_TEXT_CHECK_FILE_OR_PRINTER_JA},
    {10302, QV_TEXT_INFO03_EN "\n [d=10] Boot version ID is different." QV_TEXT_CHECK_FILE_OR_PRINTER_EN,
     QV_TEXT_INFO03_JA "\n [d=10] ブートバージョンIDの情報が一致しません" QV_TEXT_CHECK_FILE_OR_PRINTER_JA},
    {10303, QV_TEXT_INFO03_EN "\n [d=20] Main ROM size is different." QV_TEXT_CHECK_FILE_OR_PRINTER_EN,
     QV_TEXT_INFO03_JA "\n [d=20] メインROMサイズの情報が一致しません" QV_TEXT_CHECK_FILE_OR_PRINTER_JA},
    {10304, QV_TEXT_INFO03_EN "\n [d=21] Sub ROM size is different." QV_TEXT_CHECK_FILE_OR_PRINTER_EN,
     QV_TEXT_INFO03_JA "\n [d=21] サブROMサイズの情報が一致しません" QV_TEXT_CHECK_FILE_OR_PRINTER_JA},
    {10305, QV_TEXT_INFO03_EN "\n [d=1-9] Printer info is different." QV_TEXT_CHECK_FILE_OR_PRINTER_EN,
     QV_TEXT_INFO03_JA "\n [d=1-9] プリンタ情報が一致しません" QV_TEXT_CHECK_FILE_OR_PRINTER_JA},
    {10306, QV_TEXT_INFO03_EN "\n [d=11-19] Version info is different." QV_TEXT_CHECK_FILE_OR_PRINTER_EN,
     QV_TEXT_INFO03_JA "\n [d=11-19] バージョン情報が一致しません" QV_TEXT_CHECK_FILE_OR_PRINTER_JA},
    {10307, QV_TEXT_INFO03_EN "\n [d=22-29] Memory info is different." QV_TEXT_CHECK_FILE_OR_PRINTER_EN,
     QV_TEXT_INFO03_JA "\n [d=22-29] メモリ情報が一致しません" QV_TEXT_CHECK_FILE_OR_PRINTER_JA},
    {10308, QV_TEXT_INFO03_EN "\n [d=30-39] Dip switch info is different." QV_TEXT_CHECK_FILE_OR_PRINTER_EN,
     QV_TEXT_INFO03_JA "\n [d=30-39] ディップスイッチ情報が一致しません" QV_TEXT_CHECK_FILE_OR_PRINTER_JA},
    {10309, QV_TEXT_INFO03_EN "\n [d=40-49] High Speed Protocol info is different." QV_TEXT_CHECK_FILE_OR_PRINTER_EN,
     QV_TEXT_INFO03_JA "\n [d=40-49] 高速プロトコル情報が一致しません" QV_TEXT_CHECK_FILE_OR_PRINTER_JA},
};

// Binary search over kTable, which is correct only while the ids ascend: an entry put in out of
// order can make itself or its neighbours unfindable, with no error at build time. The pointer
// returned goes into the constant table, so it stays valid and nobody frees it.
const Entry* Find(std::int32_t id)
{
    const auto* end = std::end(kTable);
    // lower_bound calls the comparison with the element first and the wanted value second, which
    // is why its two parameters have different types.
    const auto* it =
        std::lower_bound(std::begin(kTable), end, id, [](const Entry& e, std::int32_t v) { return e.id < v; });
    // The search gives the first entry not below the id, which need not be a match: 29 lands on
    // the entry for 30 and so answers null. An id above 10309 lands on the end, which must be
    // tested before the entry is read.
    return (it != end && it->id == id) ? it : nullptr;
}

} // namespace

// The common fallback of the three lookups: an unknown id, or an enumerator without a text, still
// gives a box something to say.
std::string DefaultMessageText(std::int32_t language)
{
    return language == kLangJapanese ? "アプリケーションエラー" : "Application Error.";
}

// An unknown id is not reported as a failure, and the caller can't tell from the returned text
// that the fallback was taken. HasMessageText answers that question.
std::string GetMessageText(std::int32_t id, std::int32_t language)
{
    const Entry* e = Find(id);
    if (!e)
        return DefaultMessageText(language);
    return language == kLangJapanese ? e->japanese : e->english;
}

// Asks the table and not the text, so the answer depends on neither the language nor the wording
// of the fallback.
bool HasMessageText(std::int32_t id)
{
    return Find(id) != nullptr;
}

// Nothing is sorted here: the ascending order is that of kTable itself, the same order Find relies
// on.
std::vector<std::int32_t> MessageIds()
{
    std::vector<std::int32_t> ids;
    for (const Entry& e : kTable)
        ids.push_back(e.id);
    return ids;
}

// Texts that carry a value are returned with their marks still in them, so they need a pass
// through FillText before they are shown. The switch has no default label, which lets a compiler
// warn when a new enumerator gets no case.
std::string GetOwnText(OwnText which, std::int32_t language)
{
    switch (which) {
    case OwnText::SettingsNotSaved:
        return language == kLangJapanese
            ? "設定ファイルを保存できませんでした。\nファイルのパスと書き込み権限を確認してください。"
            : "Can't save the setup file.\nPlease check the file path and its permissions.";
    case OwnText::SettingsNotReadBack:
        return language == kLangJapanese ? "ファイルを読み込めなかったため ({1})、変更していません。"
                                         : "It could not be read ({1}), so it was left as it was.";
    case OwnText::SettingsNotWritten:
        return language == kLangJapanese ? "ファイルに書き込めなかったため ({1})、変更していません。"
                                         : "It could not be written ({1}) and was left as it was.";
    case OwnText::AutoWriteNotReset:
        return language == kLangJapanese
            ? "設定ファイルの AutoWrite=2 を 0 に戻せませんでした。次回の起動でもプリンタへの書き込みを行います。"
            : "AutoWrite=2 could not be reset to 0 in the setup file: the next start will write the printer again.";
    case OwnText::HistoryChanged:
        return language == kLangJapanese
            ? "履歴ファイルは表示した後に変更されています。何も削除しませんでした。\n履歴ファイルを読み込み直しました。"
            : "The history file has changed since it was shown. Nothing was deleted.\nThe history file was read "
              "again.";
    // The mark has no space before it in either language, because LinkHolder's text brings its
    // own. With process 412 the English reads "another run (process 412) is using it"; with an
    // empty value it reads "another run is using it", without a double space.
    case OwnText::LinkInUse:
        return language == kLangJapanese ? "別の書き込み{1}が使用中です" : "another run{1} is using it";
    // Has to be filled with the process id before it is put into LinkInUse, since FillText does
    // not look for marks inside the values it inserts. The Japanese form also ends in a space,
    // because the sentence goes on right after it.
    case OwnText::LinkHolder: return language == kLangJapanese ? " (プロセス {1}) " : " (process {1})";
    case OwnText::LinkNotHeld:
        return language == kLangJapanese ? "ポートを確保できません ({1})" : "it cannot be held for the run ({1})";
    case OwnText::AddressInvalid:
        return language == kLangJapanese
            ? "IPアドレスが正しくありません。\n各欄に 0 から 255 の数を入力してください。"
            : "The IP address is not valid.\nPlease enter a number from 0 to 255 in each field.";
    case OwnText::ArchiveUnsafe:
        return language == kLangJapanese
            ? "アーカイブに展開先フォルダの外を指すファイル名（\"..\"、絶対パス、リンクなど）が含まれています。\nこのアーカイブは展開しません。"
            : "The archive holds a member that points outside the unpack folder (\"..\", an absolute path or a "
              "link).\nNothing was unpacked from it.";
    case OwnText::ArchiveUnreadable:
        return language == kLangJapanese ? "アーカイブを展開できませんでした。" : "Can't unpack the archive.";
    // Begins with a space because it is appended directly to a port's name.
    case OwnText::PortNotFound: return language == kLangJapanese ? " (未検出)" : " (absent)";
    case OwnText::ArchiveHistoryIgnored:
        return language == kLangJapanese
            ? "アーカイブから取り出した設定ファイルは履歴ファイルを指定できません。HistoryFile は無視します。"
            : "A setup file from an archive does not choose the history file: HistoryFile is ignored.";
    case OwnText::ArchiveNoFirmware:
        return language == kLangJapanese ? "アーカイブに Romburn で書き込めるファームウェアファイルがありません。"
                                         : "The archive holds no firmware file that Romburn takes.";
    case OwnText::ArchiveNameTwice:
        return language == kLangJapanese
            ? "設定ファイルが指定する名前のファイルがアーカイブに複数あるため、どれを使うか決められません。\nどのファイルも使いません。"
            : "The archive holds more than one file of the name the setup file lists, so Romburn can't tell which "
              "one is meant.\nNone of them is taken.";
    case OwnText::ArchiveTooLarge:
        // The texts below spell out 256 MiB, while the limit itself is defined with the archive
        // code. 256 shifted left by 20 bits is 268435456 bytes; if the constant changes, the build
        // stops here until both texts are changed along with this check.
        static_assert(kZipMaxUnpackedBytes == std::uint64_t{256} << 20, "the text names the bound");
        return language == kLangJapanese
            ? "アーカイブを展開すると 256 MiB を超えます。ファームウェアとしては大きすぎます。\nこのアーカイブは展開しません。"
            : "The archive would unpack to more than 256 MiB, far more than any firmware.\nNothing was unpacked "
              "from it.";
    case OwnText::NotFirmwareFile:
        return language == kLangJapanese
            ? "ファイルはありますが、Romburn で書き込めるファームウェアファイルではありません。\nファイルの指定を確認してください。"
            : "The file exists, but it is not a firmware file that Romburn takes.\nPlease check the file setup.";
    case OwnText::MoxDebugOnly:
        return language == kLangJapanese ? "ファイルはありますが、.mox ファイルはデバッグモードでのみ書き込めます。"
                                         : "The file exists, but a .mox file is taken in debug mode only.";
    case OwnText::ArgumentsLeftOver:
        return language == kLangJapanese
            ? "コマンドラインのファームウェアファイルの後に引数が続いています。1回の起動で書き込めるファイルは1つです。\n何も書き込みませんでした。"
            : "The command line goes on after the firmware file; one start writes one file.\nNothing was written.";
    case OwnText::DefinitionUnreadable:
        return language == kLangJapanese ? "定義ファイルを読み込めません。" : "Can't read the definition file.";
    case OwnText::DefinitionNotText:
        return language == kLangJapanese
            ? "定義ファイルをテキストとして読めません。UTF-16 で保存したファイルのように NUL バイトを含んでいます。\nUTF-8 で保存してください。"
            : "The definition file is not text: it holds NUL bytes, as a file saved as UTF-16 does.\nPlease save it "
              "as UTF-8.";
    case OwnText::DefinitionNoFileSection:
        return language == kLangJapanese
            ? "定義ファイルに [File] セクションがありません。ファームウェアファイルが指定されていません。"
            : "The definition file has no [File] section: it lists no firmware file.";
    case OwnText::DefinitionSheetNone:
        return language == kLangJapanese
            ? "定義ファイルの Sheet が 1 から 254 の範囲にありません。ファームウェアファイルが指定されていません。"
            : "The definition file's Sheet is not 1 to 254: it lists no firmware file.";
    case OwnText::SettingsFileUnreadable:
        return language == kLangJapanese ? "設定ファイルを読み込めません。" : "Can't read the setup file.";
    case OwnText::SettingsFileUtf16:
        return language == kLangJapanese
            ? "設定ファイルが UTF-16 で保存されているため読み込めません。\nUTF-8 で保存してください。"
            : "The setup file is saved as UTF-16, which Romburn does not read.\nPlease save it as UTF-8.";
    }
    // Every enumerator has a case above, so this is reached only by a value cast from outside the
    // enumeration. It also keeps the function from running off its end without a return value.
    return DefaultMessageText(language);
}

namespace {

// Each row carries its own enumerator, so GetRunText finds it by comparison and not by position. A
// row out of order would still be found.
struct RunEntry {
    RunText which;
    const char* english;
    const char* japanese;
};

// Used alone when the board's version is not known to the text, and after a line giving the
// version in SlowBoardVersion. It therefore has to make sense both as a whole message and as a
// second line.
#define QV_TEXT_SLOW_BOARD_EN                                                                                          \
    "If GQ-L40 is earlier than Ver1.20,\r\nrewriting will take from 30 to 90 minutes.\r\n\r\nDo you want to execute?"
// Stands in both language columns. The skip lines that fill the first mark each begin with their
// own line break, so they can simply be strung together in one value; a single skipped file
// already adds a line.
#define QV_TEXT_SKIP_QUESTION                                                                                          \
    "Do you skip the rewriting of the following files?\r\n\r\n{1}\r\n\r\n\r\nStart File No : {2}"
// RewriteDone shows this alone, and RewriteDoneVersion adds a blank line and the version, so it
// ends without a line break.
#define QV_TEXT_DONE_JA "ファームウェアの書き換えが終了しました。"

// In the order of RunText.
constexpr RunEntry kRunTable[] = {
    {RunText::ThisPrinter, "this printer", "このプリンタ"},
    {RunText::SkipQuestion, QV_TEXT_SKIP_QUESTION, QV_TEXT_SKIP_QUESTION},
    {RunText::SkipRewrite, "\r\n\xEF\xBD\xA5{1}\t(Boot rewrite program file)",
     "\r\n\xEF\xBD\xA5{1}\t(Boot rewrite program file)"},
    {RunText::SkipBoot, "\r\n\xEF\xBD\xA5{1}\t(Boot program file)", "\r\n\xEF\xBD\xA5{1}\t(Boot program file)"},
    {RunText::SkipMain, "\r\n\xEF\xBD\xA5{1}\t(Main program file)", "\r\n\xEF\xBD\xA5{1}\t(Main program file)"},
    {RunText::SlowBoardVersion, "GQ-L40 is Ver{1}.\r\n" QV_TEXT_SLOW_BOARD_EN,
     "GQ-L40のファームウェアが Ver{1} です。\r\nVer1.20 以上でないとプリンタの書き換えに約30分～約90分かかります。\r\n\r\n"
     "プリンタの書き換えを実行しますか？"},
    {RunText::SlowBoard, QV_TEXT_SLOW_BOARD_EN,
     "GQ-L40のファームウェアがVer1.20 以上でないと\r\nプリンタの書き換えに約30分～約90分かかります。\r\n\r\n"
     "プリンタの書き換えを実行しますか？"},
    {RunText::OldUsbDriver,
     "QVUSB device driver is Ver{1}.\r\nIf QVUSB device driver is before Ver1.50, rewriting is not possible.",
     "QVUSBデバイスドライバが Ver{1} です。\r\nVer1.50 以上でないと、このプリンタの書き換えができません。"},
    {RunText::RewriteDoneVersion, "Rewriting was successful.\r\n\r\nFirmware Version {1}",
     QV_TEXT_DONE_JA "\r\n\r\nFirmware Version {1}"},
    {RunText::RewriteDone, "Rewriting was successful.", QV_TEXT_DONE_JA},
    {RunText::VersionMismatch,
     "Attempted rewrite to the following version of {1}.\r\n\r\n    Firmware Version {2}\r\n    (Boot Version {3})\r\n"
     "\r\nHowever, this printer's firmware version is as shown below. Rewriting was not successful.\r\n\r\n"
     "    Firmware Version {4}\r\n    (Boot Version {5})",
     "{1} のファームウェアを次のバージョンへ書き換えようとしました\r\n\r\n    Firmware Version {2}\r\n    (Boot Version {3})\r\n"
     "\r\nが、現在以下のバージョンになっています。正常に書き換えられていない可能性があります。\r\n\r\n"
     "    Firmware Version {4}\r\n    (Boot Version {5})"},
    {RunText::VersionUnchecked, "Rewriting is finished. Please confirm the firmware version of this printer.",
     "ファームウェアの書き換えに成功しましたが、バージョンのチェックに失敗しました。\r\n"
     "手動でセルフテストを実行しファームウェアバージョンを確かめてください。"},
    {RunText::PowerCycle, "Please turn off this printer.\r\nPlease wait 10 seconds and turn on this printer.",
     "プリンタの電源を一度切ってください。\r\n10秒待ってから電源を入れてください。"},
    {RunText::NoAnswerAfterRestart,
     "the printer did not answer after its restart, so the versions written could not be checked.",
     "再起動後にプリンタが応答しなかったため、書き込んだバージョンを確認できませんでした。"},
    {RunText::OtherPrinterAfterRestart,
     "Another printer ({1}) answered after the restart, not the printer written ({2}), so the versions written "
     "could not be checked.",
     "再起動後、別のプリンタが応答しました。\r\n"
     "　応答したプリンタ：{1}\r\n　書き込んだプリンタ：{2}\r\n"
     "そのため、書き込んだバージョンを確認できませんでした。"},
    {RunText::PrinterIdOnly, "printer ID {1}", "ID {1}"},
    {RunText::PrinterIdAndSerial, "printer ID {1}, serial number {2}", "ID {1}、シリアル番号 {2}"},
};

} // namespace

// A linear scan that takes the first row with the enumerator. An enumerator without a row gives
// the default text. Marks are returned as they stand; the overload that takes values passes this
// result on to FillText.
std::string GetRunText(RunText which, std::int32_t language)
{
    for (const RunEntry& e : kRunTable)
        if (e.which == which)
            return language == kLangJapanese ? e.japanese : e.english;
    return DefaultMessageText(language);
}

// One pass from left to right that builds a new string. Only a single digit from 1 to 9 between
// braces is a mark, so "{0}" and "{10}" are copied as ordinary text. A value that itself contains
// "{2}", such as an odd file name, comes out unchanged, because only the template is scanned.
std::string FillText(const std::string& text, const std::vector<std::string>& values)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The length test comes before the reads of the next two characters, so a text ending in
        // "{1" is copied without reading past its end. A mark that closes the text still counts:
        // for "{1}" alone, 0 + 2 is below 3.
        const bool mark =
            text[i] == '{' && i + 2 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9' && text[i + 2] == '}';
        // The digit counts from 1 and the vector from 0, so "{1}" takes values[0]. The 0 given
        // when there is no mark is not used, as the next test checks for a mark first.
        const std::size_t n = mark ? static_cast<std::size_t>(text[i + 1] - '1') : 0;
        // A mark without a value stays visible: "ID {1}, {2}" with the single value "5" gives "ID
        // 5, {2}". Surplus values are ignored.
        if (mark && n < values.size()) {
            out += values[n];
            // Together with the loop's own step this passes the three characters of the mark.
            i += 2;
        } else {
            // Copying byte by byte keeps Japanese text whole, since no byte of a multi-byte UTF-8
            // character equals a brace or a digit.
            out += text[i];
        }
    }
    return out;
}

std::string BoxCaption(BoxKind kind, std::int32_t language)
{
    const bool ja = language == kLangJapanese;
    switch (kind) {
    case BoxKind::Caution: return ja ? "警告" : "Caution";
    case BoxKind::Error: return ja ? "エラー" : "Error";
    case BoxKind::Information: return ja ? "情報" : "Information";
    case BoxKind::Question: return ja ? "確認" : "Question";
    }
    // A kind outside the enumeration is captioned as an error.
    return ja ? "エラー" : "Error";
}

// The order of the tests is the rule. An unattended run suppresses even questions, and only then
// do questions win over the user level. With AutoWrite 0 and user level 2, a question is shown but
// an error is not; with AutoWrite 2, neither is.
bool BoxIsShown(BoxKind kind, const BoxSettings& s)
{
    if (s.AutoWrite != 0)
        return false; // unattended: nothing may wait for a person
    // A hidden question would be answered with kAnswerOk, which IsYesAnswer takes as consent, so a
    // person who is present gets asked at user level 2 as well.
    if (kind == BoxKind::Question)
        return true;
    // Level 2 hides cautions and errors along with plain information, so a caller can't rely on a
    // person having seen them.
    return s.UserLevel != 2;
}

namespace {

// The shared path of the Show functions. The concern and the name in `about` go to the sink only;
// a box shows just the text, so a name that a person should see must already be part of it.
int ShowAbout(const std::string& text, BoxKind kind, const BoxSettings& s, MessageConcern concern,
              const std::string& about)
{
    if (!BoxIsShown(kind, s)) {
        // A message hidden by the user level alone is dropped without a report; the sink hears
        // only from unattended runs.
        if (s.AutoWrite != 0)
            ReportUnshown(UnshownMessage{BoxCaption(kind, s.Language), text, kind, concern, about});
        // For a question in an unattended run this counts as yes to a caller using IsYesAnswer, so
        // the run goes on while the question's text has gone to the sink.
        return kAnswerOk;
    }
    const BoxAnswer a = CurrentHost().ShowBox(text, BoxCaption(kind, s.Language), kind);
    // The host's answer matters for questions only, so a notice gives 1 however its box was
    // closed.
    if (kind != BoxKind::Question)
        return kAnswerOk;
    // Only an explicit Yes counts; whatever else the host answers to a question becomes No.
    return a == BoxAnswer::Yes ? kAnswerYes : kAnswerNo;
}

} // namespace

// A free text has no id to derive a concern from, so a report carries None and an empty name, and
// the sink is left to its own idea of what the message is about.
int ShowMessageBox(const std::string& text, BoxKind kind, const BoxSettings& s)
{
    return ShowAbout(text, kind, s, MessageConcern::None, {});
}

// The concern follows from the id, so a new port or file id also needs a place in ConcernOf, or
// its report carries None.
int ShowMessageId(std::int32_t id, BoxKind kind, const BoxSettings& s, const std::string& about)
{
    return ShowAbout(GetMessageText(id, s.Language), kind, s, ConcernOf(id), about);
}

// Puts the name where each reader looks for it. For id 13 and "main.mot" the English box ends in a
// third line, "main.mot"; an unattended run reports the two-line text unchanged, with "main.mot"
// in the `about` field.
int ShowMessageIdNaming(std::int32_t id, BoxKind kind, const BoxSettings& s, const std::string& about)
{
    // Asked ahead of the same test in ShowAbout, because the text has to be composed before the
    // call. Both calls see the same settings, so the longer text reaches a box and not the sink.
    if (BoxIsShown(kind, s))
        return ShowMessageBox(GetMessageText(id, s.Language) + "\n" + about, kind, s);
    // No box will open on this path: the message is either reported to the sink or, at user level
    // 2 in an attended run, dropped. The answer is 1 in both cases.
    return ShowMessageId(id, kind, s, about);
}

// Does nothing at all in an attended run, whatever the user level, and gives no answer, so it does
// not suit questions. The kind sets only the caption and the kind field of the report.
void ReportUnattended(std::int32_t id, BoxKind kind, const BoxSettings& s, const std::string& about)
{
    if (s.AutoWrite != 0)
        ReportUnshown(
            UnshownMessage{BoxCaption(kind, s.Language), GetMessageText(id, s.Language), kind, ConcernOf(id), about});
}

// Takes no language because the caption is the same in each.
std::string PlainBoxCaption()
{
    return "Romburn";
}

// The compact form, without units or spaces: 9600 and 115200 give "BaudRate:9600->115200".
std::string SpeedLabelText(int beforeBps, int afterBps)
{
    return "BaudRate:" + std::to_string(beforeBps) + "->" + std::to_string(afterBps);
}

// The longer form with units: 9600 and 115200 give "BaudRate:9600bps -> 115200bps". The two speeds
// are printed as passed in, even when they are equal.
std::string SpeedStatusText(int beforeBps, int afterBps)
{
    return "BaudRate:" + std::to_string(beforeBps) + "bps -> " + std::to_string(afterBps) + "bps";
}

} // namespace qv
