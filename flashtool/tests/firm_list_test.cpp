// The firmware list: entries made as files are listed, their refusals and
// cautions, kind order with the after-file messages, the 32-entry limit,
// deletes, drag moves, archives and definition files.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "engine/image/tests/srec_fixture.h"
#include "engine/image/tests/zip_fixture.h"
#include "flashtool/core/firm_list.h"
#include "flashtool/core/message_sink.h"
#include "flashtool/core/message_table.h"
#include "flashtool/core/settings.h"
#include "flashtool/core/start_up.h"
#include "flashtool/tests/shell_words.h"
#include "platform/device_node.h"
#include "platform/fake_host.h"
#include "platform/scoped_current_folder.h"
#include "platform/temp_dir.h"
#include "sim/bootloader/test_firmware.h"

namespace qv {
namespace {

using testing_support::MakeZip;
using testing_support::SFile;
using testing_support::TempDir;
namespace fs = std::filesystem;

sim::TestFirmware Fw(char kind, const std::string& version, std::uint8_t verId = 3)
{
    sim::TestFirmware fw;
    fw.kind = kind;
    fw.version = version;
    fw.verId = verId;
    fw.size = 0x100;
    fw.title = std::string("TITLE ") + kind;
    return fw;
}

std::vector<std::string> Names(const MainState& s)
{
    std::vector<std::string> names;
    for (const auto& x : s.FirmFiles)
        names.push_back(x.FileName);
    return names;
}

// Slot texts 0 .. n-1; "-" for a slot that does not exist.
std::vector<std::string> Slots(const MainState& s, int n)
{
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        const auto& d = s.MesDialogs[static_cast<std::size_t>(i)];
        out.push_back(d ? std::to_string(d->DialogFlag) + ":" + d->MessageText : "-");
    }
    return out;
}

class FirmListTest : public ::testing::Test {
protected:
    FirmListTest() { s_.Language = kLangEnglish; }

    std::string File(const std::string& name, const sim::TestFirmware& fw) const
    {
        const std::string p = dir_ / name;
        fs::create_directories(fs::path(p).parent_path());
        EXPECT_TRUE(sim::WriteTestFirmware(p, fw));
        return p;
    }
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> t;
        for (const auto& b : host_.boxes)
            t.push_back(b.text);
        return t;
    }
    static std::string Text(int id) { return GetMessageText(id, kLangEnglish); }

    TempDir dir_;
    FakeHost host_;
    ScopedHost scope_{host_};
    MainState s_;
    FirmFileList list_{s_, SettingsEnv{dir_.Path(), {}}};
};

TEST_F(FirmListTest, EntriesDescribeTheFileAndTakeKindOrder)
{
    list_.DropFiles({File("main.mot", Fw('M', "2.00")), File("other.mot", Fw('F', "9.00")),
                     File("plain.mot", Fw('M', "", 255)), // a main program without a known version
                     File("boot.mot", Fw('B', "B2.00")), dir_ / "missing.mot", File("rewrite.mot", Fw('R', "R1.00"))});
    EXPECT_EQ(Names(s_), (std::vector<std::string>{"rewrite.mot", "boot.mot", "main.mot", "plain.mot", "other.mot"}));
    EXPECT_TRUE(host_.boxes.empty());

    const TFirmFile& main = s_.FirmFiles[2];
    EXPECT_EQ(main.FilePath, dir_ / "main.mot");
    EXPECT_EQ(main.Title, "TITLE M");
    EXPECT_EQ(main.PtrName, "QV-T100");
    EXPECT_EQ(main.VerStr, "2.00");
    EXPECT_EQ(main.HeaderID, 0x20);
    EXPECT_EQ(main.Valid, 1);
    EXPECT_EQ(main.TrueMain, 1);
    EXPECT_EQ(s_.FirmFiles[3].TrueMain, 0);
    EXPECT_EQ(s_.FirmFiles[4].TrueMain, 0); // kind 'F' never counts as the main program
}

// The sequences of the file sheet: each new file moves in front of the first
// entry its kind must precede, and the after-file messages of the entries it
// passes move down with them.
TEST_F(FirmListTest, KindOrderMovesTheAfterFileMessagesAlong)
{
    list_.DropFiles({File("main.mot", Fw('M', "2.00")), File("f.mot", Fw('F', "9.00"))});
    ASSERT_EQ(Names(s_), (std::vector<std::string>{"main.mot", "f.mot"}));
    // Made as the files came; each of these files rewrites without the operator, so unticked.
    EXPECT_EQ(Slots(s_, 4), (std::vector<std::string>{"0:", "0:", "0:", "-"}));
    s_.MesDialogs[0]->MessageText = "before";
    *s_.MesDialogs[1] = TMesDialog{1, "after main"};
    *s_.MesDialogs[2] = TMesDialog{0, "after f"};

    list_.DropFiles({File("boot.mot", Fw('B', "B2.00"))});
    EXPECT_EQ(Names(s_), (std::vector<std::string>{"boot.mot", "main.mot", "f.mot"}));
    // Slot 1 now follows the boot program, which rewrites without the operator: cleared.
    EXPECT_EQ(Slots(s_, 5), (std::vector<std::string>{"0:before", "0:", "1:after main", "0:after f", "-"}));

    list_.DropFiles({File("rewrite.mot", Fw('R', "R1.00"))});
    EXPECT_EQ(Names(s_), (std::vector<std::string>{"rewrite.mot", "boot.mot", "main.mot", "f.mot"}));
    EXPECT_EQ(Slots(s_, 6), (std::vector<std::string>{"0:before", "0:", "0:", "1:after main", "0:after f", "-"}));

    list_.DeleteFirmFile(1); // [rewrite, main, f]: every after-file message reset
    EXPECT_EQ(Slots(s_, 6), (std::vector<std::string>{"0:before", "1:", "1:", "1:", "1:", "-"}));
    *s_.MesDialogs[2] = TMesDialog{0, "after main"};
    *s_.MesDialogs[3] = TMesDialog{0, "after f"};
    list_.DropFiles({File("plain.mot", Fw('M', "", 255))});
    EXPECT_EQ(Names(s_), (std::vector<std::string>{"rewrite.mot", "main.mot", "plain.mot", "f.mot"}));
    EXPECT_EQ(Slots(s_, 5), (std::vector<std::string>{"0:before", "1:", "0:after main", "0:", "0:after f"}));

    // Without a kind rule the new file stays last and nothing moves.
    list_.DropFiles({File("f2.mot", Fw('F', "9.10"))});
    EXPECT_EQ(Names(s_).back(), "f2.mot");
    EXPECT_EQ(Slots(s_, 6), (std::vector<std::string>{"0:before", "1:", "0:after main", "0:", "0:after f", "0:"}));
}

