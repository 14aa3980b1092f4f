// The file property box under the offscreen platform.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>

#include "flashtool/ui/file_info_form.h"

namespace qv {
namespace {

// The check bytes hold two entries of three bytes each: item 0 with value 18h and item 30 with
// value 01h. The title stays unset, and the two dates are the same moment in different orders, so
// a test can tell which one was used.
TFirmFile SampleEntry()
{
    TFirmFile e;
    e.FileName = "BOOT.MOT";
    e.FilePath = "/fw/BOOT.MOT";
    e.FileType = 'B';
    e.HasInfo06 = 1;
    e.FileSize = 65536;
    e.FileDateYMD = "2006/01/09 08:05";
    e.FileDateMDY = "01/09/2006 08:05";
    e.CheckCount = 2;
    e.CheckEntries = {0, 0, 0x18, 30, 0, 0x01};
    return e;
}

TEST(FileInfoForm, ShowsTheEntryWithItsBadgeAndItemsInTheLanguage)
{
    // The box works on this state object and sees later changes to it, so the state is declared
    // first and outlives the box.
    MainState state;
    state.Language = kLangEnglish;
    FileInfoForm box(state);
    box.SetFileInfo(SampleEntry());
    box.show();
    EXPECT_EQ(box.windowTitle(), "About BOOT.MOT");
    EXPECT_EQ(box.findChild<QLabel*>("FileName")->text(), "BOOT.MOT");
    // isVisible is true only when the parents are shown as well, so these checks have to follow
    // show().
    EXPECT_TRUE(box.Badge(FileBadge::B)->isVisible());
    for (FileBadge other : {FileBadge::R, FileBadge::M, FileBadge::F})
        EXPECT_FALSE(box.Badge(other)->isVisible());
    EXPECT_TRUE(box.findChild<QLabel*>("FileImage")->isVisible());
    ASSERT_EQ(box.ListBox()->count(), kFileInfoItems);
    EXPECT_EQ(box.ListBox()->item(0)->text(), "File Title");
    EXPECT_EQ(box.ListBox()->item(9)->text(), "Printer Check");
    EXPECT_EQ(box.ListBox()->currentRow(), 0);

    box.ListBox()->setCurrentRow(9);
    // Value 01h has only bit 0 set, so switch 1-1 is ON and 1-2 to 1-7 are OFF. The text has plain
    // \n because the edit control turns \r\n into its own line breaks.
    EXPECT_EQ(box.Memo()->toPlainText(),
              "Count=2\nMain PtrID == 18h\nDipSwitch == 01h  1-1 ON\n  1-2 OFF\n  1-3 OFF\n"
              "  1-4 OFF\n  1-5 OFF\n  1-6 OFF\n  1-7 OFF\n\n");
    EXPECT_TRUE(box.Memo()->isReadOnly());
    box.ListBox()->setCurrentRow(7);
    EXPECT_EQ(box.Memo()->toPlainText(), "01/09/2006 08:05");
    // Hiding the box makes the next show() a real one, which is when the item names are renewed.
    box.hide();

    // The language as the box is filled decides the date; as it is shown, the item names.
    state.Language = kLangJapanese;
    TFirmFile f = SampleEntry();
    f.FileType = 'F';
    // For kind F the badge appears when HasInfo06 is 0; for kind B above it was 1.
    f.HasInfo06 = 0;
    box.SetFileInfo(f);
    box.show();
    EXPECT_EQ(box.windowTitle(), "BOOT.MOTのプロパティ");
    EXPECT_TRUE(box.Badge(FileBadge::F)->isVisible());
    EXPECT_FALSE(box.Badge(FileBadge::B)->isVisible());
    EXPECT_EQ(box.ListBox()->item(0)->text(), "タイトル");
    EXPECT_EQ(box.ListBox()->item(9)->text(), "プリンタチェック");
    // Row 0 is selected again, although row 7 was current when the box was hidden.
    EXPECT_EQ(box.Memo()->toPlainText(), "") << "item 0 shown, an empty title";
    box.ListBox()->setCurrentRow(1);
    EXPECT_EQ(box.Memo()->toPlainText(), "Main program");
    box.ListBox()->setCurrentRow(7);
    EXPECT_EQ(box.Memo()->toPlainText(), "2006/01/09 08:05");
}

} // namespace
} // namespace qv
