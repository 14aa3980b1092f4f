/*
 * Checks how settings files are loaded into a MainState and written back, and what happens when a
 * file is missing, odd, unreadable or unwritable. A test typically writes INI text into a
 * temporary folder, loads it and compares the fields; the save tests then read the written file
 * back as text or through a second load. The fixture installs a fake host that records message
 * boxes, so a test can tell whether a load would have waited for a person. Definition files get
 * extra checks, because an entry that cannot be found warns an attended user but ends an
 * unattended start with result 12.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "flashtool/core/settings.h"
#include "platform/fake_host.h"
#include "platform/own_file.h"
#include "platform/profile_file.h"
#include "platform/small_disk.h"
#include "platform/temp_dir.h"

namespace qv {
namespace {

using testing_support::ReadAll;
using testing_support::SmallDisk;
using testing_support::TempDir;

// Members are constructed in declaration order and destroyed in reverse, so host_ has to stay
// above scope_, which is built from it. The two folders are kept apart so that a test can tell a
// file found beside the program from one found beside the settings file.
class Settings : public ::testing::Test {
protected:
    Settings() : scope_(host_) {}
    // The second member, the addFiles callback, is left empty here. The load then puts the files
    // it finds into FirmFiles itself, which is what the tests using this Env look at.
    SettingsEnv Env() const { return SettingsEnv{programDir_.Path(), {}}; }

    FakeHost host_;
    ScopedHost scope_;
    TempDir programDir_;
    TempDir work_;
};

TEST_F(Settings, MissingFileGivesEveryDefault)
{
    MainState s;
    // Passing true asks for the start-up block whatever the file says, so that block counts as
    // read and its defaults are applied even though no file was found.
    const LoadOutcome out = LoadSettings(s, work_ / "none.ini", true, Env());
    EXPECT_FALSE(out.fileRead);
    EXPECT_TRUE(out.startupBlockRead);
    EXPECT_EQ(s.Language, 0);
    EXPECT_EQ(s.WindowState, 0);
    EXPECT_EQ(s.AutoWrite, 0);
    EXPECT_EQ(s.ResetMode, 1);
    EXPECT_EQ(s.Comm.IF, kIfSerial);
    EXPECT_EQ(s.Comm.COMPort, 0);
    // This is an index and not a rate: the option start test turns -b115200 into 12, and a stored
    // 13 is already out of range.
    EXPECT_EQ(s.Comm.BaudRate, 8);
    EXPECT_EQ(s.Comm.ByteSize, 4);
    EXPECT_EQ(s.Comm.Parity, 0);
    EXPECT_EQ(s.Comm.StopBit, 0);
    EXPECT_EQ(s.Comm.Negotiation, 0);
    EXPECT_EQ(s.Comm.IP, (std::array<std::uint8_t, 4>{192, 168, 192, 168}));
    EXPECT_TRUE(s.COMItem);
    EXPECT_FALSE(s.LPTItem);
    EXPECT_TRUE(s.USBItem);
    EXPECT_FALSE(s.EthernetItem);
    EXPECT_EQ(s.DebugPages, 0);
    EXPECT_EQ(s.PtrIDCheck, 1);
    EXPECT_TRUE(s.FirmFiles.empty());
    // Slot 0 is filled even without a file, while slot 1 stays empty. The slots are optionals, so
    // the presence check must stop the test before the next lines dereference the slot.
    ASSERT_TRUE(s.MesDialogs[0].has_value());
    EXPECT_EQ(s.MesDialogs[0]->MessageText, "");
    EXPECT_EQ(s.MesDialogs[0]->DialogFlag, 0);
    EXPECT_FALSE(s.MesDialogs[1].has_value());
    EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(Settings, RangesHexAndBools)
{
    // Each key carries a value that tests one reading rule. COMItem and USBItem are the two port
    // items that are on by default, so setting both to 0 leaves none on and triggers the fallback
    // checked further down.
    const std::string path =
        work_.Write("r.ini",
                    "[Communication]\nBaudRate=13\nCOMPort=128\nIP1=300\nIP2=0x10\nUSBPort=$7E\nParity=-1\n"
                    "[Application]\nResetMode=3\nLanguage=7\nWindowState=2\nVersionComp=5\nAutoWrite=abc\n"
                    "COMItem=0\nUSBItem=0\nDebugMode=1\nPtrIDCheck=0\n");
    MainState s;
    LoadSettings(s, path, true, Env());
    // An out-of-range value becomes 0 and not the default of a missing key: BaudRate=13 gives 0
    // where a missing key gives 8, and ResetMode=3 gives 0 where a missing key gives 1.
    EXPECT_EQ(s.Comm.BaudRate, 0);
    EXPECT_EQ(s.Comm.COMPort, 0);
    // The address bytes are not range checked but cut to their low eight bits, so 300 is stored as
    // 300 - 256 = 44.
    EXPECT_EQ(s.Comm.IP[0], 44);
    EXPECT_EQ(s.Comm.IP[1], 16);
    // A leading $ marks hexadecimal just as 0x does: $7E is 7 * 16 + 14 = 126.
    EXPECT_EQ(s.Comm.USBPort, 126);
    EXPECT_EQ(s.Comm.Parity, 0);
    EXPECT_EQ(s.ResetMode, 0);
    EXPECT_EQ(s.Language, 0);
    EXPECT_EQ(s.WindowState, 2);
    // The field is read as a flag, so 5 is stored as 1.
    EXPECT_EQ(s.VersionComp, 1);
    EXPECT_EQ(s.AutoWrite, 0);
    // No port item ticked: all four come back.
    EXPECT_TRUE(s.COMItem && s.LPTItem && s.USBItem && s.EthernetItem);
    EXPECT_EQ(s.DebugPages, 1);
    EXPECT_TRUE(s.IFInformationItem);
    EXPECT_EQ(s.PtrIDCheck, 0);
}

// The file Kalvane writes for an unattended upload, byte for byte.
TEST_F(Settings, UploadIniFromKalvane)
{
    // The firmware file has to exist, because the load lists only files it can find. With a
    // made-up path FirmFiles would stay empty and the size check below would stop the test.
    const std::string fw = work_.Write("fw/main.mot", "S0030000FC\r\n");
    // File0 stands before Sheet in this text, so the load must look keys up by name and cannot
    // rely on having seen the count first.
    const std::string path =
        work_.Write("Upload.ini",
                    "[Application]\r\nLanguage=2\r\nWindowState=1\r\nUserLevel=1\r\nAutoWrite=2\r\nResetMode=1\r\n"
                    "[Communication]\r\nIF=0\r\nByteSize=4\r\nStopBit=0\r\nCOMPort=2\r\nBaudRate=12\r\nParity=2\r\n"
                    "[File]\r\nFile0="
                        + fw + "\r\nSheet=1\r\n");
    MainState s;
    LoadSettings(s, path, true, Env());
    EXPECT_EQ(s.Language, kLangEnglish);
    EXPECT_EQ(s.WindowState, 1);
    EXPECT_EQ(s.UserLevel, 1);
    EXPECT_EQ(s.AutoWrite, 2);
    EXPECT_EQ(s.ResetMode, 1);
    EXPECT_EQ(s.Comm.IF, kIfSerial);
    EXPECT_EQ(s.Comm.COMPort, 2);
    EXPECT_EQ(s.Comm.BaudRate, 12);
    EXPECT_EQ(s.Comm.Parity, 2);
    // The text has neither a Negotiation nor a FlowControl key, so these two checks cover defaults
    // inside a section that is otherwise filled in.
    EXPECT_EQ(s.Comm.Negotiation, 0);
    EXPECT_EQ(s.Comm.FlowControl, 0);
    ASSERT_EQ(s.FirmFiles.size(), 1u);
    EXPECT_EQ(s.FirmFiles[0].FilePath, fw);
    // AutoWrite=2 only requests a write. Loading the file must not set a result or ask the program
    // to close.
    EXPECT_EQ(s.RunResult, 0);
    EXPECT_FALSE(s.CloseRequested);
}

TEST_F(Settings, FileLookupOrderAndDefaultZero)
{
    // There are two files named a.mot, one beside the program and one at the path written in the
    // list, so the path that ends up in FirmFiles shows which place was searched first. b.mot
    // exists only beside the settings file, and c.mot exists nowhere.
    programDir_.Write("a.mot", "x");
    const std::string besideFile = work_.Write("b.mot", "x");
    const std::string written = work_.Write("elsewhere/a.mot", "x");
    const std::string text = "[Application]\nDefault=0\nLanguage=1\n[File]\nSheet=3\nFile0=" + written
        + "\nFile1=/no/such/b.mot\nFile2=/no/such/c.mot\n";
    const std::string path = work_.Write("list.ini", text);

    MainState s;
    // Preset to something other than the file's Language=1 and the default 0, so that reading the
    // start-up block by mistake would show.
    s.Language = 2;
    const LoadOutcome out = LoadSettings(s, path, false, Env());
    EXPECT_FALSE(out.startupBlockRead);
    EXPECT_EQ(s.Language, 2); // start-up block skipped
    // Default=0: not at the written path; beside the program first, then beside the file.
    ASSERT_EQ(s.FirmFiles.size(), 2u);
    EXPECT_EQ(s.FirmFiles[0].FilePath, programDir_ / "a.mot");
    EXPECT_EQ(s.FirmFiles[1].FilePath, besideFile);

    MainState t;
    const std::string withDefault = work_.Write("list2.ini", "[File]\nSheet=1\nFile0=" + written + "\n");
    // Without a Default=0 key the start-up block is read even though the argument is false, and
    // the path written in the list is used as it stands.
    EXPECT_TRUE(LoadSettings(t, withDefault, false, Env()).startupBlockRead);
    ASSERT_EQ(t.FirmFiles.size(), 1u);
    EXPECT_EQ(t.FirmFiles[0].FilePath, written);
    EXPECT_EQ(t.Language, 0);
}

TEST_F(Settings, MessageSlotsAndLineBreaksAtAnyLength)
{
    // The C++ literal "\\n" is a backslash followed by the letter n, which is how a line break is
    // stored in the file. The 600 characters before it would expose a fixed-size buffer that cut
    // the text or missed the escape.
    const std::string longText = std::string(600, 'x') + "\\n" + "end";
    std::string text = "[Message]\nCount=40\nMes0=first\\nline\nMes1=A\\nB\nMes2=" + longText + "\n";
    text += "[MesDialog]\nDialog1=0\n";
    MainState s;
    LoadSettings(s, work_.Write("m.ini", text), true, Env());
    // Count=40 fills every slot, including those that have no Mes key of their own.
    for (int i = 0; i < kMessageSlots; ++i)
        EXPECT_TRUE(s.MesDialogs[static_cast<std::size_t>(i)].has_value()) << i;
    EXPECT_EQ(s.MesDialogs[0]->MessageText, "first\r\nline");
    EXPECT_EQ(s.MesDialogs[1]->MessageText, "A\r\nB");
    // Only slot 1 has a Dialog key, and its 0 is kept. Slot 2 has a text but no such key and gets
    // the flag 1.
    EXPECT_EQ(s.MesDialogs[1]->DialogFlag, 0);
    EXPECT_EQ(s.MesDialogs[2]->DialogFlag, 1);
    EXPECT_EQ(s.MesDialogs[2]->MessageText, std::string(600, 'x') + "\r\nend");

    MainState z;
    LoadSettings(z, work_.Write("z.ini", "[Message]\nCount=0\nMes0=a\\nb\n"), true, Env());
    EXPECT_EQ(z.MesDialogs[0]->MessageText, "a\r\nb"); // slot 0 as every slot is saved
    // CR LF, a lone LF and a lone CR each become one escape. Unescaping yields CR LF, so only text
    // that already uses CR LF comes back exactly, as the next line checks at length.
    EXPECT_EQ(EscapeMessage("a\r\nb\nc\rd"), "a\\nb\\nc\\nd");
    EXPECT_EQ(UnescapeMessage(EscapeMessage(std::string(700, 'y') + "\r\nz")), std::string(700, 'y') + "\r\nz");
}

// Files that other tools, editors or a hostile hand made. Each is loaded and
// saved three times: what the program takes from it never changes.
TEST_F(Settings, OddAndHostileFilesLoadTheSameOnEveryCycle)
{
    const std::string fw = work_.Write("fw.mot", "x");
    const std::string notes = work_.Write("notes.txt", "not firmware");
    // Joins the listed paths into one string, so that a single comparison covers their number,
    // order and text. An empty string means that no file was listed.
    auto files = [](const MainState& s) {
        std::string all;
        for (const auto& f : s.FirmFiles)
            all += f.FilePath + "|";
        return all;
    };
    // Each row pairs a text with a reader for the field it affects. Negating the smallest 32-bit
    // integer overflows, so those rows expect 0. A NUL inside a path would end it for the system
    // calls, so a name that ends in .mot could open notes.txt; it is built with std::string(1,
    // '\0') because a literal would stop there. In the last row the characters \n in C:\new are
    // read as an escape, which leaves C:, a line break and ew.
    const struct {
        const char* name;
        std::string text;
        std::function<std::string(const MainState&)> seen;
        std::string expected;
    } cases[] = {
        {"smallest integer negated, 0x form", "[Communication]\r\nCOMPort=-0x80000000\r\n",
         [](const MainState& s) { return std::to_string(s.Comm.COMPort); }, "0"},
        {"smallest integer negated, $ form", "[Communication]\r\nUSBPort=-$80000000\r\nIP1=-$80000000\r\n",
         [](const MainState& s) { return std::to_string(s.Comm.USBPort) + "," + std::to_string(s.Comm.IP[0]); }, "0,0"},
        {"NUL before a firmware extension", "[File]\r\nSheet=1\r\nFile0=" + notes + std::string(1, '\0') + ".mot\r\n",
         files, ""},
        {"NUL makes one file two",
         "[File]\r\nSheet=2\r\nFile0=" + fw + std::string(1, '\0') + "x.MOT\r\nFile1=" + fw + "\r\n", files, fw + "|"},
        {"stray CR before CR LF", "[History]\r\nHistoryFile=hist.csv\r\r\n",
         [](const MainState& s) { return s.HistoryFile; }, "hist.csv"},
        {"message 0 with Count 0", "[Message]\r\nCount=0\r\nMes0=C:\\new\r\n",
         [](const MainState& s) { return s.MesDialogs[0]->MessageText; }, "C:\r\new"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = work_.Write("odd" + std::to_string(n++) + ".ini", c.text);
        // The first pass reads the text as given; the later ones read what the previous pass saved
        // to the same path. A value that was escaped twice or drifted on saving would differ by
        // the second or third load.
        for (int cycle = 0; cycle < 3; ++cycle) {
            // A fresh state for each pass means that the value can come only from the file and not
            // from the load before.
            MainState s;
            LoadSettings(s, path, true, Env());
            EXPECT_EQ(c.seen(s), c.expected) << c.name << ", load " << cycle + 1;
            ASSERT_TRUE(SaveSettings(s, path)) << c.name;
        }
    }
}

TEST_F(Settings, SaveThenLoadKeepsHandEditedKeys)
{
    const std::string fw0 = work_.Write("one.mot", "x");
    const std::string fw1 = work_.Write("two.zip", "x");
    // The text mixes lines the save has to carry over, such as the comment and the Custom key,
    // with a File4 entry that goes stale once the list shrinks to two files.
    const std::string path =
        work_.Write("own.ini",
                    "; hand-written notes\r\n[Application]\r\nMutex=0\r\nShowDebug=1\r\nPtrIDCheck=0\r\n"
                    "Custom=keep\r\n[BootIDCheck]\r\nEnabled=1\r\nBootID=0x20\r\nRewtFile=0\r\nBootFile=1\r\n"
                    "MainFile=2\r\nBootVerStr=B1.0\r\n[File]\r\nSheet=5\r\nFile4=stale.mot\r\n");
    MainState s;
    LoadSettings(s, path, true, Env());
    s.Language = kLangJapanese;
    s.Comm.IF = kIfEthernet;
    s.Comm.IP = {10, 0, 0, 7};
    s.Comm.Negotiation = 1;
    s.COMItem = false;
    s.FirmFiles.clear();
    for (const std::string& fw : {fw0, fw1}) {
        TFirmFile e;
        e.FilePath = fw;
        s.FirmFiles.push_back(e);
    }
    // The text holds a real line break, while an INI value has to fit on one line, so the save
    // must escape it on the way out.
    s.MesDialogs[1] = TMesDialog{0, "line1\r\nline2"};
    s.HistoryFile = "/var/tmp/h.csv";
    ASSERT_TRUE(SaveSettings(s, path));
    // The escaping has to work on a copy. If it changed the state, the program would go on showing
    // a backslash and an n after a save.
    EXPECT_EQ(s.MesDialogs[1]->MessageText, "line1\r\nline2"); // memory unchanged

    const std::string saved = ReadAll(path);
    // With a start position of 0, rfind can match only at the very beginning, so this asks whether
    // the file still starts with the comment.
    EXPECT_EQ(saved.rfind("; hand-written notes\r\n", 0), 0u);
    EXPECT_NE(saved.find("Mutex=0\r\n"), std::string::npos);
    EXPECT_NE(saved.find("Custom=keep\r\n"), std::string::npos);
    EXPECT_NE(saved.find("Mes1=line1\\nline2\r\n"), std::string::npos);
    // The list now holds two files, File0 and File1. A File4 line left behind would come back as
    // soon as Sheet was raised by hand.
    EXPECT_EQ(saved.find("File4"), std::string::npos);
    EXPECT_EQ(saved.find("\n\n"), std::string::npos);

    MainState t;
    // Loading into a second state shows that the saved text means the same as the state it was
    // made from, not only that the expected lines are in it.
    LoadSettings(t, path, true, Env());
    EXPECT_EQ(t.Language, kLangJapanese);
    EXPECT_EQ(t.Comm.IF, kIfEthernet);
    EXPECT_EQ(t.Comm.IP, (std::array<std::uint8_t, 4>{10, 0, 0, 7}));
    EXPECT_EQ(t.Comm.Negotiation, 1);
    EXPECT_EQ(ListedPaths(t), ListedPaths(s));
    EXPECT_EQ(t.HistoryFile, "/var/tmp/h.csv");
    EXPECT_EQ(t.MesDialogs[1]->MessageText, "line1\r\nline2");
    EXPECT_EQ(t.MesDialogs[1]->DialogFlag, 0);
    EXPECT_FALSE(t.MesDialogs[3].has_value()); // Count is files + 1
    EXPECT_TRUE(t.EthernetItem);               // the record's interface keeps its tab
    EXPECT_EQ(t.DebugPages, 1);
    EXPECT_EQ(t.PtrIDCheck, 0);
    // The BootIDCheck values were only ever written by hand in the file, so they must survive both
    // the load and the save to be found here.
    EXPECT_EQ(t.BootIDCheck.Enabled, 1);
    EXPECT_EQ(t.BootIDCheck.BootID, 0x20);
    EXPECT_EQ(t.BootIDCheck.MainFile, 2);
    EXPECT_EQ(t.BootIDCheck.BootVerStr, "B1.0");
    EXPECT_FALSE(ReadMutexSetting(path));
}

TEST_F(Settings, DefinitionFileCheck)
{
    const std::string main = work_.Write("main.mot", "x");
    const std::string boot = work_.Write("boot.mot", "x");
    // The extension is in capitals on purpose: the check for definition files must not depend on
    // case. The first two entries exist and the third does not.
    const std::string def =
        work_.Write("set.DEF", "[File]\nSheet=3\nFile0=" + main + "\nFile1=" + boot + "\nFile2=missing.mot\n");
    MainState attended;
    const LoadOutcome a = LoadSettings(attended, def, false, Env());
    // Mismatches are reported as positions counted from 0, so the missing File2 is 2.
    EXPECT_EQ(a.defMismatches, std::vector<int>{2});
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].text, GetMessageText(58, attended.Language));
    EXPECT_EQ(host_.boxes[0].kind, BoxKind::Caution);
    EXPECT_EQ(attended.RunResult, 0);

    // The fake host keeps its boxes for the whole test, so the caution above has to be cleared
    // before the checks that expect none.
    host_.boxes.clear();
    const std::string unattendedDef =
        work_.Write("u.def", "[Application]\nAutoWrite=1\n[File]\nSheet=2\nFile0=" + main + "\nFile1=nothere.mot\n");
    MainState unattended;
    // Passing true makes the load read the file's own AutoWrite=1, which turns this into an
    // unattended start. The same kind of mismatch then sets result 12 and asks to close, with no
    // box shown.
    LoadSettings(unattended, unattendedDef, true, Env());
    EXPECT_TRUE(host_.boxes.empty());
    EXPECT_EQ(unattended.RunResult, 12);
    EXPECT_TRUE(unattended.CloseRequested);

    // One that lists nothing ends an unattended start as well, naming the file
    // and why; attended, it leaves an empty list and no caution.
    std::string wide = "\xFF\xFE";
    // Builds little-endian UTF-16 by hand: after the byte order mark, each ASCII character is
    // followed by a zero byte. The braces matter, since std::string{ch, '\0'} is two characters
    // while parentheses would repeat '\0' ch times.
    for (const char ch : std::string("[File]\r\nSheet=1\r\nFile0=main.mot\r\n"))
        wide += std::string{ch, '\0'};
    const auto at = [this](const std::string& name) { return work_ / (name + ".def"); };
    const struct {
        std::string name;
        std::string text; // empty: a folder of that name, which opens but does not read
        OwnText why;
        std::string about;
    } nothing[] = {
        {"unreadable", "", OwnText::DefinitionUnreadable, at("unreadable")},
        {"UTF-16", wide, OwnText::DefinitionNotText, at("UTF-16")},
        {"no File section", "[Application]\nLanguage=2\n", OwnText::DefinitionNoFileSection, at("no File section")},
        {"no Sheet", "[File]\nFile0=" + main + "\n", OwnText::DefinitionSheetNone, at("no Sheet") + " has no Sheet"},
        {"Sheet out of range", "[File]\nSheet=-1\nFile0=" + main + "\n", OwnText::DefinitionSheetNone,
         "Sheet=-1 in " + at("Sheet out of range")},
    };
    for (const auto& c : nothing) {
        SCOPED_TRACE(c.name);
        if (c.text.empty())
            std::filesystem::create_directory(at(c.name));
        else
            work_.Write(c.name + ".def", c.text);
        MainState u;
        // Both are set as an unattended start would have them before the load, because none of
        // these files has an AutoWrite key that could do it.
        u.AutoWrite = 1;
        u.UnattendedStart = true;
        LoadSettings(u, at(c.name), false, Env());
        EXPECT_EQ(u.RunResult, 12);
        EXPECT_TRUE(u.CloseRequested);
        EXPECT_EQ(u.RunResultWhy, c.why);
        EXPECT_EQ(u.RunResultAbout, c.about);
        // The same file is loaded into a plain state, which counts as attended, so it must neither
        // set a result nor ask to close.
        MainState a;
        LoadSettings(a, at(c.name), false, Env());
        EXPECT_EQ(a.RunResult, 0);
        EXPECT_FALSE(a.CloseRequested);
    }
    EXPECT_TRUE(host_.boxes.empty());

    // By position: the list holding the names in another order fails.
    EXPECT_EQ(DefinitionFileMismatches({"/a/MAIN.mot", "/a/boot.mot"}, {"x/main.mot", "boot.mot"}, 2),
              std::vector<int>{});
    // Both names are present but swapped, so position 0 and position 1 are each reported.
    EXPECT_EQ(DefinitionFileMismatches({"/a/boot.mot", "/a/main.mot"}, {"main.mot", "boot.mot"}, 2),
              (std::vector<int>{0, 1}));
    // The first 32 entries match. The 33rd name has no listed file beside it, so index 32 is
    // reported without reading past the shorter list.
    EXPECT_EQ(
        DefinitionFileMismatches(std::vector<std::string>(32, "a.mot"), std::vector<std::string>(33, "a.mot"), 33),
        std::vector<int>{32});
}

TEST_F(Settings, DefinitionFilesThatListEachOtherDoNotRecurse)
{
    const std::string a = work_.Write("a.def", "[File]\nSheet=1\nFile0=" + (work_ / "b.def") + "\n");
    work_.Write("b.def", "[File]\nSheet=1\nFile0=" + a + "\n");
    int loads = 0;
    SettingsEnv env{programDir_.Path(), {}};
    // Plays the part of the file list by loading each definition file it is given. The lambda
    // holds env by reference and passes it on, so a nested load gets the same callback, and two
    // files that name each other would go round until the stack ran out.
    env.addFiles = [&](MainState& st, const std::vector<std::string>& names) {
        for (const auto& n : names)
            if (LowerExtension(n) == ".def" && std::filesystem::exists(n)) {
                ++loads;
                LoadSettings(st, n, false, env);
            }
    };
    MainState s;
    const LoadOutcome out = LoadSettings(s, a, false, env);
    EXPECT_TRUE(out.loaded);
    // The limit is deliberately loose. It only has to tell a chain that ends from one that does
    // not.
    EXPECT_LT(loads, 20);
    // Once a.def is being loaded, loading it again is refused.
    int inner = 0;
    // This callback runs while a.def is being loaded and tries to load it again. The inner call
    // gets a callback that does nothing, so its loaded flag alone tells whether the second load
    // was refused.
    SettingsEnv probe{programDir_.Path(), {}};
    probe.addFiles = [&](MainState& st, const std::vector<std::string>&) {
        inner += LoadSettings(st, a, false,
                              SettingsEnv{programDir_.Path(), [](MainState&, const std::vector<std::string>&) {}})
                     .loaded
            ? 1
            : 0;
    };
    LoadSettings(s, a, false, probe);
    EXPECT_EQ(inner, 0);
}

TEST(BootIDCheck, Usable)
{
    // The first value of a row must be nonzero, and the second passes at 0 and 255 but fails at -1
    // and 256. The next three are positions in the file list: 0, 1, 2 passes with three files but
    // not with two, and -1, a repeated 1, 1 or a falling 2, 1 is rejected.
    const struct {
        TBootIDCheck c;
        int files;
        bool usable;
    } cases[] = {
        {{1, 0, 0, 1, 2, ""}, 3, true},    {{1, 255, 0, 1, 2, ""}, 3, true}, {{0, 0, 0, 1, 2, ""}, 3, false},
        {{1, 256, 0, 1, 2, ""}, 3, false}, {{1, -1, 0, 1, 2, ""}, 3, false}, {{1, 0, 0, 1, 2, ""}, 2, false},
        {{1, 0, -1, 1, 2, ""}, 3, false},  {{1, 0, 1, 1, 2, ""}, 3, false},  {{1, 0, 0, 2, 1, ""}, 3, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BootIDCheckUsable(c.c, c.files), c.usable);
}

TEST(OneShotAutoWrite, ResetWritesOnlyAutoWrite)
{
    TempDir dir;
    // The text uses bare LF, while the expected result uses CR LF: the rewrite normalises line
    // ends but otherwise changes only the AutoWrite value.
    const std::string path = dir.Write("Romburn.ini", "[Application]\nAutoWrite=2\nLanguage=1\n[File]\nSheet=0\n");
    ASSERT_TRUE(ResetOneShotAutoWrite(path));
    EXPECT_EQ(ReadAll(path), "[Application]\r\nAutoWrite=0\r\nLanguage=1\r\n[File]\r\nSheet=0\r\n");
    // A file that does not exist is no failure, unlike one that exists and cannot be read. It is
    // created with just the one section and key.
    const std::string fresh = dir / "fresh.ini";
    ASSERT_TRUE(ResetOneShotAutoWrite(fresh));
    EXPECT_EQ(ReadAll(fresh), "[Application]\r\nAutoWrite=0\r\n");
}

// Both saves read the file first and write back every line they do not set.
// A file that is there but cannot be read would come back as only the keys
// written; one that cannot be written must not be left half written. Either
// way the file stays as it was, and the save says why.
TEST(SettingsSave, AFileThatCannotBeReadBackOrWrittenIsLeftAsItWas)
{
    TempDir dir;
    const std::string kept = "; bench 3\r\n[Application]\r\nAutoWrite=2\r\n[Communication]\r\nCOMPort=2\r\n"
                             "[File]\r\nSheet=1\r\nFile0=/fw/main.mot\r\n[Custom]\r\nOperator=ayse\r\n";
    // What stands at the file's name, as `ls -l` would show it.
    const auto seen = [](const std::string& path) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            return std::string("missing");
        if (S_ISLNK(st.st_mode))
            return "link to " + std::filesystem::read_symlink(path).string();
        if (S_ISFIFO(st.st_mode))
            return std::string("FIFO");
        if (S_ISDIR(st.st_mode))
            return std::string("folder");
        return ReadAll(path);
    };
    SmallDisk disk(dir / "disk");
    const struct {
        const char* name;
        std::function<std::string()> make; // the settings file's path
        // readBack is true when reading the old text failed and false when writing did. The error
        // beside it is an errno value or kNotRegularFile, and the two together choose the sentence
        // in said.
        SettingsSaveFailure failure;
        const char* said;
    } cases[] = {
        {"FIFO",
         [&] {
             ::mkfifo((dir / "fifo.ini").c_str(), 0644);
             return dir / "fifo.ini";
         },
         {true, kNotRegularFile},
         "It could not be read (not a regular file), so it was left as it was."},
        {"link to itself",
         [&] {
             ::symlink("loop.ini", (dir / "loop.ini").c_str());
             return dir / "loop.ini";
         },
         {true, ELOOP},
         "It could not be read (Too many levels of symbolic links), so it was left as it was."},
        {"folder",
         [&] {
             std::filesystem::create_directory(dir / "folder.ini");
             return dir / "folder.ini";
         },
         {true, EISDIR},
         "It could not be read (Is a directory), so it was left as it was."},
        {"full disk",
         [&] {
             // The file has to be written before the disk is filled, otherwise there would be no
             // old content for the failed save to preserve.
             const std::string path = disk.Write("Romburn.ini", kept);
             disk.Fill();
             return path;
         },
         {false, ENOSPC},
         "It could not be written (No space left on device) and was left as it was."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // GTEST_SKIP returns from the whole test body and not just from this pass, so the row that
        // may be skipped stands last, after the others have run.
        if (std::string(c.name) == "full disk" && !disk.Mounted())
            GTEST_SKIP() << "needs a tmpfs mount: " << disk.Failure();
        const std::string path = c.make();
        const std::string before = seen(path);
        const std::string folder = std::filesystem::path(path).parent_path();
        // Counts the folder's entries before the saves; a default-constructed iterator marks the
        // end. The same count afterwards shows that no temporary file was left behind.
        const auto files = std::distance(std::filesystem::directory_iterator(folder), {});

        MainState s;
        s.Language = kLangJapanese;
        SettingsSaveFailure failure;
        EXPECT_FALSE(SaveSettings(s, path, &failure));
        EXPECT_EQ(failure.readBack, c.failure.readBack);
        EXPECT_EQ(failure.error, c.failure.error);
        EXPECT_EQ(SettingsSaveFailureText(failure, kLangEnglish), c.said);
        // Cleared so that the error checked next must come from the second call and cannot be left
        // over from the first.
        failure = {};
        EXPECT_FALSE(ResetOneShotAutoWrite(path, &failure));
        EXPECT_EQ(failure.error, c.failure.error);

        // Compared after both saves have failed, so neither of them may have replaced a link, FIFO
        // or folder with a regular file.
        EXPECT_EQ(seen(path), before);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), files) << "nothing left over";
    }
    EXPECT_EQ(ReadAll(disk / "Romburn.ini"), kept);
}

} // namespace
} // namespace qv