TEST(FirmListSlots, ShiftMovesSlotsBehindTheNewPosition)
{
    struct Case {
        int p, count;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {0, 4, {"0:s0", "0:s1", "0:s1", "0:s2", "0:s3", "0:s5"}}, // slot 1 keeps its own text
        {2, 4, {"0:s0", "0:s1", "0:s2", "0:s3", "0:s3", "0:s5"}},
        {3, 4, {"0:s0", "0:s1", "0:s2", "0:s3", "0:s4", "0:s5"}}, // the last place: nothing moves
    };
    for (const Case& c : cases) {
        MainState s;
        for (int i = 0; i < 6; ++i)
            s.MesDialogs[static_cast<std::size_t>(i)] = TMesDialog{0, "s" + std::to_string(i)};
        ShiftAfterFileSlots(s, c.p, c.count);
        EXPECT_EQ(Slots(s, 6), c.after) << "p " << c.p;
    }
    MainState full;
    for (auto& slot : full.MesDialogs)
        slot = TMesDialog{1, "x"};
    ShiftAfterFileSlots(full, 0, kMaxFirmFiles + 1); // never past the last slot
    EXPECT_EQ(full.MesDialogs.back()->MessageText, "x");
}

TEST_F(FirmListTest, DuplicatesAreRefusedWhateverTheirCaseOrFolder)
{
    list_.DropFiles({File("one/A.mot", Fw('M', "2.00"))});
    list_.OpenFiles({File("two/a.MOT", Fw('M', "2.01"))});
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(52)}));
    list_.DropFiles({dir_ / "two/a.MOT"}); // silent from a drop
    EXPECT_EQ(host_.boxes.size(), 1u);
    ASSERT_EQ(s_.FirmFiles.size(), 1u);
    EXPECT_EQ(s_.FirmFiles[0].FilePath, dir_ / "one/A.mot");
}

TEST_F(FirmListTest, TheThirtyThirdFileIsRefusedEvenFromADrop)
{
    std::vector<std::string> names;
    for (int i = 0; i < kMaxFirmFiles + 2; ++i)
        names.push_back(File("f" + std::to_string(i) + ".mot", Fw('F', "1.00")));
    list_.DropFiles(names);
    EXPECT_EQ(s_.FirmFiles.size(), static_cast<std::size_t>(kMaxFirmFiles));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(53), Text(53)}));
    EXPECT_EQ(s_.FirmFiles.back().FileName, "f31.mot");
}

TEST_F(FirmListTest, RefusalsShowTheirCaution)
{
    using testing_support::Pattern;
    struct Case {
        const char* what;
        std::string name;
        std::string content; // empty: no file at all
        int fromDialog;      // caution from the open dialog (0: none)
        int fromDrop;        // caution from a drop
    };
    const Case cases[] = {
        {"not an S-record file", "broken.mot", "not an S-record file\r\n", 54, 0},
        {"S1 records", "s1.mot", SFile::S1().Header().Run(0x100, 64).Term().Text(), 55, 0},
        {"no header record", "bare.mot", SFile::S2().Run(0x100, 64).Term().Text(), 54, 0},
        {"empty title", "untitled.mot", SFile::S2().Header(0x18, "").Run(0x100, 64).Term().Text(), 51, 51},
        {"another extension", "notes.txt", "text", 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir_.Write(c.name, c.content);
        for (const bool dialog : {true, false}) {
            host_.boxes.clear();
            dialog ? list_.OpenFiles({path}) : list_.DropFiles({path});
            const int expected = dialog ? c.fromDialog : c.fromDrop;
            EXPECT_EQ(BoxTexts(), expected ? std::vector<std::string>{Text(expected)} : std::vector<std::string>{})
                << (dialog ? "dialog" : "drop");
            EXPECT_TRUE(s_.FirmFiles.empty());
        }
    }
    host_.boxes.clear();
    list_.OpenFiles({dir_ / "gone.mot"});
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(12)}));

    // A scrambled file counts only in debug mode.
    const std::string mox = dir_ / "scrambled.mox";
    fs::copy_file(File("plain.mot", Fw('M', "2.00")), mox);
    host_.boxes.clear();
    list_.OpenFiles({mox});
    list_.DropFiles({mox});
    EXPECT_TRUE(host_.boxes.empty());
    EXPECT_TRUE(s_.FirmFiles.empty());
}

TEST_F(FirmListTest, AnotherPrinterModelIsCautionedAtEveryAdd)
{
    auto other = Fw('F', "1.00");
    other.headerId = 0x31;
    list_.DropFiles({File("main.mot", Fw('M', "2.00")), File("other.mot", other)});
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(57)}));
    list_.DropFiles({File("more.mot", Fw('F', "1.10"))});
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(57), Text(57)}));
    EXPECT_EQ(s_.FirmFiles.size(), 3u); // kept
}

TEST_F(FirmListTest, DeleteResetsMessagesSwitchesBootCheckOffAndTellsTheTree)
{
    std::vector<std::string> calls;
    FirmListHooks h;
    h.addFileNode = [&](const std::string& p) { calls.push_back("add " + FilePart(p)); };
    h.removeFileNode = [&](const std::string& p) { calls.push_back("remove " + FilePart(p)); };
    h.setFileNodes = [&](const std::vector<std::string>& paths) {
        calls.push_back("set " + std::to_string(paths.size()));
    };
    list_.SetHooks(h);
    list_.DropFiles({File("boot.mot", Fw('B', "B2.00")), File("main.mot", Fw('M', "2.00"))});
    EXPECT_EQ(calls, (std::vector<std::string>{"add boot.mot", "set 1", "add main.mot", "set 2"}));
    s_.MesDialogs[0] = TMesDialog{1, "first"};
    s_.MesDialogs[2] = TMesDialog{0, "last"};
    s_.BootIDCheck.Enabled = 1;

    calls.clear();
    list_.DeleteFirmFile(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"remove boot.mot", "set 1"}));
    EXPECT_EQ(Names(s_), (std::vector<std::string>{"main.mot"}));
    EXPECT_EQ(Slots(s_, 3), (std::vector<std::string>{"1:first", "1:", "1:"}));
    EXPECT_EQ(s_.BootIDCheck.Enabled, 0);
    list_.DeleteFirmFile(5); // no such entry
    list_.Clear();
    EXPECT_TRUE(s_.FirmFiles.empty());
}

