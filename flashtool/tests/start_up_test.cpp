/*
 * Checks how the command line decides the way the program starts. ParseCommandLine fills a
 * MainState and returns an outcome that says which kind of start it was and, if it failed, why. A
 * start without arguments reads the program's own settings, a single file starts from that file,
 * and options start an unattended write. The tests place files beside the program or in the
 * current folder to see where each is looked for, and the fake host's boxes show whether a start
 * would have waited for a person. A start that cannot go on must set a result and ask to close.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "engine/image/tests/srec_fixture.h"
#include "flashtool/core/firm_list.h"
#include "flashtool/core/start_up.h"
#include "flashtool/tests/shell_words.h"
#include "platform/fake_host.h"
#include "platform/scoped_current_folder.h"
#include "platform/temp_dir.h"

namespace qv {
namespace {

using testing_support::TempDir;
using testing_support::Words;

// Runs the start in a current folder of its own, as the program does.
class StartUp : public ::testing::Test {
protected:
    // Declaration order matters: host_ must exist before scope_, and cwd_ before inCwd_, which
    // takes its path. Destruction runs the other way, so the current folder is left before it is
    // deleted.
    StartUp() : scope_(host_) {}
    // Gives the start a program folder and an own settings path inside it. The last member,
    // addFiles, stays empty, and tests that need a real or fake file list set it themselves.
    StartEnv Env(bool japanese = false) const
    {
        return StartEnv{program_.Path(), program_ / "Romburn.ini", japanese, {}};
    }

    FakeHost host_;
    ScopedHost scope_;
    TempDir program_;
    TempDir cwd_;
    testing_support::ScopedCurrentFolder inCwd_{cwd_.Path()};
};

TEST_F(StartUp, OwnSettingsPath)
{
    EXPECT_EQ(OwnSettingsPath("/opt/bench/Romburn"), "/opt/bench/Romburn.ini");
    EXPECT_EQ(OwnSettingsPath("/opt/bench/Romburn.bin"), "/opt/bench/Romburn.ini");
}

TEST_F(StartUp, NoArgumentLoadsOwnFileAndTheOnlyDefinitionFile)
{
    program_.Write("Romburn.ini", "[Application]\nLanguage=2\nWindowState=1\n");
    program_.Write("fw.mot", "x");
    // Default=0 keeps the definition file from replacing the start-up values just read from the
    // own settings file, and its relative fw.mot is found beside the program.
    program_.Write("only.def", "[Application]\nDefault=0\n[File]\nSheet=1\nFile0=fw.mot\n");
    MainState s;
    const StartOutcome out = ParseCommandLine(s, {}, Env());
    EXPECT_EQ(out.kind, StartKind::NoArgument);
    EXPECT_TRUE(out.ownSettingsLoaded);
    EXPECT_EQ(out.definitionFile, program_ / "only.def");
    EXPECT_EQ(s.WindowState, 1);
    ASSERT_EQ(s.FirmFiles.size(), 1u);
    EXPECT_EQ(s.SaveOnExit, 1);
    EXPECT_EQ(s.Language, kLangEnglish);

    // With two definition files the choice is no longer clear, so neither is loaded. The capital
    // extension shows that the search ignores case.
    program_.Write("second.DEF", "[File]\nSheet=0\n");
    MainState t;
    const StartOutcome two = ParseCommandLine(t, {}, Env());
    EXPECT_TRUE(two.definitionFile.empty());
    EXPECT_TRUE(t.FirmFiles.empty());
}

TEST_F(StartUp, MotFileStartsAttendedWithoutReadingOwnSettings)
{
    // The own settings file carries AutoWrite=1 as a marker: if it were read, the start would turn
    // unattended and the checks below would fail.
    program_.Write("Romburn.ini", "[Application]\nAutoWrite=1\nLanguage=2\n");
    cwd_.Write("fw.mot", "x");
    MainState s;
    const StartOutcome out = ParseCommandLine(s, {"fw.mot"}, Env(true));
    EXPECT_EQ(out.kind, StartKind::SingleFile);
    EXPECT_FALSE(out.ownSettingsLoaded);
    EXPECT_EQ(s.AutoWrite, 0);
    EXPECT_EQ(s.UserLevel, 0);
    EXPECT_EQ(s.Language, kLangJapanese); // follows the system
    // Negotiation is 1 for a firmware file given alone, although the load of a missing settings
    // file leaves it at 0 and an option start sets it to 0.
    EXPECT_EQ(s.Comm.Negotiation, 1);
    EXPECT_EQ(s.Comm.BaudRate, 8);
    ASSERT_EQ(s.FirmFiles.size(), 1u);
}

TEST_F(StartUp, SettingsFileNamedOnTheCommandLine)
{
    // The blanks in the folder name check that a path passed as one argument is not split again.
    const std::string fw = cwd_.Write("dir with blank/fw.mot", "x");
    const std::string ini = cwd_.Write("dir with blank/Upload.ini",
                                       "[Application]\nLanguage=2\nWindowState=1\nUserLevel=1\nAutoWrite=2\n"
                                       "ResetMode=1\nShowDebug=1\n[File]\nFile0="
                                           + fw + "\nSheet=1\n");
    MainState s;
    const StartOutcome out = ParseCommandLine(s, {ini}, Env());
    EXPECT_EQ(out.kind, StartKind::SingleFile);
    EXPECT_FALSE(out.ownSettingsLoaded);
    // Unlike a plain firmware file, a settings file brings its own start values, so this start is
    // unattended although no option was given.
    EXPECT_EQ(s.AutoWrite, 2);
    EXPECT_EQ(s.UserLevel, 1);
    EXPECT_EQ(s.WindowState, 1);
    EXPECT_EQ(s.DebugPages, 1); // the file's debug keys show the controls again
    EXPECT_EQ(s.FirmFiles.size(), 1u);
}

// A settings file named on the command line that gives nothing to read:
// where a window shows, a caution names it and why, and the start goes on
// attended at the defaults; where none can, the start ends with 12, naming it.
TEST_F(StartUp, ASettingsFileThatCannotBeReadIsNamed)
{
    // UTF-16 with a byte order mark: each character is followed by a zero byte, so a reader that
    // expects plain text finds no key in it.
    std::string wide = "\xFF\xFE";
    for (const char ch : std::string("[Application]\r\nAutoWrite=1\r\n"))
        wide += std::string{ch, '\0'};
    const struct {
        const char* name;
        // Called twice for each row, once with windows and once without, in the same folder. A
        // maker must therefore cope with its file already being there: create_directories accepts
        // an existing folder, and the FIFO is made only if it is absent.
        std::function<std::string()> make;
        OwnText what;
        std::string why;
    } cases[] = {
        {"a folder",
         [this] {
             std::filesystem::create_directories(cwd_ / "folder.ini");
             return cwd_ / "folder.ini";
         },
         OwnText::SettingsFileUnreadable, "Is a directory"},
        // An open that waited for a writer would hold the start for ever.
        {"a FIFO",
         [this] {
             const std::string fifo = cwd_ / "fifo.ini";
             if (!std::filesystem::exists(fifo)) {
                 EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
             }
             return fifo;
         },
         OwnText::SettingsFileUnreadable, "not a regular file"},
        {"UTF-16", [&] { return cwd_.Write("wide.def", wide); }, OwnText::SettingsFileUtf16, ""},
    };
    for (const auto& c : cases)
        for (const bool windows : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (windows ? ", windows show" : ", no window shows"));
            // The boxes would otherwise pile up over the passes and break the check for exactly
            // one.
            host_.boxes.clear();
            const std::string path = c.make();
            MainState s;
            StartEnv env = Env();
            env.windowsShown = windows;
            const StartOutcome out = ParseCommandLine(s, {path}, env);
            // unreadSettings is an optional that the next lines dereference, so the test has to
            // stop here if it is empty.
            ASSERT_TRUE(out.unreadSettings);
            EXPECT_EQ(out.unreadSettings->file, path);
            EXPECT_EQ(out.unreadSettings->what, c.what);
            EXPECT_EQ(out.unreadSettings->why, c.why);
            // The box holds the message, the path and the reason on lines of their own. The last
            // line is left out when there is no reason, as for UTF-16.
            const std::string text =
                GetOwnText(c.what, kLangEnglish) + "\n" + path + (c.why.empty() ? "" : "\n" + c.why);
            if (windows) {
                ASSERT_EQ(host_.boxes.size(), 1u);
                EXPECT_EQ(host_.boxes[0].text, text);
                EXPECT_EQ(host_.boxes[0].kind, BoxKind::Caution);
                EXPECT_EQ(s.AutoWrite, 0);
                EXPECT_EQ(s.RunResult, 0);
                EXPECT_FALSE(s.CloseRequested);
            } else {
                EXPECT_TRUE(host_.boxes.empty());
                // AutoWrite must be nonzero although the file could not supply it, so that
                // whatever follows treats the start as unattended and opens no box.
                EXPECT_NE(s.AutoWrite, 0);
                EXPECT_EQ(s.RunResult, 12);
                EXPECT_TRUE(s.CloseRequested);
                EXPECT_EQ(s.RunResultWhy, c.what);
                // The same facts as in the box, but on one line: the path alone, or the path, a
                // colon and the reason.
                EXPECT_EQ(s.RunResultAbout, c.why.empty() ? path : path + ": " + c.why);
            }
        }
    // A settings file that reads is no such case, nor is one read as empty by right (no keys at all).
    MainState s;
    // An empty file has no keys but was read successfully, so it must not be reported as
    // unreadable.
    EXPECT_FALSE(ParseCommandLine(s, {cwd_.Write("empty.ini", "")}, Env()).unreadSettings);
}

TEST_F(StartUp, OptionStart)
{
    program_.Write("fw.mot", "x");
    MainState s;
    // The file exists only beside the program: the option start finds it there.
    const StartOutcome out = ParseCommandLine(s, Words("-c3 -b115200 -pe -t m fw.mot"), Env());
    EXPECT_EQ(out.kind, StartKind::Options);
    EXPECT_FALSE(out.optionFileMissing);
    EXPECT_EQ(s.AutoWrite, 1);
    EXPECT_EQ(s.UserLevel, 1);
    // Ports are counted from 1 on the command line and from 0 in the state, so -c3 is stored as 2.
    EXPECT_EQ(s.Comm.COMPort, 2);
    // The rate is stored as its index, and 115200 has index 12.
    EXPECT_EQ(s.Comm.BaudRate, 12);
    EXPECT_EQ(s.Comm.Parity, 2);
    EXPECT_EQ(s.Comm.Negotiation, 0);
    EXPECT_TRUE(s.CheckBox12Checked);
    EXPECT_FALSE(s.CheckBox11Visible);
    EXPECT_TRUE(s.QVPrinterItem);
    ASSERT_EQ(s.FirmFiles.size(), 1u);
    EXPECT_EQ(s.FirmFiles[0].FilePath, program_ / "fw.mot");
    EXPECT_EQ(s.RunResult, 0);
    EXPECT_FALSE(s.CloseRequested);
}

TEST_F(StartUp, OptionStartWithDefinitionFileStaysUnattended)
{
    // A complete S-record text is needed here because FirmFileList loads the file for real. The
    // single x used in other tests would be refused.
    cwd_.Write("fw.mot", testing_support::SFile::S2().Header().Run(0x1000, 16).Term().Text());
    // The definition file's own start settings come in with it; the option start's win.
    for (const char* autoWrite : {"", "AutoWrite=0\n", "AutoWrite=1\n", "AutoWrite=2\n"}) {
        SCOPED_TRACE(autoWrite);
        cwd_.Write("job.def",
                   std::string("[Application]\n") + autoWrite
                       + "WindowState=2\nUserLevel=0\nLanguage=2\n[File]\nSheet=1\nFile0=fw.mot\n");
        MainState s;
        // The list is bound to this pass's state, and env holds the adder taken from it, so both
        // are made anew for each value of AutoWrite.
        FirmFileList list(s, SettingsEnv{program_.Path(), {}});
        StartEnv env = Env(true);
        env.addFiles = list.Adder();
        const StartOutcome out = ParseCommandLine(s, Words("-c 1 -b 9600 job.def"), env);
        EXPECT_EQ(out.kind, StartKind::Options);
        // An option start always writes once the file is listed. A definition file with
        // AutoWrite=0 must not turn it into an attended start, and one with AutoWrite=2 must not
        // change the kind.
        EXPECT_EQ(s.AutoWrite, 1);
        EXPECT_EQ(s.UserLevel, 1);
        // The file asks for WindowState=2, but the option start keeps its own 0.
        EXPECT_EQ(s.WindowState, 0);
        EXPECT_EQ(s.Language, kLangJapanese); // follows the system, not the file's English
        EXPECT_EQ(s.FirmFiles.size(), 1u);
        EXPECT_EQ(s.RunResult, 0);
    }
}

// Whatever the definition file's own AutoWrite says, an option start that
// names it checks its list as an unattended start does: no caution waits on a
// person, and the start ends before any write, naming the listed file.
TEST_F(StartUp, OptionStartWithDefinitionFileChecksItsListUnattended)
{
    const std::string fw = testing_support::SFile::S2().Header().Run(0x1000, 16).Term().Text();
    cwd_.Write("fw.mot", fw);
    // Half of the text has lost the termination record at its end. The file exists but does not
    // load, which is a different failure from a missing one.
    cwd_.Write("bad.mot", fw.substr(0, fw.size() / 2));
    // In the last row Sheet promises three entries and only File0 is there, so the first gap,
    // File1, is the one named. whyId is 0 where no file was found to refuse, and 54 where the list
    // refused a damaged one.
    const struct {
        const char* name;
        const char* files;
        std::string about;
        std::int32_t whyId; // the list's refusal of a file that was there
    } cases[] = {
        {"missing", "Sheet=2\nFile0=fw.mot\nFile1=absent.mot\n", "absent.mot (File1 of " + cwd_ / "job.def)", 0},
        {"corrupt", "Sheet=2\nFile0=fw.mot\nFile1=bad.mot\n", cwd_ / "bad.mot", 54},
        {"Sheet beyond the entries", "Sheet=3\nFile0=fw.mot\n", cwd_ / "job.def has no File1", 0},
    };
    for (const auto& c : cases)
        for (const char* autoWrite : {"", "AutoWrite=0\n"}) {
            SCOPED_TRACE(std::string(c.name) + " " + autoWrite);
            cwd_.Write("job.def", std::string("[Application]\n") + autoWrite + "UserLevel=0\n[File]\n" + c.files);
            MainState s;
            FirmFileList list(s, SettingsEnv{program_.Path(), {}});
            StartEnv env = Env();
            env.addFiles = list.Adder();
            ParseCommandLine(s, Words("-c 1 job.def"), env);
            EXPECT_EQ(s.RunResult, 12);
            EXPECT_EQ(s.RunResultAbout, c.about);
            EXPECT_EQ(s.RunResultWhyId, c.whyId);
            EXPECT_TRUE(s.CloseRequested);
            EXPECT_NE(s.AutoWrite, 0);
            EXPECT_TRUE(host_.boxes.empty());
        }
}

TEST_F(StartUp, OptionStartWithoutFirmwareEndsAsFailure)
{
    // The rows fail for different reasons: the file is missing, -u takes fw.mot as its own
    // argument, or no file follows at all. In the last one Words splits at the blank and keeps the
    // quotes, so neither piece names a file.
    const char* texts[] = {"-c 2 missing.mot", "-u fw.mot", "-c 2", "\"/some path/x.ini\""};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        MainState s;
        const StartOutcome out = ParseCommandLine(s, Words(text), Env());
        EXPECT_TRUE(out.optionFileMissing);
        EXPECT_EQ(s.RunResult, kIdFileNotFound);
        EXPECT_TRUE(s.CloseRequested);
        EXPECT_NE(s.AutoWrite, 0); // unattended: no box may wait
        EXPECT_TRUE(s.FirmFiles.empty());
        EXPECT_EQ(s.Comm.COMPort, 0); // nothing applied
    }
    MainState s;
    cwd_.Write("fw.mot", "x");
    // fw.mot exists here, but the first argument alone passes the 511 characters from which
    // options are read, so the start must fail instead of working with a line cut short.
    ParseCommandLine(s, {std::string(600, 'a'), "fw.mot"}, Env());
    EXPECT_EQ(s.RunResult, kIdFileNotFound);
    EXPECT_TRUE(host_.boxes.empty());
    // An empty argument names no file, not the program's folder.
    MainState e;
    const StartOutcome empty = ParseCommandLine(e, {"-c", "2", ""}, Env());
    EXPECT_TRUE(empty.optionFileMissing);
    // The empty argument appears as a pair of quotes, so the message still shows what was looked
    // for.
    EXPECT_EQ(empty.missingFileReason,
              "\"\" is no file in the current folder, nor in the program's folder (" + program_.Path() + ").");
    EXPECT_EQ(e.RunResult, kIdFileNotFound);
}

TEST_F(StartUp, OptionStartWithAnAddressThatIsNoneEndsWith10)
{
    cwd_.Write("fw.mot", "x");
    // The address is given once apart from its option and once joined to it. One has a number
    // above 255 and the other only three numbers.
    for (const char* text : {"-e 300.1.1.1 fw.mot", "-c 2 -E1.2.3 fw.mot"}) {
        SCOPED_TRACE(text);
        MainState s;
        const StartOutcome out = ParseCommandLine(s, Words(text), Env());
        // The refused option is reported with a blank before its value however it was typed, and
        // with its letter in the case used: -E1.2.3 becomes -E 1.2.3.
        EXPECT_EQ(out.refusedAddress, text[1] == 'e' ? "-e 300.1.1.1" : "-E 1.2.3");
        EXPECT_FALSE(out.optionFileMissing);
        EXPECT_EQ(s.RunResult, kIdPortNotOpened);
        EXPECT_TRUE(s.CloseRequested);
        EXPECT_NE(s.AutoWrite, 0);
        EXPECT_TRUE(s.FirmFiles.empty());
        EXPECT_EQ(s.Comm.IF, kIfSerial); // nothing applied
        EXPECT_EQ(s.Comm.COMPort, 0);
    }
    // Without a file to write, the missing file is what the start says.
    MainState s;
    // Both the address and the file are wrong here. The missing file is checked first and decides
    // the result.
    EXPECT_TRUE(ParseCommandLine(s, Words("-e 300.1.1.1 missing.mot"), Env()).optionFileMissing);
    EXPECT_EQ(s.RunResult, kIdFileNotFound);
    EXPECT_EQ(RefusedAddressReason("-e 300.1.1.1"),
              "-e 300.1.1.1: no network board address; give four numbers from 0 to 255, as in 192.168.1.20.");
}

TEST_F(StartUp, OptionStartWithoutFirmwareNamesTheArgumentItCouldNotUse)
{
    // The reason points at the argument that most likely went wrong: one read as options, or one
    // swallowed by the option before it. A lone -- gives nothing to name, so that row has only the
    // general sentence.
    const struct {
        std::string text;
        std::string reason;
    } cases[] = {
        {"--help", "No firmware file follows the options: \"--help\" was read as options."},
        {"-x", "No firmware file follows the options: \"-x\" was read as options."},
        {"-c 2 -x", "No firmware file follows the options: \"-x\" was read as options."},
        {"-u fw.mot", "No firmware file follows the options: \"fw.mot\" was taken as the argument of -u."},
        {"-c 2 --", "No firmware file follows the options."},
        {"-c 2 missing.mot",
         "\"missing.mot\" is no file in the current folder, nor in the program's folder (" + program_.Path() + ")."},
        {std::string(600, 'a'), "The command line has 600 characters; options are read from at most 511."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        MainState s;
        const StartOutcome out = ParseCommandLine(s, Words(c.text), Env());
        EXPECT_TRUE(out.optionFileMissing);
        EXPECT_EQ(out.missingFileReason, c.reason);
    }
}

// One start writes one file: anything after it ends the start before any
// write rather than being dropped. A path with blanks is still one file.
TEST_F(StartUp, ArgumentsAfterTheFirmwareFileEndTheStart)
{
    cwd_.Write("a.mot", "x");
    cwd_.Write("b.mot", "x");
    // The end shared by all the rows. Each row puts the leftover arguments in front, with follows
    // for one and follow for several.
    const std::string why = " the firmware file \"a.mot\": one start writes one firmware file (a definition file or an "
                            "archive can list several).";
    const struct {
        const char* text;
        std::string about;
        std::string reason;
    } cases[] = {
        {"-c 2 a.mot b.mot", "b.mot", "\"b.mot\" follows" + why},
        {"a.mot b.mot", "b.mot", "\"b.mot\" follows" + why},
        {"a.mot missing.mot", "missing.mot", "\"missing.mot\" follows" + why},
        {"a.mot -c 2", "-c 2", "\"-c\", \"2\" follow" + why},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        MainState s;
        const StartOutcome out = ParseCommandLine(s, Words(c.text), Env());
        EXPECT_EQ(out.kind, StartKind::Options);
        // For a.mot -c 2 the reason quotes each leftover argument, while RunResultAbout joins them
        // with a blank into -c 2.
        EXPECT_EQ(out.leftoverReason, c.reason);
        EXPECT_EQ(s.RunResult, kIdFileNotFound);
        EXPECT_EQ(s.RunResultAbout, c.about);
        EXPECT_EQ(s.RunResultWhy, OwnText::ArgumentsLeftOver);
        EXPECT_TRUE(s.CloseRequested);
        EXPECT_NE(s.AutoWrite, 0);
        EXPECT_TRUE(s.FirmFiles.empty());
    }
    // Now a file exists whose name is the whole line. The same two words then mean that one file,
    // so the joined line must be tried as a path before it is split.
    cwd_.Write("a.mot b.mot", "x");
    MainState s;
    const StartOutcome one = ParseCommandLine(s, Words("a.mot b.mot"), Env());
    EXPECT_EQ(one.kind, StartKind::SingleFile);
    EXPECT_TRUE(one.leftoverReason.empty());
    ASSERT_EQ(s.FirmFiles.size(), 1u);
    EXPECT_EQ(s.FirmFiles[0].FileName, "a.mot b.mot");
    EXPECT_EQ(s.RunResult, 0);
}

TEST_F(StartUp, OptionStartAddsItsFileAsAnUnattendedStart)
{
    cwd_.Write("fw.mot", "x");
    StartEnv env = Env();
    // Starts at a value the state should not hold, so a callback that was never run would be
    // noticed.
    int autoWriteSeen = -1;
    // The list page refuses an incomplete file with a caution, which an
    // unattended start must not wait on.
    env.addFiles = [&](MainState& s, const std::vector<std::string>&) {
        autoWriteSeen = s.AutoWrite;
        // Boxes() carries the state's own rule for showing boxes, so AutoWrite has to be set
        // before the files are added. If it were set afterwards, this caution would wait for an
        // answer.
        ShowMessageId(54, BoxKind::Caution, s.Boxes());
    };
    MainState s;
    ParseCommandLine(s, Words("-c 2 fw.mot"), env);
    EXPECT_EQ(autoWriteSeen, 1);
    EXPECT_TRUE(host_.boxes.empty());
    EXPECT_EQ(s.AutoWrite, 1);
}

// The list notes what it refused while an unattended start filled it; the
// start ends on the first refusal no listed file stands in for.
TEST_F(StartUp, AnUnattendedStartThatLostAFileEndsWithTheRefusal)
{
    cwd_.Write("fw.mot", "x");
    const struct {
        const char* name;
        // A refusal holds the message number, the path, the file name and sometimes a text of its
        // own. FW.mot in the list makes up for a refused fw.mot, as case is ignored. In the last
        // row nothing listed replaces a.txt, so its 40 ends the start and the later 52 is not
        // used.
        std::vector<ListRefusal> refused;
        std::vector<std::string> listed;
        std::int32_t result;
        std::string about;
        std::optional<OwnText> why;
    } cases[] = {
        {"nothing lost", {}, {"fw.mot"}, 0, "", {}},
        {"a file that does not load", {{54, "/in/fw.mot", "fw.mot", {}}}, {}, 54, "/in/fw.mot", {}},
        {"found in a later place", {{54, "/in/fw.mot", "fw.mot", {}}}, {"FW.mot"}, 0, "", {}},
        {"the first loss counts",
         {{40, "/in/a.txt", "a.txt", OwnText::NotFirmwareFile}, {52, "/in/x.zip: b/fw.mot", "", {}}},
         {"fw.mot"},
         40,
         "/in/a.txt",
         OwnText::NotFirmwareFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartEnv env = Env();
        // Stands in for the list page: it records the refusals and adds entries by name only, so
        // the row alone decides what was lost.
        env.addFiles = [&c](MainState& s, const std::vector<std::string>&) {
            s.Refused = c.refused;
            for (const std::string& name : c.listed) {
                TFirmFile f;
                f.FileName = name;
                s.FirmFiles.push_back(f);
            }
        };
        MainState s;
        ParseCommandLine(s, Words("-c 2 fw.mot"), env);
        EXPECT_EQ(s.RunResult, c.result);
        // Closing is requested only along with a result; a start that lost nothing goes on to its
        // write.
        EXPECT_EQ(s.CloseRequested, c.result != 0);
        EXPECT_EQ(s.RunResultAbout, c.about);
        EXPECT_EQ(s.RunResultWhy, c.why);
    }
}

} // namespace
} // namespace qv
