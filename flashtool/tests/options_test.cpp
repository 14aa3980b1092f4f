// The options dialog's values and the buttons they select, and the text table's
// own rules.
#include <gtest/gtest.h>

#include <set>

#include "flashtool/core/interface_texts.h"
#include "flashtool/core/message_table.h"
#include "flashtool/core/options.h"

namespace qv {
namespace {

// Values the dialog does not offer come back as the ones it does.
TEST(Options, ValuesOutsideTheDialogComeBackAsTheButtonsTheySelect)
{
    struct Case {
        Options in;
        Options out;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 1, 0}},   // follow-the-system language, unknown reset mode
        {{1, 1, 1, 1, 2, 1}, {1, 1, 1, 1, 2, 1}},   // every value the dialog offers survives
        {{2, 2, 2, 2, 1, 0}, {2, 2, 1, 2, 1, 0}},   // level 2 is "write sheet only"
        {{7, -1, -3, 9, 5, 4}, {2, 0, 1, 0, 1, 0}}, // nonsense selects each group's first button
    };
    for (const Case& c : cases) {
        const Options got = OptionsFrom(SelectionFor(c.in));
        EXPECT_EQ(got.Language, c.out.Language);
        EXPECT_EQ(got.WindowState, c.out.WindowState);
        EXPECT_EQ(got.UserLevel, c.out.UserLevel);
        EXPECT_EQ(got.AutoWrite, c.out.AutoWrite);
        EXPECT_EQ(got.ResetMode, c.out.ResetMode);
        EXPECT_EQ(got.VersionComp, c.out.VersionComp);
    }
}

TEST(InterfaceTexts, RowsAreUniqueAndTheConditionalHintFollowsTheFileSheet)
{
    std::set<std::string> keys;
    for (const InterfaceText& row : InterfaceTextTable()) {
        const std::string key = std::string(row.frame) + "/" + row.control + "/"
            + std::to_string(static_cast<int>(row.property)) + "/" + std::to_string(row.column);
        EXPECT_TRUE(keys.insert(key).second) << "twice: " << key;
        // Only an untitled column (a picture column) lacks a text in both.
        EXPECT_EQ(std::string(row.japanese).empty(), std::string(row.english).empty()) << key;
    }
    auto hint = [](std::int32_t language, bool fileSheet) {
        return LookUpInterfaceText("DownLoadFrame", "BeforeButton", TextProperty::Hint, language, 0, fileSheet);
    };
    EXPECT_EQ(hint(kLangEnglish, true), "Move to file setup sheet.");
    EXPECT_EQ(hint(kLangEnglish, false), "Move to communication setup sheet.");
    EXPECT_EQ(hint(kLangJapanese, false), "通信設定シートへ移動します。");
    EXPECT_EQ(hint(kLangSystem, true), "Move to file setup sheet."); // 0 reads as English
    EXPECT_EQ(LookUpInterfaceText("MainForm", "NoSuchItem", TextProperty::Caption, kLangEnglish), "");
}

} // namespace
} // namespace qv