TEST_F(FirmListTest, DragMovesRowsAndKeepsMessagesInPlace)
{
    EXPECT_EQ(DragTarget(2, 2, 4), -1); // onto itself
    EXPECT_EQ(DragTarget(0, 4, 4), -1);
    EXPECT_EQ(DragTarget(-1, 1, 4), -1);
    struct Case {
        int drag, target;
        std::vector<std::string> names;
    };
    // Rows 1 to 3 of the file sheet are indexes 0 to 2.
    const Case cases[] = {
        {2, 0, {"c.mot", "a.mot", "b.mot"}}, // row 3 onto row 1: first
        {0, 2, {"b.mot", "c.mot", "a.mot"}}, // row 1 onto row 3: after row 3
        {1, 0, {"b.mot", "a.mot", "c.mot"}},
        {1, 1, {"a.mot", "b.mot", "c.mot"}}, // refused
    };
    for (const Case& c : cases) {
        list_.Clear();
        list_.DropFiles({File("a.mot", Fw('F', "1")), File("b.mot", Fw('F', "2")), File("c.mot", Fw('F', "3"))});
        for (int i = 1; i <= 3; ++i)
            s_.MesDialogs[static_cast<std::size_t>(i)] = TMesDialog{0, "after " + std::to_string(i)};
        EXPECT_EQ(list_.DragMove(c.drag, c.target), c.drag != c.target);
        EXPECT_EQ(Names(s_), c.names) << c.drag << " onto " << c.target;
        EXPECT_EQ(s_.MesDialogs[1]->MessageText, "after 1");
    }
    // The rows' order, whatever the captions' letter case, becomes the list's.
    list_.SyncFileArray({"C.MOT", "a.mot", "B.mot"});
    EXPECT_EQ(Names(s_), (std::vector<std::string>{"c.mot", "a.mot", "b.mot"}));
}

TEST_F(FirmListTest, ArchivesAreUnpackedIntoAPrivateFolderAndListed)
{
    const std::string main = sim::MakeTestFirmware(Fw('M', "2.00"));
    const std::string boot = sim::MakeTestFirmware(Fw('B', "B2.00"));
    list_.DropFiles({File("old.mot", Fw('F', "1.00"))});
    const std::string zip = dir_.Write(
        "fw.zip",
        MakeZip({{"readme/", "", S_IFDIR | 0755}, {"main.mot", main}, {"sub/boot.mot", boot}, {"debug.mox", main}}));
    list_.DropFiles({zip});
    EXPECT_EQ(Names(s_), (std::vector<std::string>{"boot.mot", "main.mot"})); // the list was emptied first
    const std::string folder = list_.Folder().Made();
    ASSERT_FALSE(folder.empty());
    ASSERT_EQ(list_.Archives().size(), 1u);
    const std::string unpacked = list_.Archives()[0].folder; // the archive's own folder inside it
    EXPECT_EQ(fs::path(unpacked).parent_path(), folder);
    EXPECT_EQ(s_.FirmFiles[0].FilePath, unpacked + "/sub/boot.mot");
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(unpacked).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(host_.boxes.empty());

    // A self-extracting archive: a program stub in front of the ZIP data.
    const std::string exe = dir_.Write("fw.exe", MakeZip({{"main.mot", main}}, "MZ" + std::string(2000, '\x90')));
    list_.OpenFiles({exe});
    EXPECT_EQ(Names(s_), (std::vector<std::string>{"main.mot"}));

    // Not an archive: silent, and the list stays empty.
    list_.DropFiles({dir_.Write("bad.zip", "not a zip")});
    EXPECT_TRUE(s_.FirmFiles.empty());
    EXPECT_TRUE(host_.boxes.empty());

    // Removal takes the folder and what is in it; a link inside is not followed.
    fs::create_symlink(dir_.Path(), folder + "/link");
    EXPECT_TRUE(list_.Folder().Remove());
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(zip));
}

// A member whose name is already listed is dropped, but never without a word:
// attended, the duplicate caution names it; unattended, the start ends on it.
TEST_F(FirmListTest, AMemberOfANameAlreadyListedIsNamedAndCounted)
{
    const std::string zip = dir_.Write("two.zip",
                                       MakeZip({{"a/FW.MOT", sim::MakeTestFirmware(Fw('M', "2.00"))},
                                                {"b/fw.mot", sim::MakeTestFirmware(Fw('M', "2.10"))}}));
    list_.DropFiles({zip});
    EXPECT_EQ(Names(s_), (std::vector<std::string>{"FW.MOT"}));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(52) + "\n" + zip + ": b/fw.mot"}));
    EXPECT_TRUE(s_.Refused.empty()); // attended: the caution was the word

    host_.boxes.clear();
    s_.AutoWrite = 1;
    std::vector<UnshownMessage> said;
    ScopedMessageSink sink([&said](const UnshownMessage& m) { said.push_back(m); });
    list_.DropFiles({zip});
    EXPECT_TRUE(host_.boxes.empty());
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].text, Text(52));
    EXPECT_EQ(said[0].about, zip + ": b/fw.mot");
    const ListRefusal* lost = LostFile(s_);
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->id, 52);
    EXPECT_EQ(lost->path, zip + ": b/fw.mot");
}

// A settings file's name is looked for in three places: a refusal at one
// place is no loss when another place gave the list a file of that name.
TEST_F(FirmListTest, ARefusedFileCountsOnlyWhenNoFileOfItsNameWasListed)
{
    s_.AutoWrite = 1;
    dir_.Write("elsewhere/main.mot", "not an S-record file\r\n");
    dir_.Write("elsewhere/other.mot", "");
    File("main.mot", Fw('M', "2.00")); // beside the program
    list_.DropFiles({dir_ / "elsewhere/main.mot", dir_ / "elsewhere/other.mot"});
    list_.DropFiles({dir_ / "main.mot"});
    ASSERT_EQ(s_.Refused.size(), 2u);
    EXPECT_EQ(s_.Refused[0].path, dir_ / "elsewhere/main.mot");
    const ListRefusal* lost = LostFile(s_);
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->id, 54);
    EXPECT_EQ(lost->path, dir_ / "elsewhere/other.mot");

    list_.Clear(); // a new list: what the old one lost no longer counts
    EXPECT_EQ(LostFile(s_), nullptr);
}

TEST_F(FirmListTest, AnArchiveReachingOutsideIsRefusedWithAMessage)
{
    TempDir outside;
    const std::string main = sim::MakeTestFirmware(Fw('M', "2.00"));
    for (const std::string& evil :
         {std::string("../evil.mot"), outside / "evil.mot", std::string("a/../../evil.mot")}) {
        SCOPED_TRACE(evil);
        host_.boxes.clear();
        const std::string zip = dir_.Write("evil.zip", MakeZip({{"good.mot", main}, {evil, main}}));
        list_.DropFiles({zip});
        EXPECT_TRUE(s_.FirmFiles.empty());
        ASSERT_EQ(host_.boxes.size(), 1u);
        // The box names the member, so the person can tell the archive's maker which one.
        EXPECT_EQ(host_.boxes[0].text, GetOwnText(OwnText::ArchiveUnsafe, kLangEnglish) + "\n" + zip + "\n" + evil);
        EXPECT_TRUE(fs::is_empty(list_.Folder().Made())); // not even the good member was written
        EXPECT_FALSE(fs::exists(dir_ / "evil.mot"));
        EXPECT_TRUE(fs::is_empty(outside.Path()));
    }
}

