#include <gtest/gtest.h>

#include <sys/stat.h>

#include "profile_file.h"
#include "temp_dir.h"

namespace qv {
namespace {

using testing_support::ReadAll;
using testing_support::TempDir;

TEST(ProfileFile, IntegerForms)
{
    const struct {
        const char* text;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"12", 12},       {"-7", -7},          {"+3", 3},          {" 42 ", 42},        {"0x1F", 31},
        {"0X1f", 31},     {"$10", 16},         {"-0x10", -16},     {"0xFFFFFFFF", -1},  {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN}, {"2147483648", std::nullopt}, {"", std::nullopt}, {"12abc", std::nullopt},
        {"abc", std::nullopt}, {"0x", std::nullopt}, {"$", std::nullopt}, {"1.5", std::nullopt},
        {"0x100000000", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseProfileInteger(c.text), c.value) << '"' << c.text << '"';
}

TEST(ProfileFile, ReadsCaseInsensitiveWithDefaultsAndRanges)
{
    ProfileFile f;
    f.SetText("; comment\r\n[application]\r\n  LANGUAGE = 2 \r\nBaud=13\nBad=x\r\n[Other]\r\nLanguage=1\r\n"
              "[Application]\r\nLater=5\r\n");
    EXPECT_EQ(f.ReadInteger("Application", "language", 9), 2);
    EXPECT_EQ(f.ReadInteger("APPLICATION", "Missing", 9), 9);
    EXPECT_EQ(f.ReadInteger("Application", "Bad", 9), 9); // not a number: the default
    EXPECT_EQ(f.ReadRange("Application", "Baud", 8, 0, 12), 0); // out of range: 0, not the default
    EXPECT_EQ(f.ReadRange("Application", "Missing", 8, 0, 12), 8);
    EXPECT_EQ(f.ReadBool("Application", "Baud", 0), 1);
    EXPECT_EQ(f.ReadInteger("Missing", "Language", 4), 4);
    // The first section of a name is the one read.
    EXPECT_EQ(f.ReadInteger("Application", "Later", 0), 0);
}

TEST(ProfileFile, ValueLimit)
{
    ProfileFile f;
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
    f.WriteString("Fresh", "Key", "a\r\nb");
    f.EraseSection("file");
    ASSERT_TRUE(f.Save());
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
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        entries += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 1); // no temporary file left

    {
        ::chmod(path.c_str(), 0440);
        f.WriteInteger("A", "X", 3);
        EXPECT_FALSE(f.Save());
        EXPECT_EQ(ReadAll(path), "[A]\r\nX=2\r\n");
    }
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
    EXPECT_FALSE(f.Load());
    EXPECT_EQ(f.ReadInteger("Application", "Mutex", 1), 1);
    f.WriteInteger("Application", "AutoWrite", 0);
    ASSERT_TRUE(f.Save());
    EXPECT_EQ(ReadAll(dir / "new.ini"), "[Application]\r\nAutoWrite=0\r\n");
}

} // namespace
} // namespace qv
