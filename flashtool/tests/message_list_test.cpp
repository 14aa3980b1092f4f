// The message list's rows and its in-place edit over the message slots.
#include <gtest/gtest.h>

#include "flashtool/core/message_list.h"

namespace qv {
namespace {

// Sets the name alone, which is what the list shows as a file row's caption.
TFirmFile File(const char* name)
{
    TFirmFile f;
    f.FileName = name;
    return f;
}

// For n files there are 2n + 1 rows: slot 0, then each file followed by the slot after it.
// MessageRows also changes the state, because it creates the slots these rows need.
TEST(MessageList, RowsInterleaveSlotsAndFilesCreatingMissingSlots)
{
    MainState state;
    std::vector<MessageRow> rows = MessageRows(state);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].message);
    ASSERT_TRUE(state.MesDialogs[0]);
    EXPECT_EQ(state.MesDialogs[0]->DialogFlag, 0);
    EXPECT_FALSE(state.MesDialogs[1]) << "no slot beyond the files is made";

    state.FirmFiles = {File("BOOT.MOT"), File("MAIN.MOT")};
    // Slots 0 and 2 are filled and slot 1 is left missing, so one call shows both creating a slot
    // and keeping existing ones.
    state.MesDialogs[0] = TMesDialog{1, "before"};
    state.MesDialogs[2] = TMesDialog{0, "after main"};
    rows = MessageRows(state);
    struct Expect {
        bool message;
        // Counts within its own kind: row 3 is file 1 and row 4 is slot 2.
        int index;
        const char* caption;
    };
    const Expect expected[] = {
        {true, 0, "before"}, {false, 0, "BOOT.MOT"}, {true, 1, ""}, {false, 1, "MAIN.MOT"}, {true, 2, "after main"},
    };
    ASSERT_EQ(rows.size(), 5u);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(rows[r].message, expected[r].message) << r;
        EXPECT_EQ(rows[r].index, expected[r].index) << r;
        EXPECT_EQ(rows[r].caption, expected[r].caption) << r;
    }
    EXPECT_EQ(state.MesDialogs[1]->DialogFlag, 1) << "a new after-file slot is ticked";
    EXPECT_EQ(state.MesDialogs[2]->DialogFlag, 0) << "an existing slot is kept";
    EXPECT_FALSE(state.MesDialogs[3]);

    // Never more than the list's 32 files.
    state.FirmFiles.assign(40, File("X.MOT"));
    // 40 files are cut to 32, giving 2 * 32 + 1 = 65 rows instead of 81.
    EXPECT_EQ(MessageRows(state).size(), 65u);
}

// Two files give five rows: 0, 2 and 4 are slots 0, 1 and 2, while 1 and 3 are the files. Slots 1
// and 2 are created by Build, so they start ticked and with no text.
class MessageListEditing : public ::testing::Test {
protected:
    MessageListEditing()
    {
        state.FirmFiles = {File("BOOT.MOT"), File("MAIN.MOT")};
        state.MesDialogs[0] = TMesDialog{0, "Switch the printer on."};
        edit.Build();
    }
    MainState state;
    // Works on the state above, which must therefore be declared first.
    MessageListEdit edit{state};
};

// MouseDown takes a row and an x position, and returns whether the editor opened. Here x = 25 hits
// the tick, 100 in the later tests hits the text, and 10 and 35 hit neither.
TEST_F(MessageListEditing, FlagTicksAndOpensThenUnticksWithoutOpening)
{
    EXPECT_TRUE(edit.MouseDown(0, 25)) << "ticking opens the editor";
    EXPECT_EQ(state.MesDialogs[0]->DialogFlag, 1);
    EXPECT_EQ(edit.EditText(), "Switch the printer on.");
    EXPECT_FALSE(edit.MouseDown(0, 25)) << "unticking leaves it closed";
    EXPECT_EQ(state.MesDialogs[0]->DialogFlag, 0);
    EXPECT_FALSE(edit.EditorOpen());
    // Outside both regions: nothing but the selection.
    EXPECT_FALSE(edit.MouseDown(2, 10));
    EXPECT_EQ(state.MesDialogs[1]->DialogFlag, 1);
    EXPECT_FALSE(edit.MouseDown(2, 35));
    // A click on no row clears the selection, hence the -1 below.
    EXPECT_FALSE(edit.MouseDown(-1, 50));
    EXPECT_EQ(edit.EditItem(), -1);
}