TEST_F(FirmListTest, ADefinitionFileInsideAnArchiveDecidesTheList)
{
    const std::string main = sim::MakeTestFirmware(Fw('M', "2.00"));
    const std::string boot = sim::MakeTestFirmware(Fw('B', "B2.00"));
    const std::string def = "[File]\r\nSheet=2\r\nFile0=boot.mot\r\nFile1=main.mot\r\n";
    int loaded = 0;
    FirmListHooks h;
    h.definitionLoaded = [&](const LoadOutcome&) { ++loaded; };
    list_.SetHooks(h);
    const std::string zip = dir_.Write("job.zip",
                                       MakeZip({{"extra.mot", sim::MakeTestFirmware(Fw('F', "1.00"))},
                                                {"job.def", def},
                                                {"main.mot", main},
                                                {"boot.mot", boot}}));
    list_.DropFiles({zip});
    EXPECT_EQ(Names(s_), (std::vector<std::string>{"boot.mot", "main.mot"}));
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(host_.boxes.empty()); // the definition check found its list
}

// A definition file from an archive finds each name it lists in the archive
// first, wherever the member lies: at the name as written from the file's
// folder (".." too, inside the archive), else as the one member of that file
// name. A namesake beside the program (the stale file a bench keeps) is never
// taken for it, and of two members of the name neither is guessed at.
TEST_F(FirmListTest, ADefinitionFileFromAnArchiveFindsTheArchivesMemberWhereverItLies)
{
    const std::string fresh = sim::MakeTestFirmware(Fw('M', "2.00"));
    File("a.mot", Fw('M', "1.50")); // beside the program
    const struct {
        const char* name;
        std::string listed; // File0 of sub/set.def
        std::vector<testing_support::ZipMember> members;
        std::string taken; // the member listed, below the unpack folder; empty: none
    } cases[] = {
        {"below the file's folder", "a.mot", {{"sub/a.mot", fresh}, {"a.mot", fresh}}, "sub/a.mot"},
        {"at the archive's root", "a.mot", {{"a.mot", fresh}}, "a.mot"},
        {"in another folder", "a.mot", {{"other/a.mot", fresh}}, "other/a.mot"},
        {"up from the file's folder", "../a.mot", {{"a.mot", fresh}}, "a.mot"},
        {"as written on Windows", "..\\other\\A.MOT", {{"other/a.mot", fresh}, {"x/a.mot", fresh}}, "other/a.mot"},
        {"above the archive: by its file name", "../../a.mot", {{"x/a.mot", fresh}}, "x/a.mot"},
        {"two members of the name", "a.mot", {{"other/a.mot", fresh}, {"x/A.MOT", fresh}}, ""},
    };
    for (const bool unattended : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (unattended ? ", unattended" : ", attended"));
            host_.boxes.clear();
            s_.RunResult = 0;
            s_.CloseRequested = false;
            s_.AutoWrite = unattended ? 1 : 0;
            std::vector<testing_support::ZipMember> members = c.members;
            members.insert(members.begin(),
                           {"sub/set.def",
                            (unattended ? "[Application]\r\nAutoWrite=1\r\n" : std::string())
                                + "[File]\r\nSheet=1\r\nFile0=" + c.listed + "\r\n"});
            list_.DropFiles({dir_.Write("set.zip", MakeZip(members))});
            const std::string folder = list_.Archives().back().folder;
            if (!c.taken.empty()) {
                EXPECT_EQ(ListedPaths(s_), (std::vector<std::string>{folder + "/" + c.taken}));
                EXPECT_TRUE(host_.boxes.empty());
                EXPECT_EQ(s_.RunResult, 0);
                continue;
            }
            EXPECT_TRUE(s_.FirmFiles.empty());
            const std::string about = "a.mot (File0 of " + folder + "/sub/set.def): other/a.mot, x/A.MOT";
            if (unattended) {
                EXPECT_EQ(s_.RunResult, 12);
                EXPECT_EQ(s_.RunResultWhy, OwnText::ArchiveNameTwice);
                EXPECT_EQ(s_.RunResultAbout, about);
            } else {
                EXPECT_EQ(BoxTexts(),
                          (std::vector<std::string>{GetOwnText(OwnText::ArchiveNameTwice, kLangEnglish) + "\n" + about,
                                                    Text(58)}));
            }
        }
}

// A settings file's name found at one place but refused there (a damaged
// file) is not filled from a later place in an unattended start: the file
// named is the one meant. Attended, the later place fills it as the list has
// always done; a name no place finds still falls back to the later places.
TEST_F(FirmListTest, ANameFoundButRefusedIsNotFilledFromALaterPlace)
{
    std::string damaged = sim::MakeTestFirmware(Fw('M', "2.00"));
    damaged[damaged.find("\nS2") + 10] ^= 1; // its checksum no longer fits
    File("a.mot", Fw('M', "1.50"));          // beside the program
    File("job/b.mot", Fw('F', "1.00"));      // beside the definition file only
    dir_.Write("job/a.mot", damaged);
    const std::string files = "[File]\r\nSheet=2\r\nFile0=" + dir_ / "job/a.mot" + "\r\nFile1=b.mot\r\n";
    std::vector<UnshownMessage> said;
    ScopedMessageSink sink([&said](const UnshownMessage& m) { said.push_back(m); });

    for (const std::string& name : {std::string("job/set.def"), std::string("job/set.ini")}) {
        SCOPED_TRACE(name);
        said.clear();
        s_.RunResult = 0;
        s_.CloseRequested = false;
        s_.AutoWrite = 1;
        list_.Clear();
        LoadSettings(s_, dir_.Write(name, "[Application]\r\nAutoWrite=1\r\n" + files), false, list_.Env());
        EXPECT_EQ(ListedPaths(s_), (std::vector<std::string>{dir_ / "job/b.mot"}));
        ASSERT_EQ(said.size(), 1u); // the refusal, naming the damaged file
        EXPECT_EQ(said[0].about, dir_ / "job/a.mot");
        if (name == "job/set.def") { // the definition file's check ends the start
            EXPECT_EQ(s_.RunResult, 12);
            EXPECT_EQ(s_.RunResultWhyId, 54);
            EXPECT_EQ(s_.RunResultAbout, dir_ / "job/a.mot");
        } else { // any other settings file: the start ends on the refusal
            const ListRefusal* lost = LostFile(s_);
            ASSERT_NE(lost, nullptr);
            EXPECT_EQ(lost->id, 54);
            EXPECT_EQ(lost->path, dir_ / "job/a.mot");
        }
    }

    s_.AutoWrite = 0;
    s_.RunResult = 0;
    host_.boxes.clear();
    list_.DropFiles({dir_.Write("job/look.def", files)});
    EXPECT_EQ(ListedPaths(s_), (std::vector<std::string>{dir_ / "a.mot", dir_ / "job/b.mot"}));
    EXPECT_TRUE(host_.boxes.empty());
    EXPECT_EQ(s_.RunResult, 0);
}

