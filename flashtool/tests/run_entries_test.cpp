// The run's list entries made from the listed files: loading, refusal of
// incomplete descriptions, and the kind order of the file list.
#include <gtest/gtest.h>

#include "message_sink.h"
#include "message_table.h"
#include "run_entries.h"
#include "settings.h"
#include "temp_dir.h"
#include "test_firmware.h"

namespace qv {
namespace {

using testing_support::TempDir;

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

TEST(RunEntries, LoadedInKindOrderAndUnloadableFilesLeftOut)
{
    TempDir dir;
    auto write = [&](const std::string& name, const sim::TestFirmware& fw) {
        const std::string p = dir / name;
        EXPECT_TRUE(sim::WriteTestFirmware(p, fw));
        return p;
    };
    MainState s;
    s.AutoWrite = 1;
    s.Files = {write("main.mot", Fw('M', "2.00")),
               write("other.mot", Fw('F', "9.00")),
               write("plain.mot", Fw('M', "", 255)), // a main program without a known version
               write("boot.mot", Fw('B', "B2.00")),
               dir.Write("broken.mot", "not an S-record file\r\n"),
               dir / "missing.mot",
               write("rewrite.mot", Fw('R', "R1.00"))};

    std::vector<UnshownMessage> said;
    ScopedMessageSink sink([&said](const UnshownMessage& m) { said.push_back(m); });
    const std::vector<RunFileEntry> e = LoadRunEntries(s);
    // No box for the files that do not load, but the unattended run says why they are gone.
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0].text, GetMessageText(54, kLangEnglish));
    EXPECT_EQ(said[0].about, dir / "broken.mot");
    EXPECT_EQ(said[1].text, GetMessageText(12, kLangEnglish));
    EXPECT_EQ(said[1].about, dir / "missing.mot");
    std::vector<std::string> names;
    for (const auto& x : e)
        names.push_back(x.FileName);
    EXPECT_EQ(names, (std::vector<std::string>{"rewrite.mot", "boot.mot", "main.mot", "plain.mot", "other.mot"}));

    const RunFileEntry& main = e[2];
    EXPECT_EQ(main.FilePath, dir / "main.mot");
    EXPECT_EQ(main.Title, "TITLE M");
    EXPECT_EQ(main.PtrName, "QV-T100");
    EXPECT_EQ(main.FileType, 'M');
    EXPECT_EQ(main.VerID, 3);
    EXPECT_EQ(main.VerStr, "2.00");
    EXPECT_TRUE(main.HasInfo06);
    EXPECT_TRUE(main.TrueMain);
    EXPECT_EQ(main.HeaderID, 0x20);
    EXPECT_FALSE(e[3].TrueMain);
    EXPECT_EQ(e[1].FileType, 'B');
}

TEST(RunEntries, DefinitionFileIsCheckedAgainstTheListAsItIsKept)
{
    TempDir dir;
    ASSERT_TRUE(sim::WriteTestFirmware(dir / "boot.mot", Fw('B', "B2.00")));
    ASSERT_TRUE(sim::WriteTestFirmware(dir / "main.mot", Fw('M', "2.00")));
    dir.Write("broken.mot", "not an S-record file\r\n");
    const SettingsEnv env{dir.Path(), AddListedFirmFiles};
    auto load = [&](const std::string& files) {
        MainState s;
        const std::string def = dir.Write("job.def", "[Application]\r\nAutoWrite=1\r\n[File]\r\n" + files);
        LoadSettings(s, def, false, env);
        return s;
    };

    MainState inOrder = load("Sheet=2\r\nFile0=boot.mot\r\nFile1=main.mot\r\n");
    EXPECT_EQ(inOrder.RunResult, 0);
    EXPECT_FALSE(inOrder.CloseRequested);
    EXPECT_EQ(inOrder.Files, (std::vector<std::string>{dir / "boot.mot", dir / "main.mot"}));

    // The list puts the boot program first: position 0 no longer holds main.mot.
    MainState reordered = load("Sheet=2\r\nFile0=main.mot\r\nFile1=boot.mot\r\n");
    EXPECT_EQ(reordered.Files, (std::vector<std::string>{dir / "boot.mot", dir / "main.mot"}));
    EXPECT_EQ(reordered.RunResult, 12);
    EXPECT_TRUE(reordered.CloseRequested);

    // A listed file that does not load never enters the list: the unattended
    // start ends with 12 instead of writing the rest as if complete.
    MainState broken = load("Sheet=2\r\nFile0=boot.mot\r\nFile1=broken.mot\r\n");
    EXPECT_EQ(broken.Files, (std::vector<std::string>{dir / "boot.mot"}));
    EXPECT_EQ(broken.RunResult, 12);
    EXPECT_TRUE(broken.CloseRequested);
}

TEST(RunEntries, KindOrderAndRefusalRules)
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
