/*
 * Pins the message texts by id and language, and the rules by which a box is shown, captioned and
 * answered. A text lookup goes from id and language to a table row, or to the language's default
 * text when the id has no row; ShowMessageId takes its box text from that same lookup. Whether a
 * box appears depends on its kind, AutoWrite and UserLevel, and a box that is held back still
 * gives an answer. The box tests put a FakeHost in place through ScopedHost, which records the
 * boxes and supplies the scripted answers.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/writer/commands.h"
#include "flashtool/core/message_table.h"
#include "platform/fake_host.h"
#include "platform/text_codec.h"

namespace qv {
namespace {

TEST(MessageTable, EveryIdHasBothTexts)
{
    // The whole list is compared, so the order counts as well: ids come back ascending and without
    // repeats. Adding or dropping a message means changing the list below too.
    const auto ids = MessageIds();
    const std::vector<std::int32_t> expected = {
        10,  11,  12,  13,  14,  15,    16,    17,    18,    19,    20,    21,    22,    23,    24,   25,  26,
        27,  28,  30,  31,  32,  40,    41,    50,    51,    52,    53,    54,    55,    56,    57,   58,  60,
        61,  70,  80,  90,  100, 101,   400,   403,   404,   407,   408,   409,   410,   411,   412,  413, 414,
        416, 417, 600, 601, 602, 10300, 10301, 10302, 10303, 10304, 10305, 10306, 10307, 10308, 10309};
    EXPECT_EQ(ids, expected);
    for (auto id : ids) {
        // An id without a row would yield the default text, so differing from the default is what
        // shows that the row has a text of its own in this language.
        const std::string en = GetMessageText(id, kLangEnglish);
        const std::string ja = GetMessageText(id, kLangJapanese);
        EXPECT_NE(en, DefaultMessageText(kLangEnglish)) << id;
        EXPECT_NE(ja, DefaultMessageText(kLangJapanese)) << id;
        EXPECT_NE(en, ja) << id;
        EXPECT_TRUE(IsValidUtf8(ja)) << id;
        // A Japanese text carries Japanese characters (multi-byte UTF-8).
        EXPECT_TRUE(std::any_of(ja.begin(), ja.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xE3; }))
            << id;
    }
}

TEST(MessageTable, TextsAsGiven)
{
    // Texts are compared to the letter, with spelling, blanks, tabs and line feeds, so any edit to
    // a table row shows up here.
    EXPECT_EQ(GetMessageText(58, kLangEnglish), "Can't open this file.\nPlease check the file path.");
    EXPECT_EQ(GetMessageText(23, kLangEnglish), "Communication Error.Finish status was not receiced from the printer.");
    EXPECT_EQ(GetMessageText(28, kLangEnglish),
              "Communication Error.\nUnusual status was received from the printer.\n\tReceiv buffer full error.");
    EXPECT_EQ(GetMessageText(10309, kLangEnglish),
              "Information record(03) check error\n [d=40-49] High Speed Protocol info is different.\nPlease check the "
              "file or the printer.");
    EXPECT_EQ(GetMessageText(60, kLangEnglish).back(), '\n');
    // True only if a blank stands directly before the first line feed. Without such a blank the
    // left side is npos and the comparison fails.
    EXPECT_EQ(GetMessageText(11, kLangEnglish).find(" \n"), GetMessageText(11, kLangEnglish).find('\n') - 1);
    EXPECT_NE(GetMessageText(50, kLangEnglish).find("incorrect. \n"), std::string::npos);
    EXPECT_EQ(
        GetMessageText(61, kLangJapanese),
        "現在ファイルの書き込み中です。\nプリンタが壊れる恐れがあります。\n本当に書き込みを中断してよろしいでしょうか？");
    EXPECT_EQ(GetMessageText(21, kLangJapanese), "書き込み中にエラーが発生しました。(タイムアウト)");
    // rfind with position 0 tests a prefix: each of these texts opens with the same sentence and
    // bracket, and the reason follows inside it.
    for (auto id : {24, 27, 28, 400, 403, 404, 407, 408, 409, 410, 411, 412, 413, 414, 416, 417})
        EXPECT_EQ(GetMessageText(id, kLangJapanese).rfind("書き込み中にエラーが発生しました。(", 0), 0u) << id;
}

TEST(MessageTable, WriteModeExitTextNamesTheBootLoadersGuard)
{
    // The middle part comes from the constant and not from a literal, so changing the constant
    // without the table row, or the reverse, fails here.
    EXPECT_EQ(GetMessageText(24, kLangJapanese),
              std::string("書き込み中にエラーが発生しました。(") + kWriteModeExitGuard
                  + "リセットからの復帰ができませんでした)");
}

TEST(MessageTable, SharedTextsDefaultsAndLanguages)
{
    for (auto lang : {kLangEnglish, kLangJapanese}) {
        EXPECT_EQ(GetMessageText(14, lang), GetMessageText(13, lang));
        EXPECT_EQ(GetMessageText(16, lang), GetMessageText(13, lang));
    }
    // 41 shares 11's text; the English rows differ only by the blank before the first line feed.
    EXPECT_EQ(GetMessageText(41, kLangJapanese), GetMessageText(11, kLangJapanese));
    std::string en11 = GetMessageText(11, kLangEnglish);
    // Takes out the one blank, turning " \n" into "\n". If text 11 had no such blank, find would
    // give npos and erase would throw.
    en11.erase(en11.find(" \n"), 1);
    EXPECT_EQ(GetMessageText(41, kLangEnglish), en11);
    // 29 lies between listed ids but has no row, so it gets the default text, just as 99 and the
    // negative id do.
    EXPECT_EQ(GetMessageText(29, kLangEnglish), "Application Error.");
    EXPECT_EQ(GetMessageText(29, kLangJapanese), "アプリケーションエラー");
    EXPECT_EQ(GetMessageText(99, 0), "Application Error.");
    EXPECT_EQ(GetMessageText(-3, kLangJapanese), "アプリケーションエラー");
    EXPECT_FALSE(HasMessageText(29));
    // Languages 0 and 5 both read as English here; the fallback applies to table rows and to the
    // default text alike.
    EXPECT_EQ(GetMessageText(100, 0), GetMessageText(100, kLangEnglish));
    EXPECT_EQ(GetMessageText(100, 5), GetMessageText(100, kLangEnglish));
}

// The box rules over AutoWrite x UserLevel x kind, with the caption of each shown box.
TEST(MessageBox, RulesTable)
{
    const BoxKind kinds[] = {BoxKind::Caution, BoxKind::Error, BoxKind::Information, BoxKind::Question};
    for (int autoWrite : {0, 1, 2})
        for (int userLevel : {0, 1, 2})
            for (BoxKind kind : kinds) {
                SCOPED_TRACE(testing::Message() << "AutoWrite " << autoWrite << " UserLevel " << userLevel << " kind "
                                                << static_cast<int>(kind));
                // Any AutoWrite but 0 silences every kind; UserLevel 2 silences all but questions.
                // Of the 36 combinations 9 are shown: four kinds at level 0, four at level 1 and
                // the question at level 2.
                const bool shown = autoWrite == 0 && (kind == BoxKind::Question || userLevel != 2);
                EXPECT_EQ(BoxIsShown(kind, {autoWrite, kLangEnglish, userLevel}), shown);
                // Run with both scripted answers, to show that only a question on screen listens
                // to them.
                for (BoxAnswer scripted : {BoxAnswer::Yes, BoxAnswer::No}) {
                    FakeHost host;
                    // Host and scope are new in each round, so the box count below starts from
                    // zero.
                    ScopedHost scope(host);
                    host.defaultAnswer = scripted;
                    const int answer = ShowMessageBox("text", kind, {autoWrite, kLangEnglish, userLevel});
                    ASSERT_EQ(host.boxes.size(), shown ? 1u : 0u);
                    // A box that is not shown answers OK, and IsYesAnswer takes OK as a yes. A
                    // silenced question therefore lets an unattended run go on.
                    int expected = kAnswerOk;
                    if (shown && kind == BoxKind::Question)
                        expected = scripted == BoxAnswer::Yes ? kAnswerYes : kAnswerNo;
                    EXPECT_EQ(answer, expected);
                    if (shown) {
                        EXPECT_EQ(host.boxes[0].kind, kind);
                        EXPECT_FALSE(host.boxes[0].plain);
                    }
                }
            }
}

TEST(MessageBox, CaptionsAndAnswers)
{
    const char* en[] = {"Caution", "Error", "Information", "Question"};
    const char* ja[] = {"警告", "エラー", "情報", "確認"};
    for (int k = 0; k < 4; ++k) {
        // The cast ties the enum's order to the two caption arrays: 0 Caution, 1 Error, 2
        // Information, 3 Question. Reordering the enum breaks this test.
        const auto kind = static_cast<BoxKind>(k);
        EXPECT_EQ(BoxCaption(kind, kLangEnglish), en[k]);
        EXPECT_EQ(BoxCaption(kind, 0), en[k]);
        EXPECT_EQ(BoxCaption(kind, kLangJapanese), ja[k]);
    }
    FakeHost host;
    ScopedHost scope(host);
    // The one language value picks both the text and the caption, so the two cannot come out in
    // different languages.
    ShowMessageId(12, BoxKind::Error, {0, kLangJapanese, 0});
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].caption, "エラー");
    EXPECT_EQ(host.boxes[0].text, GetMessageText(12, kLangJapanese));
    EXPECT_TRUE(IsYesAnswer(kAnswerYes));
    EXPECT_TRUE(IsYesAnswer(kAnswerOk));
    EXPECT_FALSE(IsYesAnswer(kAnswerNo));
}

TEST(MessageTable, NegotiatedSpeedTexts)
{
    // The label and the status line word the same pair of speeds differently: only the status line
    // has units and blanks around the arrow.
    EXPECT_EQ(SpeedLabelText(19200, 115200), "BaudRate:19200->115200");
    EXPECT_EQ(SpeedStatusText(19200, 115200), "BaudRate:19200bps -> 115200bps");
    EXPECT_EQ(PlainBoxCaption(), "Romburn");
}

} // namespace
} // namespace qv