// A FIFO or a device standing at a listed firmware file's name is no file to
// read: the list refuses it by what stands there, without opening it (an open
// of a FIFO waits for a writer for ever; a device may act on an open). The
// start ends naming it, and no namesake from a later place takes its place.
TEST_F(FirmListTest, AFifoOrDeviceAtAListedNameIsRefusedUnopened)
{
    File("fw.mot", Fw('M', "1.50")); // beside the program
    fs::create_directories(dir_ / "job");
    const std::string named = dir_ / "job/in/fw.mot";
    const struct {
        const char* name;
        std::function<bool(const std::string& path, std::string* why)> make;
    } stands[] = {
        {"FIFO",
         [](const std::string& p, std::string* why) {
             if (::mkfifo(p.c_str(), 0600) == 0)
                 return true;
             *why = std::strerror(errno);
             return false;
         }},
        {"device", testing_support::MakeDeviceNode},
    };
    for (const auto& stand : stands)
        for (const std::string how : {"job/set.ini", "job/set.def", "dropped"}) {
            SCOPED_TRACE(std::string(stand.name) + ", " + how);
            fs::remove_all(dir_ / "job/in");
            fs::create_directories(dir_ / "job/in");
            std::string why;
            if (!stand.make(named, &why)) {
                ASSERT_NE(::geteuid(), 0u) << why; // only root makes device nodes: the row is left out
                continue;
            }
            // Any open of what stands at the name shows here.
            const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            ASSERT_GE(::inotify_add_watch(watch, named.c_str(), IN_OPEN | IN_ACCESS | IN_CLOSE), 0);
            s_.RunResult = 0;
            s_.CloseRequested = false;
            s_.AutoWrite = how == "dropped" ? 0 : 1;
            list_.Clear();
            if (how == "dropped")
                list_.DropFiles({named});
            else
                LoadSettings(
                    s_, dir_.Write(how, "[Application]\r\nAutoWrite=1\r\n[File]\r\nSheet=1\r\nFile0=in\\fw.mot\r\n"),
                    false, list_.Env());
            char events[4096];
            EXPECT_LT(::read(watch, events, sizeof events), 0) << "it was opened";
            ::close(watch);
            EXPECT_TRUE(s_.FirmFiles.empty());
            if (how == "dropped")
                continue;
            const ListRefusal* lost = LostFile(s_);
            ASSERT_NE(lost, nullptr);
            EXPECT_EQ(lost->path, named);
            EXPECT_EQ(lost->why, OwnText::NotFirmwareFile);
            if (how == "job/set.def") {
                EXPECT_EQ(s_.RunResult, 12);
                EXPECT_EQ(s_.RunResultAbout, named);
            }
        }
}

// Where someone watches the list, a settings file that names two files of one
// name lists the first, and a caution names the one left out.
TEST_F(FirmListTest, ASettingsFileNamingTwoFilesOfOneNameSaysWhichIsLeftOut)
{
    File("job/main.mot", Fw('M', "2.00"));
    File("job/sub/main.mot", Fw('M', "2.10"));
    const std::string ini = dir_.Write("job/set.ini", "[File]\r\nSheet=2\r\nFile0=main.mot\r\nFile1=sub\\main.mot\r\n");
    testing_support::ScopedCurrentFolder in(dir_ / "job");
    LoadSettings(s_, ini, false, list_.Env());
    EXPECT_EQ(ListedPaths(s_), std::vector<std::string>{dir_ / "job/main.mot"});
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(52) + "\nsub\\main.mot (File1 of " + ini + ")"});
    EXPECT_EQ(s_.RunResult, 0);
    EXPECT_FALSE(s_.CloseRequested);
}

// A backslash in a file's name is part of it where the file system gives the
// name (a drop): the file is listed, shown and recorded by its whole name. A
// settings file's names read a backslash as the end of a folder (files
// written on Windows), so a listed name finds the file in that folder, never
// the file whose name holds the backslash, and the file it found stays that
// name's: no namesake from a later place (beside the program, beside the
// settings file) joins it or takes its place.
TEST_F(FirmListTest, ABackslashIsPartOfAFilesNameButEndsAFolderInASettingsFile)
{
    std::string damaged = sim::MakeTestFirmware(Fw('M', "2.00"));
    damaged[damaged.find("\nS2") + 10] ^= 1; // its checksum no longer fits
    File("fw.mot", Fw('M', "1.50"));         // beside the program
    File("job/fw.mot", Fw('M', "1.40"));     // beside the settings file
    File("job/a\\fw.mot", Fw('M', "1.30"));  // a file whose name holds the backslash
    const std::string named = dir_ / "job/a\\fw.mot";
    const std::string meant = dir_ / "job/a/fw.mot";
    const struct {
        const char* settings;
        bool damaged;
        std::vector<std::string> listed;
        std::int32_t result;
    } cases[] = {
        {"job/set.ini", false, {meant}, 0},
        {"job/set.def", false, {meant}, 0},
        {"job/set.ini", true, {}, 0},
        {"job/set.def", true, {}, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + (c.damaged ? ", damaged" : ""));
        if (c.damaged)
            dir_.Write("job/a/fw.mot", damaged);
        else
            File("job/a/fw.mot", Fw('M', "2.00"));
        s_.RunResult = 0;
        s_.CloseRequested = false;
        s_.AutoWrite = 1;
        list_.Clear();
        LoadSettings(
            s_, dir_.Write(c.settings, "[Application]\r\nAutoWrite=1\r\n[File]\r\nSheet=1\r\nFile0=" + named + "\r\n"),
            false, list_.Env());
        EXPECT_EQ(ListedPaths(s_), c.listed);
        EXPECT_EQ(s_.RunResult, c.result);
        if (c.damaged) {
            const ListRefusal* lost = LostFile(s_);
            ASSERT_NE(lost, nullptr);
            EXPECT_EQ(lost->path, meant);
        }
    }
    list_.Clear();
    list_.DropFiles({named, dir_ / "job/fw.mot"});
    EXPECT_EQ(Names(s_), (std::vector<std::string>{"a\\fw.mot"})); // one name as the list compares names
}

// One file of a start's folder: its text, or an archive of these members.
struct StartFile {
    std::string path; // below the program's folder
    std::string text;
    std::vector<testing_support::ZipMember> members{};
};

