/*
 * Pins down how ProfileFile reads, edits and saves INI text. Some tests feed text straight in
 * through SetText and look at values or Lines(); others go through a real file with Load, write
 * calls and Save, then compare the exact bytes on disk. Edits change the lines held in memory, and
 * the disk changes only at Save.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/profile_file.h"
#include "platform/temp_dir.h"
#include "platform/text_codec.h"

namespace qv {
namespace {

using testing_support::ReadAll;
using testing_support::TempDir;
using namespace std::string_literals;

// Hexadecimal covers the full 32-bit pattern, so 0xFFFFFFFF wraps to -1, while decimal must fit
// the signed range, so 2147483648 is refused. A sign is applied before the wrap: -0xFFFFFFFF is
// -4294967295, whose low 32 bits are 1.
TEST(ProfileFile, IntegerForms)
{
    const struct {
        const char* text;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"12", 12},
        {"-7", -7},
        {"+3", 3},
        {" 42 ", 42},
        {"0x1F", 31},
        {"0X1f", 31},
        {"$10", 16},
        {"-0x10", -16},
        {"0xFFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {"12abc", std::nullopt},
        {"abc", std::nullopt},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"1.5", std::nullopt},
        {"0x100000000", std::nullopt},
        // Negating the smallest 32-bit value is done in wide arithmetic.
        {"-0x80000000", INT32_MIN},
        {"-$80000000", INT32_MIN},
        {"-0xFFFFFFFF", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseProfileInteger(c.text), c.value) << '"' << c.text << '"';
}

TEST(ProfileFile, ReadsCaseInsensitiveWithDefaultsAndRanges)
{
    ProfileFile f;
    // The text mixes CR LF with bare LF and pads a key and its value with blanks, so the reads
    // below also cover trimming.
    f.SetText("; comment\r\n[application]\r\n  LANGUAGE = 2 \r\nBaud=13\nBad=x\r\n[Other]\r\nLanguage=1\r\n"
              "[Application]\r\nLater=5\r\n");
    EXPECT_EQ(f.ReadInteger("Application", "language", 9), 2);
    EXPECT_EQ(f.ReadInteger("APPLICATION", "Missing", 9), 9);
    EXPECT_EQ(f.ReadInteger("Application", "Bad", 9), 9);       // not a number: the default
    EXPECT_EQ(f.ReadRange("Application", "Baud", 8, 0, 12), 0); // out of range: 0, not the default
    EXPECT_EQ(f.ReadRange("Application", "Missing", 8, 0, 12), 8);
    // Any non-zero number reads as true and comes back as 1, here from 13.
    EXPECT_EQ(f.ReadBool("Application", "Baud", 0), 1);
    EXPECT_EQ(f.ReadInteger("Missing", "Language", 4), 4);
    // The first section of a name is the one read.
    EXPECT_EQ(f.ReadInteger("Application", "Later", 0), 0);
}

// Line ends, NULs and marks that editors and other tools leave in a file.
TEST(ProfileFile, OddLineEndsNulsAndMarks)
{
    const struct {
        const char* name;
        // A std::string with the s suffix keeps the bytes after an embedded NUL; a plain char
        // pointer would end there and the NUL cases would test nothing.
        std::string text;
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"stray CR before CR LF", "[History]\r\nHistoryFile=hist.csv\r\r\nNext=1\r\n", "History", "HistoryFile",
         "hist.csv"},
        {"CR alone ends a line", "[S]\rK=v\rJ=w\r", "S", "J", "w"},
        {"NUL cuts the value", "[File]\nFile0=/etc/passwd\0.mot\n"s, "File", "File0", "/etc/passwd"},
        {"NUL then blanks", "[File]\nFile0=fw.mot\0 x.MOT \n"s, "File", "File0", "fw.mot"},
        {"byte-order mark before a cp932 text", "\xEF\xBB\xBF[Message]\r\nMes0=\x8F\x91\x82\xAB\r\n", "Message", "Mes0",
         "書き"},
        {"'=' inside the value", "[Message]\r\nMes0=Press A=OK\r\n", "Message", "Mes0", "Press A=OK"},
    };
    for (const auto& c : cases) {
        ProfileFile f;
        // SetText is given decoded text here, so the byte-order mark and cp932 cases depend on
        // DecodeFileText running first.
        f.SetText(DecodeFileText(c.text));
        EXPECT_EQ(f.ReadString(c.section, c.key, "(missing)"), c.value) << c.name;
    }
}

// Several sections or keys of one name: the first is read and written, and a
// section erase takes every one of them.
TEST(ProfileFile, RepeatedSectionsAndKeys)
{
    ProfileFile f;
    f.SetText("top=1\n[A]\nk=1\nk=2\n\n[a]\nk=3\nj=4\n[B]\nb=1\n[ A ]\nx=5\n");
    EXPECT_EQ(f.ReadString("A", "K", ""), "1");
    // j exists only in the second [a], and the lookup does not go on to it.
    EXPECT_EQ(f.ReadString("A", "j", "none"), "none");
    EXPECT_EQ(f.ReadString("", "top", "none"), "none"); // lines before the first section belong to none
    // Only the value of the first k in the first [A] changes; k=2 and the later section stay as
    // they were.
    f.WriteString("a", "k", "7");
    // A new key goes after the section's last filled line, before the blank line that separates it
    // from the next section.
    f.WriteString("A", "new", "8");
    EXPECT_EQ(f.Lines(),
              (std::vector<std::string>{"top=1", "[A]", "k=7", "k=2", "new=8", "", "[a]", "k=3", "j=4", "[B]", "b=1",
                                        "[ A ]", "x=5"}));
    // Names are compared without case and without the blanks inside the brackets, so [A], [a] and
    // [ A ] all go, each with its keys and blank lines.
    f.EraseSection("a");
    EXPECT_EQ(f.Lines(), (std::vector<std::string>{"top=1", "[B]", "b=1"}));
    EXPECT_EQ(f.ReadString("A", "x", "none"), "none");
    // No [A] is left, so the section is made again at the end of the file, whereas c below joins
    // the existing [B].
    f.WriteString("A", "k", "9");
    f.WriteString("b", "c", "2");
    EXPECT_EQ(f.Lines(), (std::vector<std::string>{"top=1", "[B]", "b=1", "c=2", "[A]", "k=9"}));
    EXPECT_EQ(f.ReadString("a", "K", ""), "9");
    f.EraseSection("missing");
    EXPECT_EQ(f.Lines().size(), 6u);
}

TEST(ProfileFile, ValueLimit)
{
    ProfileFile f;
    // J holds 2046 + 3 = 2049 bytes, and the limit falls inside its last, three-byte character.
    // That character must be dropped whole, or the value would end in broken UTF-8.
    f.SetText("[S]\nK=" + std::string(3000, 'v') + "\nJ=" + std::string(2046, 'a') + "\xE3\x81\x82\n");
    EXPECT_EQ(f.ReadString("S", "K", "").size(), ProfileFile::kMaxValue);
    EXPECT_EQ(f.ReadString("S", "J", ""), std::string(2046, 'a')); // not cut inside a character
}

TEST(ProfileFile, WritesKeepOtherLinesAndUseCrLf)
{
    TempDir dir;
    const std::string path = dir.Write("a.ini", "; keep me\n[App]\nlanguage=1\nOdd line\n\n[File]\nFile0=x\n");
    ProfileFile f(path);
    ASSERT_TRUE(f.Load());
    f.WriteInteger("APP", "Language", 2);
    f.WriteInteger("App", "New", 7);
    // Each of CR and LF becomes one blank, giving two between a and b; written raw they would
    // split the value over two lines of the file.
    f.WriteString("Fresh", "Key", "a\r\nb");
    f.EraseSection("file");
    ASSERT_TRUE(f.Save());
    // Comments, the line without '=' and the key's original spelling survive, and every line end
    // becomes CR LF. The blank line stays because it belongs to [App], not to the erased [File].
    EXPECT_EQ(ReadAll(path), "; keep me\r\n[App]\r\nlanguage=2\r\nOdd line\r\nNew=7\r\n\r\n[Fresh]\r\nKey=a  b\r\n");
}

TEST(ProfileFile, SaveIsAtomicAndRespectsReadOnlyFiles)
{
    TempDir dir;
    const std::string path = dir.Write("b.ini", "[A]\nX=1\n");
    ::chmod(path.c_str(), 0640);
    ProfileFile f(path);
    f.Load();
    f.WriteInteger("A", "X", 2);
    ASSERT_TRUE(f.Save());
    struct stat st {};
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u); // the mode of the replaced file is kept
    int entries = 0;
    // Counting the folder's regular files would reveal a temporary file that Save left beside the
    // target.
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        entries += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 1); // no temporary file left

    {
        ::chmod(path.c_str(), 0440);
        // The edit stays in memory, but the read-only file must keep the bytes of the previous
        // save.
        f.WriteInteger("A", "X", 3);
        EXPECT_FALSE(f.Save());
        EXPECT_EQ(ReadAll(path), "[A]\r\nX=2\r\n");
    }
    // Save does not create missing parent folders; it reports failure.
    ProfileFile missingDir(dir / "no/such/dir/c.ini");
    missingDir.WriteInteger("A", "X", 1);
    EXPECT_FALSE(missingDir.Save());
}

TEST(ProfileFile, ReadsCp932WhenNotUtf8)
{
    TempDir dir;
    // "[Message]\r\nMes0=" followed by "書き込み" in cp932.
    const std::string path = dir.Write("j.ini", "[Message]\r\nMes0=\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\r\n");
    ProfileFile f(path);
    ASSERT_TRUE(f.Load());
    EXPECT_EQ(f.ReadString("Message", "Mes0", ""), "書き込み");
    // Saving without any edit is enough to convert the file.
    ASSERT_TRUE(f.Save());
    EXPECT_EQ(ReadAll(path), "[Message]\r\nMes0=書き込み\r\n"); // written back as UTF-8

    const std::string utf8 = dir.Write("u.ini", "\xEF\xBB\xBF[Message]\nMes0=書き込み\n");
    ProfileFile g(utf8);
    g.Load();
    EXPECT_EQ(g.ReadString("message", "mes0", ""), "書き込み");
}

TEST(ProfileFile, MissingFileReadsAsDefaultsAndIsCreatedOnSave)
{
    TempDir dir;
    ProfileFile f(dir / "new.ini");
    // A failed Load leaves an object that can still be used: reads give their defaults and writes
    // build the file from nothing.
    EXPECT_FALSE(f.Load());
    EXPECT_EQ(f.ReadInteger("Application", "Mutex", 1), 1);
    f.WriteInteger("Application", "AutoWrite", 0);
    ASSERT_TRUE(f.Save());
    EXPECT_EQ(ReadAll(dir / "new.ini"), "[Application]\r\nAutoWrite=0\r\n");
}

} // namespace
} // namespace qv