// Typed text stays in the editor until something closes it. A click on another row or a scroll
// stores it; Build throws it away.
TEST_F(MessageListEditing, TypedTextReachesTheSlotWhenTheEditorCloses)
{
    ASSERT_TRUE(edit.MouseDown(2, 100));
    edit.SetEditText("Wait for the beep.");
    EXPECT_EQ(state.MesDialogs[1]->MessageText, "") << "not before the editor closes";
    EXPECT_FALSE(edit.MouseDown(1, 100)); // a file row
    EXPECT_EQ(state.MesDialogs[1]->MessageText, "Wait for the beep.");
    EXPECT_EQ(edit.Rows()[2].caption, "Wait for the beep.");
    EXPECT_EQ(edit.EditText(), "") << "a file row empties the editor";

    ASSERT_TRUE(edit.MouseDown(4, 100));
    edit.SetEditText("Done.");
    edit.VScroll();
    EXPECT_FALSE(edit.EditorOpen());
    EXPECT_EQ(state.MesDialogs[2]->MessageText, "Done.");
    // The row stays selected although its editor is closed, so a later scroll must not store the
    // text again.
    EXPECT_EQ(edit.EditItem(), 4) << "the scroll keeps the edited row";

    // A rebuild drops an open edit.
    ASSERT_TRUE(edit.MouseDown(0, 100));
    edit.SetEditText("lost");
    edit.Build();
    EXPECT_EQ(state.MesDialogs[0]->MessageText, "Switch the printer on.");
    EXPECT_FALSE(edit.EditorOpen());
}

// Row 4 becomes the selected row without an editor of its own, while the last typed text belonged
// to row 2. A scroll that stored by selected row alone would copy that text into slot 2.
TEST_F(MessageListEditing, ScrollAfterAnUntickKeepsTheOtherRowsText)
{
    ASSERT_TRUE(edit.MouseDown(2, 100));
    edit.SetEditText("for slot 1");
    // Unticking slot 2 closes the editor (slot 1 keeps its text) and opens none.
    EXPECT_FALSE(edit.MouseDown(4, 25));
    edit.VScroll();
    EXPECT_EQ(state.MesDialogs[1]->MessageText, "for slot 1");
    EXPECT_EQ(state.MesDialogs[2]->MessageText, "") << "the editor's old text must not land in another slot";
}

TEST_F(MessageListEditing, CompatibilityModeUsesTheCheckBoxAndRebuildsOnAFileRow)
{
    edit.compatibility = true;
    // The first three numbers bound what is clicked here: x = 10 lies in the box from 4 to 17, 18
    // falls in the gap, and 20 is where the text begins.
    edit.regions = {4, 17, 20, 304, 20, 267};
    EXPECT_FALSE(edit.MouseDown(2, 10)); // slot 1 came ticked: the box unticks it
    EXPECT_EQ(state.MesDialogs[1]->DialogFlag, 0);
    EXPECT_TRUE(edit.MouseDown(2, 10));
    EXPECT_EQ(state.MesDialogs[1]->DialogFlag, 1);
    EXPECT_FALSE(edit.MouseDown(0, 18)) << "between the box and the text";
    EXPECT_TRUE(edit.MouseDown(0, 20));
    edit.SetEditText("typed");
    // The file row first stores the open edit in slot 0 and then rebuilds, so the typed text
    // survives and the selection is dropped.
    EXPECT_FALSE(edit.MouseDown(3, 50));
    EXPECT_EQ(edit.Rows()[0].caption, "typed") << "rebuilt from the slots after a file row";
    EXPECT_EQ(edit.EditItem(), -1);
}

} // namespace
} // namespace qv