// A start from a settings file (or an option start naming an archive) takes
// every file the file names, each once and from one place: an archive's
// members are added to what the list holds, each archive unpacked apart from
// the others; a definition file from an archive takes a name from that
// archive alone, and never a member of another; members that come to one
// path are two members of one name; a definition file on the way never turns
// the start attended; a name found and refused is named with why, not a
// missing namesake. A name with folders (a backslash ends one, as in files
// made on Windows) that is not where the current folder puts it is looked for
// below the settings file's folder before its file part is looked for beside
// the program or the settings file. Two files of one name cannot both be
// listed: the start ends naming the one left out, while one file named twice
// is one entry. In texts, "$" is the program's folder, "@n" the folder of the
// n-th archive unpacked and "%" the folder all archives unpack into.
TEST(StartList, EveryNamedFileFromOnePlaceOrTheStartSaysWhichNot)
{
    const std::string boot = sim::MakeTestFirmware(Fw('B', "B2.00"));
    const std::string main = sim::MakeTestFirmware(Fw('M', "2.00"));
    const std::string later = sim::MakeTestFirmware(Fw('M', "2.10"));
    const std::string stale = sim::MakeTestFirmware(Fw('M', "1.50"));
    std::string damaged = main;
    damaged[damaged.find("\nS2") + 10] ^= 1; // its checksum no longer fits
    const auto files = [](const std::vector<std::string>& names) {
        std::string text = "[File]\r\nSheet=" + std::to_string(names.size()) + "\r\n";
        for (std::size_t i = 0; i < names.size(); ++i)
            text += "File" + std::to_string(i) + "=" + names[i] + "\r\n";
        return text;
    };
    const std::string unattended = "[Application]\r\nAutoWrite=1\r\n";
    const std::string alone = "[Application]\r\nUserLevel=0\r\n"; // no AutoWrite of its own
    const struct {
        const char* name;
        std::vector<StartFile> made;
        std::string start;                // the command line
        std::string cwd;                  // the current folder below the program's, when not that one
        std::vector<std::string> listed;  // the list's paths
        std::vector<std::string> drops{}; // attended drops instead of a start
        std::int32_t result = 0;          // RunResult
        std::string about{};              // RunResultAbout
        std::optional<OwnText> why{};
        std::vector<std::string> versions{}; // the listed files' versions, when they tell files apart
        std::int32_t whyId = 0;              // RunResultWhyId
    } cases[] = {
        {"an archive after a file adds its member",
         {{"set.ini", unattended + files({"boot.mot", "fw.zip"})},
          {"boot.mot", boot},
          {"fw.zip", "", {{"main.mot", main}}}},
         "set.ini",
         "",
         {"$/boot.mot", "@1/main.mot"}},
        {"two archives",
         {{"set.ini", unattended + files({"one.zip", "two.zip"})},
          {"one.zip", "", {{"boot.mot", boot}}},
          {"two.zip", "", {{"main.mot", main}}}},
         "set.ini",
         "",
         {"@1/boot.mot", "@2/main.mot"}},
        {"a definition file that lists an archive",
         {{"set.def", unattended + files({"boot.mot", "fw.zip"})},
          {"boot.mot", boot},
          {"fw.zip", "", {{"main.mot", main}}}},
         "set.def",
         "",
         {"$/boot.mot", "@1/main.mot"}},
        {"a definition file whose archive's member takes another place by kind",
         {{"set.def", unattended + files({"main.mot", "fw.zip"})},
          {"main.mot", main},
          {"fw.zip", "", {{"boot.mot", boot}}}},
         "set.def",
         "",
         {"@1/boot.mot", "$/main.mot"},
         {},
         12,
         "main.mot (File0 of $/set.def)"},
        {"an archive found in two places is unpacked once",
         {{"s/set.ini", unattended + files({"fw.zip"})},
          {"s/fw.zip", "", {{"main.mot", main}}},
          {"fw.zip", "", {{"main.mot", later}}}},
         "set.ini",
         "s",
         {"@1/main.mot"},
         {},
         0,
         "",
         {},
         {"2.00"}},
        {"a definition file from the second archive lacks what the first holds",
         {{"set.ini", unattended + files({"one.zip", "two.zip"})},
          {"one.zip", "", {{"main.mot", main}}},
          {"two.zip", "", {{"in.def", files({"main.mot"})}}}},
         "set.ini",
         "",
         {"@1/main.mot"},
         {},
         12,
         "main.mot (File0 of @2/in.def)"},
        {"attended: the second archive's definition file lacks what the first held",
         {{"one.zip", "", {{"main.mot", main}}}, {"two.zip", "", {{"in.def", files({"main.mot"})}}}},
         "",
         "",
         {},
         {"one.zip", "two.zip"}},
        {"a definition file names a member by its path in another archive's folder",
         {{"set.ini", unattended + files({"one.zip", "two.zip"})},
          {"one.zip", "", {{"main.mot", main}}},
          {"two.zip", "", {{"in.def", files({"%/1/main.mot"})}}}},
         "set.ini",
         "",
         {"@1/main.mot"},
         {},
         12,
         "%/1/main.mot (File0 of @2/in.def)"},
        {"two members of one name, a definition file's",
         {{"fw.zip", "", {{"set.def", files({"a.mot"})}, {"a.mot", main}, {"a.mot", later}}}},
         "-c 1 fw.zip",
         "",
         {},
         {},
         12,
         "a.mot (File0 of @1/set.def): a.mot (member 2), a.mot (member 3)",
         OwnText::ArchiveNameTwice},
        {"two members of one path after ./",
         {{"fw.zip", "", {{"set.def", files({"a.mot"})}, {"a.mot", main}, {"./a.mot", later}}}},
         "-c 1 fw.zip",
         "",
         {},
         {},
         12,
         "a.mot (File0 of @1/set.def): a.mot (member 2), a.mot (member 3)",
         OwnText::ArchiveNameTwice},
        {"two members shown alike",
         {{"fw.zip", "", {{"set.def", files({"^A.mot"})}, {"^A.mot", main}, {"\x01.mot", later}}}},
         "-c 1 fw.zip",
         "",
         {},
         {},
         12,
         "^A.mot (File0 of @1/set.def): ^A.mot (member 2), ^A.mot (member 3)",
         OwnText::ArchiveNameTwice},
        {"two members of one path by letter case",
         {{"fw.zip", "", {{"set.def", files({"a.mot"})}, {"A.MOT", main}, {"a.mot", later}}}},
         "-c 1 fw.zip",
         "",
         {},
         {},
         12,
         "a.mot (File0 of @1/set.def): A.MOT, a.mot",
         OwnText::ArchiveNameTwice},
        {"two members of one path, no definition file: the first is listed with its own bytes",
         {{"fw.zip", "", {{"a.mot", main}, {"./a.mot", later}}}},
         "-c 1 fw.zip",
         "",
         {"@1/a.mot"},
         {},
         52,
         "$/fw.zip: a.mot (member 2)",
         {},
         {"2.00"}},
        {"a definition file lacking AutoWrite keeps the start unattended",
         {{"set.ini", unattended + files({"in.def"})}, {"in.def", alone + files({"main.mot"})}, {"main.mot", main}},
         "set.ini",
         "",
         {"$/main.mot"}},
        {"an archive's definition file lacking AutoWrite keeps the start unattended",
         {{"set.ini", unattended + files({"fw.zip"})},
          {"fw.zip", "", {{"in.def", alone + files({"main.mot"})}, {"main.mot", main}}}},
         "set.ini",
         "",
         {"@1/main.mot"}},
        {"a name found and refused is named, not its missing namesake",
         {{"s/set.ini", unattended + files({"main.mot"})}, {"main.mot", damaged}},
         "set.ini",
         "s",
         {},
         {},
         54,
         "$/main.mot"},
        {"a definition file from an archive takes its own member, not the one beside the program",
         {{"set.ini", unattended + files({"fw.zip"})},
          {"fw.zip", "", {{"in.def", files({"main.mot"})}, {"main.mot", main}}},
          {"main.mot", stale}},
         "set.ini",
         "",
         {"@1/main.mot"},
         {},
         0,
         "",
         {},
         {"2.00"}},
        // A package made on Windows: its settings file names its files with backslashes, from its own folder.
        {"a package's name with a backslash, started from its folder, namesakes at its top and beside the program",
         {{"pkg/SETUP.DEF", unattended + files({"FW\\MAIN.MOT"})},
          {"pkg/FW/MAIN.MOT", main},
          {"pkg/MAIN.MOT", stale},
          {"MAIN.MOT", stale}},
         "-c 1 SETUP.DEF",
         "pkg",
         {"$/pkg/FW/MAIN.MOT"},
         {},
         0,
         "",
         {},
         {"2.00"}},
        {"the same package started from another folder",
         {{"pkg/SETUP.DEF", unattended + files({"FW\\MAIN.MOT"})},
          {"pkg/FW/MAIN.MOT", main},
          {"pkg/MAIN.MOT", stale},
          {"MAIN.MOT", stale}},
         "-c 1 $/pkg/SETUP.DEF",
         "",
         {"$/pkg/FW/MAIN.MOT"},
         {},
         0,
         "",
         {},
         {"2.00"}},
        {"a name up from the settings file's folder, started from another folder",
         {{"pkg/def/SETUP.DEF", unattended + files({"..\\FW\\MAIN.MOT"})},
          {"pkg/FW/MAIN.MOT", main},
          {"pkg/def/MAIN.MOT", stale},
          {"MAIN.MOT", stale}},
         "-c 1 $/pkg/def/SETUP.DEF",
         "",
         {"$/pkg/FW/MAIN.MOT"},
         {},
         0,
         "",
         {},
         {"2.00"}},
        {"a settings file with a name with a slash, started from another folder",
         {{"pkg/set.ini", unattended + files({"FW/MAIN.MOT"})},
          {"pkg/FW/MAIN.MOT", main},
          {"pkg/MAIN.MOT", stale},
          {"MAIN.MOT", stale}},
         "$/pkg/set.ini",
         "",
         {"$/pkg/FW/MAIN.MOT"},
         {},
         0,
         "",
         {},
         {"2.00"}},
        {"a name with folders found as written from the current folder comes first",
         {{"pkg/set.ini", unattended + files({"FW\\MAIN.MOT"})}, {"pkg/FW/MAIN.MOT", stale}, {"FW/MAIN.MOT", main}},
         "$/pkg/set.ini",
         "",
         {"$/FW/MAIN.MOT"},
         {},
         0,
         "",
         {},
         {"2.00"}},
        {"a name with folders that are nowhere falls back to its file part beside the settings file",
         {{"pkg/set.ini", unattended + files({"old\\MAIN.MOT"})}, {"pkg/MAIN.MOT", main}},
         "$/pkg/set.ini",
         "",
         {"$/pkg/MAIN.MOT"},
         {},
         0,
         "",
         {},
         {"2.00"}},
        {"a name on a drive has only its file part's places",
         {{"pkg/set.ini", unattended + files({"C:\\fw\\MAIN.MOT"})}, {"pkg/C:/fw/MAIN.MOT", stale}, {"MAIN.MOT", main}},
         "$/pkg/set.ini",
         "pkg",
         {"$/MAIN.MOT"},
         {},
         0,
         "",
         {},
         {"2.00"}},
        {"a name on a server has only its file part's places",
         {{"pkg/set.ini", unattended + files({"\\\\srv\\fw\\MAIN.MOT"})}, {"MAIN.MOT", main}},
         "$/pkg/set.ini",
         "pkg",
         {"$/MAIN.MOT"},
         {},
         0,
         "",
         {},
         {"2.00"}},
        // The list holds one file of a name: a settings file naming two cannot be written whole.
        {"two files of one name in two folders",
         {{"set.ini", unattended + files({"main.mot", "sub/main.mot"})}, {"main.mot", main}, {"sub/main.mot", later}},
         "set.ini",
         "",
         {"$/main.mot"},
         {},
         12,
         "sub/main.mot (File1 of $/set.ini)",
         {},
         {"2.00"},
         52},
        {"two files of one name by absolute paths",
         {{"set.ini", unattended + files({"$/a/boot/main.mot", "$/a/main/main.mot"})},
          {"a/boot/main.mot", main},
          {"a/main/main.mot", later}},
         "set.ini",
         "",
         {"$/a/boot/main.mot"},
         {},
         12,
         "$/a/main/main.mot (File1 of $/set.ini)",
         {},
         {"2.00"},
         52},
        {"two files whose names differ in letter case",
         {{"set.ini", unattended + files({"A.MOT", "a.mot"})}, {"A.MOT", main}, {"a.mot", later}},
         "set.ini",
         "",
         {"$/A.MOT"},
         {},
         12,
         "a.mot (File1 of $/set.ini)",
         {},
         {"2.00"},
         52},
        {"one file named twice is one entry",
         {{"set.ini", unattended + files({"main.mot", "./main.mot", "$/main.mot"})}, {"main.mot", main}},
         "set.ini",
         "",
         {"$/main.mot"},
         {},
         0,
         "",
         {},
         {"2.00"}},
        {"a name found and refused, while another brought a file of its name",
         {{"set.ini", unattended + files({"a/main.mot", "b/main.mot"})}, {"a/main.mot", damaged}, {"b/main.mot", main}},
         "set.ini", "", {"$/b/main.mot"}, {}, 54, "$/a/main.mot", {}, {"2.00"}},
        {"a name with folders that is nowhere, while another brought a file of its name",
         {{"s/set.ini", unattended + files({"x/main.mot", "gone/main.mot"})}, {"s/x/main.mot", main}},
         "set.ini",
         "s",
         {"$/s/x/main.mot"},
         {},
         40,
         "$/s/gone/main.mot",
         {},
         {"2.00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir program;
        FakeHost host;
        ScopedHost scope(host);
        MainState s;
        FirmFileList list(s, SettingsEnv{program.Path(), {}});
        const std::string root = list.Folder().Path(); // made before the files that name it
        const auto place = [&](std::string text) {
            for (std::size_t n = list.Archives().size(); n > 0; --n)
                for (std::size_t at; (at = text.find("@" + std::to_string(n))) != std::string::npos;)
                    text.replace(at, 2, list.Archives()[n - 1].folder);
            for (std::size_t at; (at = text.find('$')) != std::string::npos;)
                text.replace(at, 1, program.Path());
            for (std::size_t at; (at = text.find('%')) != std::string::npos;)
                text.replace(at, 1, root);
            return text;
        };
        for (const StartFile& f : c.made) {
            if (f.members.empty()) {
                program.Write(f.path, place(f.text));
                continue;
            }
            std::vector<testing_support::ZipMember> members = f.members;
            for (auto& m : members)
                m.content = place(m.content);
            program.Write(f.path, MakeZip(members));
        }
        testing_support::ScopedCurrentFolder in(c.cwd.empty() ? program.Path() : program / c.cwd);
        if (c.drops.empty()) {
            StartEnv env{program.Path(), program / "Romburn.ini", false, list.Adder()};
            env.listEnv = list.Env();
            ParseCommandLine(s, testing_support::Words(place(c.start)), env);
            EXPECT_EQ(s.AutoWrite, 1); // nothing turned the start attended
            EXPECT_TRUE(host.boxes.empty());
        } else {
            for (const std::string& drop : c.drops)
                list.DropFiles({program / drop});
            // The second archive's definition file finds no main.mot of its own, nor anywhere else.
            ASSERT_EQ(host.boxes.size(), 1u);
            EXPECT_EQ(host.boxes[0].text, GetMessageText(58, s.Language));
        }
        std::vector<std::string> listed;
        for (const std::string& p : c.listed)
            listed.push_back(place(p));
        EXPECT_EQ(ListedPaths(s), listed);
        if (!c.versions.empty()) {
            std::vector<std::string> versions;
            for (const TFirmFile& f : s.FirmFiles)
                versions.push_back(f.VerStr);
            EXPECT_EQ(versions, c.versions);
        }
        EXPECT_EQ(s.RunResult, c.result);
        EXPECT_EQ(s.CloseRequested, c.result != 0);
        EXPECT_EQ(s.RunResultAbout, place(c.about));
        EXPECT_EQ(s.RunResultWhy, c.why);
        EXPECT_EQ(s.RunResultWhyId, c.whyId);
    }
}

TEST_F(FirmListTest, DefinitionFileIsCheckedAgainstTheListAsItIsKept)
{
    File("boot.mot", Fw('B', "B2.00"));
    File("main.mot", Fw('M', "2.00"));
    dir_.Write("broken.mot", "not an S-record file\r\n");
    auto load = [&](const std::string& files) {
        s_.AutoWrite = 1;
        s_.RunResult = 0;
        s_.CloseRequested = false;
        list_.DropFiles({dir_.Write("job.def", "[Application]\r\nAutoWrite=1\r\n[File]\r\n" + files)});
    };

    load("Sheet=2\r\nFile0=boot.mot\r\nFile1=main.mot\r\n");
    EXPECT_EQ(s_.RunResult, 0);
    EXPECT_FALSE(s_.CloseRequested);
    EXPECT_EQ(ListedPaths(s_), (std::vector<std::string>{dir_ / "boot.mot", dir_ / "main.mot"}));

    // The list puts the boot program first: position 0 no longer holds main.mot.
    load("Sheet=2\r\nFile0=main.mot\r\nFile1=boot.mot\r\n");
    EXPECT_EQ(ListedPaths(s_), (std::vector<std::string>{dir_ / "boot.mot", dir_ / "main.mot"}));
    EXPECT_EQ(s_.RunResult, 12);
    EXPECT_TRUE(s_.CloseRequested);

    // A listed file that does not load never enters the list: the unattended
    // start ends with 12 instead of writing the rest as if complete, and says
    // why the list refused the file (a format error).
    std::vector<UnshownMessage> said;
    ScopedMessageSink sink([&said](const UnshownMessage& m) { said.push_back(m); });
    load("Sheet=2\r\nFile0=boot.mot\r\nFile1=broken.mot\r\n");
    EXPECT_EQ(ListedPaths(s_), (std::vector<std::string>{dir_ / "boot.mot"}));
    EXPECT_EQ(s_.RunResult, 12);
    EXPECT_EQ(s_.RunResultWhyId, 54);
    EXPECT_EQ(s_.RunResultAbout, dir_ / "broken.mot");
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said[0].text, Text(54));
    EXPECT_EQ(said[0].about, dir_ / "broken.mot");

    // Attended, each position that fails is a caution of its own.
    host_.boxes.clear();
    list_.DropFiles({dir_.Write("look.def", "[File]\r\nSheet=2\r\nFile0=main.mot\r\nFile1=boot.mot\r\n")});
    EXPECT_EQ(s_.AutoWrite, 0);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(58), Text(58)}));
}

TEST(FirmListRules, KindOrderAndRefusal)
{
    auto entry = [](char type, bool trueMain) {
        TFirmFile f;
        f.FileType = type;
        f.TrueMain = trueMain ? 1 : 0;
        return f;
    };
    const std::vector<TFirmFile> list{entry('R', false), entry('M', true), entry('M', false), entry('F', false)};
    EXPECT_EQ(KindOrderPosition(list, entry('R', false)), 1); // in front of the first M, B or F
    EXPECT_EQ(KindOrderPosition(list, entry('B', false)), 1);
    EXPECT_EQ(KindOrderPosition(list, entry('M', true)), 2);  // in front of the first plain M or F
    EXPECT_EQ(KindOrderPosition(list, entry('M', false)), 3); // in front of the first F
    EXPECT_EQ(KindOrderPosition(list, entry('F', false)), 4); // stays last
    EXPECT_EQ(KindOrderPosition({}, entry('B', false)), 0);

    TFirmFile ok;
    ok.FilePath = "/f/a.mot";
    ok.FileName = "a.mot";
    ok.FileExt = ".mot";
    ok.FileDateYMD = ok.FileDateMDY = "d";
    ok.Title = "t";
    ok.FileSize = 10;
    ok.FormatCode = 2;
    ok.HeaderID = 0x20;
    EXPECT_EQ(FirmFileRefusal(ok), 0);
    struct Case {
        const char* what;
        void (*spoil)(TFirmFile&);
        int refusal;
    };
    const Case cases[] = {
        {"format 0", [](TFirmFile& f) { f.FormatCode = 0; }, 54},
        {"S1 format", [](TFirmFile& f) { f.FormatCode = 19; }, 55},
        {"no header ID", [](TFirmFile& f) { f.HeaderID = 0; }, 51},
        {"empty title", [](TFirmFile& f) { f.Title.clear(); }, 51},
        {"empty file", [](TFirmFile& f) { f.FileSize = 0; }, 51},
    };
    for (const Case& c : cases) {
        TFirmFile f = ok;
        c.spoil(f);
        EXPECT_EQ(FirmFileRefusal(f), c.refusal) << c.what;
    }
}

} // namespace
} // namespace qv
