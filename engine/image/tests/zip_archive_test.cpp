/*
 * Tests listing and extracting ZIP archives by building them byte by byte with MakeZip, running
 * ZipListFiles or ZipExtractTo on them, and comparing the result code, the listing and the real
 * folder contents. Tree reads the output folder back, so a stray temporary file or a member
 * written elsewhere shows up as a difference. The cases cover name conversion, refusal before any
 * write, damaged data, links, folder permissions and the failure text. Output folders are made
 * beforehand with mode 0700, since extraction does not create its target and refuses one that
 * others may write into.
 */
#include "engine/image/zip_archive.h"

#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/image/tests/srec_fixture.h"
#include "engine/image/tests/zip_fixture.h"
#include "platform/small_disk.h"

namespace qv {
namespace {

using testing_support::MakeZip;
using testing_support::TempDir;
using testing_support::ZipMember;

// Every path below `root`, relative, sorted (folders end in '/').
std::vector<std::string> Tree(const std::string& root, const std::string& prefix = "")
{
    std::vector<std::string> out;
    DIR* d = ::opendir(root.c_str());
    // A folder that cannot be opened looks the same as an empty one, so the tests assert that
    // mkdir worked before they rely on an empty tree.
    if (d == nullptr)
        return out;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        // Other names beginning with a dot are kept, so a leftover ".qv-unzip-" temporary file
        // would make a comparison fail.
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        const std::string full = root + "/" + name;
        ::lstat(full.c_str(), &st);
        // The mode comes from lstat, so a link to a folder is listed as a plain entry and not
        // entered.
        if (S_ISDIR(st.st_mode)) {
            out.push_back(prefix + name + "/");
            // The prefix carries the path so far: inside "boot/" the entry "b.mot" comes back as
            // "boot/b.mot".
            for (auto& sub : Tree(full, prefix + name + "/"))
                out.push_back(sub);
        } else {
            out.push_back(prefix + name);
        }
    }
    ::closedir(d);
    // readdir gives no fixed order, so the expected lists in the tests must be written in byte
    // order.
    std::sort(out.begin(), out.end());
    return out;
}

// Archive order differs from sorted order on purpose: a listing must begin with fw.mot, while Tree
// puts "boot/" first.
const std::vector<ZipMember> kFirmware = {
    {"fw.mot", "S2 data"}, {"boot/", "", S_IFDIR | 0755}, {"boot/b.mot", "boot data"}};

TEST(ZipArchiveTest, ListsAndExtractsInOrder)
{
    TempDir dir;
    // The second stub is 3002 bytes long, and MakeZip counts its offsets from the start of the
    // stub, so the first member header is recorded at 3002 instead of 0.
    for (const std::string& stub : {std::string(), std::string("MZ") + std::string(3000, '\x90')}) {
        SCOPED_TRACE(stub.empty() ? "zip" : "self-extracting");
        const std::string archive = dir.Write(stub.empty() ? "fw.zip" : "fw.exe", MakeZip(kFirmware, stub));
        std::string list;
        ASSERT_EQ(ZipListFiles(archive, list), kZipOk);
        // A newline stands before each name, so the text starts with one and does not end with
        // one.
        EXPECT_EQ(list, "\nfw.mot\nboot/\nboot/b.mot");
        // Both rounds share one TempDir, so each needs its own output folder or the second mkdir
        // would fail.
        const std::string out = dir.Path() + (stub.empty() ? "/zip" : "/exe");
        ASSERT_EQ(::mkdir(out.c_str(), 0700), 0);
        ASSERT_EQ(ZipExtractTo(archive, out), kZipOk);
        EXPECT_EQ(Tree(out), (std::vector<std::string>{"boot/", "boot/b.mot", "fw.mot"}));
        EXPECT_EQ(testing_support::ReadAll(out + "/fw.mot"), "S2 data");
        EXPECT_EQ(testing_support::ReadAll(out + "/boot/b.mot"), "boot data");
    }
}

TEST(ZipArchiveTest, SecondExtractionReplacesFiles)
{
    TempDir dir;
    const std::string out = dir.Path() + "/out";
    ASSERT_EQ(::mkdir(out.c_str(), 0700), 0);
    ASSERT_EQ(ZipExtractTo(dir.Write("a.zip", MakeZip(kFirmware)), out), kZipOk);
    // This archive has no "boot/" entry. The folder already exists from the first extraction, and
    // the extractor accepts that and opens it.
    ASSERT_EQ(ZipExtractTo(dir.Write("b.zip", MakeZip({{"fw.mot", "new"}, {"boot/b.mot", "new boot"}})), out), kZipOk);
    EXPECT_EQ(testing_support::ReadAll(out + "/fw.mot"), "new");
    EXPECT_EQ(testing_support::ReadAll(out + "/boot/b.mot"), "new boot");
    // The same three entries as after one extraction: the new files were renamed over the old ones
    // and no temporary name is left.
    EXPECT_EQ(Tree(out), (std::vector<std::string>{"boot/", "boot/b.mot", "fw.mot"}));
}

TEST(ZipArchiveTest, NamesAsWritten)
{
    TempDir dir;
    // The first literal is split after \x01 because the following 'b' would otherwise be read as
    // another hex digit. The last name starts with 0x83, which cannot begin a UTF-8 character, so
    // the name goes on to the cp932 conversion.
    const std::string archive = dir.Write("n.zip",
                                          MakeZip({{"a\x01"
                                                    "b.mot",
                                                    "1"},
                                                   {"boot\\c.mot", "2"},
                                                   {"./x//y.mot", "3"},
                                                   {"\x83\x74\x83\x40\x81\x5B\x83\x80.mot", "4"}}));
    std::string list;
    ASSERT_EQ(ZipListFiles(archive, list), kZipOk);
    // Control characters shown with '^'; names made on Japanese systems (cp932) read as UTF-8.
    EXPECT_EQ(list, "\na^Ab.mot\nboot/c.mot\nx/y.mot\n\u30D5\u30A1\u30FC\u30E0.mot");
    const std::string out = dir.Path() + "/out";
    ASSERT_EQ(::mkdir(out.c_str(), 0700), 0);
    ASSERT_EQ(ZipExtractTo(archive, out), kZipOk);
    // Strings compare as unsigned bytes, so the Japanese name, whose UTF-8 form starts with 0xE3,
    // sorts after the ASCII names.
    EXPECT_EQ(
        Tree(out),
        (std::vector<std::string>{"a^Ab.mot", "boot/", "boot/c.mot", "x/", "x/y.mot", "\u30D5\u30A1\u30FC\u30E0.mot"}));
}

// Members whose names come to one path are two members of one name: the listing shows both,
// and the first keeps its bytes on disk.
TEST(ZipArchiveTest, AMemberNeverReplacesAnotherOfItsName)
{
    const struct {
        const char* name;
        std::string first, second; // member names as stored
        std::string listed;        // both as listed
    } cases[] = {
        {"the same name twice", "a.mot", "a.mot", "a.mot"},
        {"after ./", "a.mot", "./a.mot", "a.mot"},
        {"in a folder, after ./ and //", "sub/a.mot", "./sub//a.mot", "sub/a.mot"},
        {"a caret and a control character", "^A.mot", "\x01.mot", "^A.mot"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string archive = dir.Write("two.zip", MakeZip({{c.first, "first"}, {c.second, "second"}}));
        std::string list;
        ASSERT_EQ(ZipListFiles(archive, list), kZipOk);
        EXPECT_EQ(list, "\n" + c.listed + "\n" + c.listed);
        const std::string out = dir.Path() + "/out";
        // The folder name is the same in each round, so the previous round's tree must go before
        // mkdir can succeed.
        std::filesystem::remove_all(out);
        ASSERT_EQ(::mkdir(out.c_str(), 0700), 0);
        ASSERT_EQ(ZipExtractTo(archive, out), kZipOk);
        // Extraction replaces existing files by renaming, so without the check for repeated paths
        // this would read "second".
        EXPECT_EQ(testing_support::ReadAll(out + "/" + c.listed), "first");
    }
}

// Every control character is shown escaped, and none of them makes a folder: each member
// keeps its name as one file and its bytes. 0x1C's caret form would be '\', a separator.
TEST(ZipArchiveTest, ControlCharactersInNamesNeverMakeAFolder)
{
    std::vector<ZipMember> members;
    std::vector<std::string> names;
    // Zero is left out because names are handled as C strings and would end there.
    for (int c = 0x01; c < 0x20; ++c) {
        // The caret form adds 0x40: 0x01 becomes "^A" and 0x1F becomes "^_". For 0x1C the sum is
        // 0x5C, the backslash, hence the separate spelling.
        const std::string shown = c == 0x1C ? "^x1C" : std::string{'^', static_cast<char>(c + 0x40)};
        members.push_back({"a" + std::string(1, static_cast<char>(c)) + "b.mot", "data " + std::to_string(c)});
        names.push_back("a" + shown + "b.mot");
    }
    // At the end of a name a backslash would mark the whole member as a folder, so this position
    // is tried as well as the middle one.
    members.push_back({"fw.mot\x1C", "last"});
    names.push_back("fw.mot^x1C");
    TempDir dir;
    const std::string archive = dir.Write("ctl.zip", MakeZip(members));
    std::string list;
    ASSERT_EQ(ZipListFiles(archive, list), kZipOk);
    std::string expected;
    for (const std::string& name : names)
        expected += "\n" + name;
    EXPECT_EQ(list, expected);
    const std::string out = dir.Path() + "/out";
    ASSERT_EQ(::mkdir(out.c_str(), 0700), 0);
    ASSERT_EQ(ZipExtractTo(archive, out), kZipOk);
    // The listing follows archive order and Tree is sorted. A copy is sorted because names[i] must
    // still match members[i] below.
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(Tree(out), sorted);
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(testing_support::ReadAll(out + "/" + names[i]), members[i].content) << names[i];
}

TEST(ZipArchiveTest, LongListsAreNotCut)
{
    std::vector<ZipMember> members;
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        members.push_back({"member_with_a_rather_long_name_" + std::to_string(i) + ".mot", "x"});
        expected += "\n" + members.back().name;
    }
    // Keeps the test meaningful if the names are ever shortened. The 300 names, with their
    // newlines, come to 11590 characters.
    ASSERT_GT(expected.size(), 8320u);
    TempDir dir;
    std::string list;
    ASSERT_EQ(ZipListFiles(dir.Write("many.zip", MakeZip(members)), list), kZipOk);
    EXPECT_EQ(list, expected);
}

TEST(ZipArchiveTest, UnsafeArchivesAreRejectedWhole)
{
    struct Case {
        const char* name;
        ZipMember member;
    };
    // Names are refused for any ".." component, a leading separator, a drive letter with a colon,
    // or having no component left once "." and empty ones are dropped. The members with a special
    // mode have ordinary names, so it is their file type that gets them refused.
    const std::vector<Case> cases = {
        {"parent folder", {"../evil.mot", "x"}},
        {"parent inside the path", {"a/../../evil.mot", "x"}},
        {"parent with backslashes", {"..\\evil.mot", "x"}},
        {"absolute path", {"/PLACEHOLDER/evil.mot", "x"}},
        {"absolute with backslash", {"\\evil.mot", "x"}},
        {"drive prefix", {"C:/evil.mot", "x"}},
        {"drive-relative", {"c:evil.mot", "x"}},
        {"symbolic link", {"link.mot", "/etc/passwd", S_IFLNK | 0777}},
        {"character device", {"dev.mot", "", S_IFCHR | 0644}},
        {"FIFO", {"fifo.mot", "", S_IFIFO | 0644}},
        {"only a dot", {".", "x"}},
        {"only dot and slash", {"./", "x"}},
        {"only a slash", {"/", "x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir outside;
        TempDir dir;
        ZipMember member = c.member;
        const std::string placeholder = "/PLACEHOLDER";
        // True when the name starts with the placeholder. The real folder is known only at run
        // time, and putting it in gives an absolute path whose target the test can inspect.
        if (member.name.rfind(placeholder, 0) == 0) {
            member.name = outside.Path() + member.name.substr(placeholder.size());
        }
        // One level below dir, so that "../evil.mot" would land in dir itself, where the tree
        // check further down would find it.
        const std::string inner = dir.Path() + "/unpack";
        ASSERT_EQ(::mkdir(inner.c_str(), 0700), 0);
        // A safe member listed first must not be written either.
        const std::string archive = dir.Write("bad.zip", MakeZip({{"good.mot", "ok"}, member}));
        std::string list;
        // The survey notes the first refused member and continues, whereas extraction returns that
        // result before it opens the output folder.
        EXPECT_EQ(ZipListFiles(archive, list), kZipUnsafeMember);
        EXPECT_EQ(ZipExtractTo(archive, inner), kZipUnsafeMember);
        EXPECT_TRUE(Tree(inner).empty());
        EXPECT_EQ(Tree(dir.Path()), (std::vector<std::string>{"bad.zip", "unpack/"}));
        EXPECT_TRUE(Tree(outside.Path()).empty());
    }
}

// Small archives that unpack to far more than any firmware: refused before anything is written.
TEST(ZipArchiveTest, ArchivesBeyondTheUnpackBoundAreRefusedWhole)
{
    constexpr auto kBound = static_cast<std::uint32_t>(kZipMaxUnpackedBytes);
    ZipMember big{"big.mot", ""};
    big.zeros = kBound + 1;
    ZipMember half{"half1.mot", ""};
    // Each half fits by itself: 134217729 bytes against a bound of 268435456. Together they exceed
    // it by 2, so only a running total can refuse them.
    half.zeros = kBound / 2 + 1;
    ZipMember otherHalf = half;
    otherHalf.name = "half2.mot";
    const struct {
        const char* name;
        std::vector<ZipMember> members;
    } cases[] = {
        {"one member beyond the bound", {{"good.mot", "ok"}, big}},
        {"members beyond it together", {{"good.mot", "ok"}, half, otherHalf}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string archive = dir.Write("bomb.zip", MakeZip(c.members));
        // The file itself stays under 2 MiB, so the refusal must come from the declared unpacked
        // sizes and not from the size of the archive.
        ASSERT_LT(testing_support::ReadAll(archive).size(), 2u << 20);
        const std::string out = dir.Path() + "/out";
        ASSERT_EQ(::mkdir(out.c_str(), 0700), 0);
        std::string list;
        EXPECT_EQ(ZipListFiles(archive, list), kZipTooLarge);
        EXPECT_EQ(ZipExtractTo(archive, out), kZipTooLarge);
        EXPECT_TRUE(Tree(out).empty());
    }
}

TEST(ZipArchiveTest, AMemberThatUnpacksBeyondItsDeclaredSizeIsDamaged)
{
    TempDir dir;
    ZipMember liar{"liar.mot", ""};
    liar.zeros = 4u << 20;
    // The survey adds up declared sizes, so 1000 passes there. The mismatch appears while
    // unpacking, when a read brings more bytes than remain of the declared 1000.
    liar.declaredSize = 1000;
    const std::string out = dir.Path() + "/out";
    ASSERT_EQ(::mkdir(out.c_str(), 0700), 0);
    EXPECT_EQ(ZipExtractTo(dir.Write("liar.zip", MakeZip({liar})), out), kZipReadError);
    // The temporary file is removed on failure, and fw-style target names are created only by the
    // final rename.
    EXPECT_TRUE(Tree(out).empty());
}

TEST(ZipArchiveTest, LinksInsideTheFolderAreNeverFollowed)
{
    TempDir outside;
    TempDir dir;
    const std::string victim = outside.Write("victim.mot", "keep");
    const std::string out = dir.Path() + "/out";
    ASSERT_EQ(::mkdir(out.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(victim.c_str(), (out + "/fw.mot").c_str()), 0);
    ASSERT_EQ(ZipExtractTo(dir.Write("a.zip", MakeZip({{"fw.mot", "new"}})), out), kZipOk);
    // The rename replaces the link itself. Opening the existing name for writing would have
    // changed the victim.
    EXPECT_EQ(testing_support::ReadAll(victim), "keep");
    EXPECT_EQ(testing_support::ReadAll(out + "/fw.mot"), "new");
    struct stat st {};
    ASSERT_EQ(::lstat((out + "/fw.mot").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));

    // A link in place of a folder is treated differently from one in place of a file: it is not
    // replaced, and opening it without following links fails, which ends the extraction.
    ASSERT_EQ(::symlink(outside.Path().c_str(), (out + "/boot").c_str()), 0);
    EXPECT_EQ(ZipExtractTo(dir.Write("b.zip", MakeZip({{"boot/b.mot", "x"}})), out), kZipWriteError);
    EXPECT_EQ(Tree(outside.Path()), (std::vector<std::string>{"victim.mot"}));
}

TEST(ZipArchiveTest, BrokenArchivesAreRejected)
{
    TempDir dir;
    const std::string good = MakeZip(kFirmware);
    // Starts non-empty to show that a failed listing clears what the caller passed in.
    std::string list = "stale";
    EXPECT_NE(ZipListFiles(dir.Write("text.zip", std::string("not an archive")), list), kZipOk);
    EXPECT_EQ(list, "");
    EXPECT_NE(ZipListFiles(dir.Path() + "/missing.zip", list), kZipOk);
    // The end record is 22 bytes long, so cutting 30 removes it along with the last 8 bytes of the
    // central directory.
    EXPECT_NE(ZipListFiles(dir.Write("cut.zip", good.substr(0, good.size() - 30)), list), kZipOk);

    // Damaged member data: the CRC no longer matches.
    std::string damaged = good;
    // A local header is 30 bytes and the name "fw.mot" is 6, so the stored content starts at byte
    // 36. The length stays the same, which leaves the CRC as the only thing that disagrees.
    damaged[30 + 6] ^= 0x55; // first byte of fw.mot's content
    const std::string out = dir.Path() + "/out";
    ASSERT_EQ(::mkdir(out.c_str(), 0700), 0);
    EXPECT_EQ(ZipExtractTo(dir.Write("damaged.zip", damaged), out), kZipReadError);
    EXPECT_EQ(ZipExtractTo(dir.Write("ok.zip", good), dir.Path() + "/no-such-folder"), kZipWriteError);
}

// Whatever stops a listing or an extraction is said: the member or the path it concerns and
// the system's or the library's words, so a person can mend it.
TEST(ZipArchiveTest, EveryFailureSaysWhatAndWhy)
{
    TempDir dir;
    const std::string good = MakeZip(kFirmware);
    std::string damaged = good;
    damaged[30 + 6] ^= 0x55; // first byte of fw.mot's content
    ZipMember liar{"liar.mot", ""};
    liar.zeros = 4u << 20;
    liar.declaredSize = 1000;
    ZipMember big{"big.mot", ""};
    big.zeros = static_cast<std::uint32_t>(kZipMaxUnpackedBytes) + 1;
    const std::string shared = dir.Path() + "/shared";
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    // Set by chmod because the umask would trim the mode given to mkdir. The folder belongs to
    // this user, so its write bits for others are what cause the refusal.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    // `why` is a fragment to be found in the message, since full messages can contain the
    // temporary path. Rows are evaluated in order, and the last one reuses the ok.zip written by
    // the row before it. The byte count in the bound message is spelled out, so it must change
    // together with kZipMaxUnpackedBytes.
    const struct {
        const char* name;
        std::string archive;
        std::string folder; // empty: only listed
        int result;
        std::string why;
    } cases[] = {
        {"no such file", dir.Path() + "/missing.zip", "", kZipNotArchive, "No such file"},
        {"not an archive", dir.Write("text.zip", std::string("not an archive")), "", kZipNotArchive,
         "Not a zip archive"},
        {"damaged member", dir.Write("damaged.zip", damaged), "out", kZipReadError, "fw.mot: CRC error"},
        {"member larger than declared", dir.Write("liar.zip", MakeZip({liar})), "out", kZipReadError,
         "liar.mot: unpacks to more than the archive declares"},
        {"member outside the folder", dir.Write("evil.zip", MakeZip({{"good.mot", "x"}, {"../evil.mot", "x"}})), "",
         kZipUnsafeMember, "../evil.mot"},
        {"beyond the unpack bound", dir.Write("bomb.zip", MakeZip({{"good.mot", "x"}, big})), "", kZipTooLarge,
         "big.mot takes the members beyond 268435456 bytes"},
        {"a folder where a file is", dir.Write("clash.zip", MakeZip({{"fw.mot", "x"}, {"fw.mot/b.mot", "y"}})), "out",
         kZipWriteError, "/fw.mot: Not a directory"},
        {"no folder", dir.Write("ok.zip", good), "no-such-folder", kZipWriteError,
         "/no-such-folder: No such file or directory"},
        {"shared folder", dir.Path() + "/ok.zip", "shared", kZipWriteError, "/shared: not a folder of this user's own"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        if (c.folder.empty()) {
            std::string list;
            EXPECT_EQ(ZipListFiles(c.archive, list, &why), c.result);
        } else {
            const std::string out = dir.Path() + "/" + c.folder;
            // Only "out" is made afresh. "no-such-folder" has to stay missing, and "shared" has to
            // keep the mode set above.
            if (c.folder == "out") {
                std::filesystem::remove_all(out);
                ASSERT_EQ(::mkdir(out.c_str(), 0700), 0);
            }
            EXPECT_EQ(ZipExtractTo(c.archive, out, &why), c.result);
        }
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

// A disk that fills up, or is read-only, where the members go: the path and the system's reason.
TEST(ZipArchiveTest, AFullOrReadOnlyDiskSaysWhereAndWhy)
{
    TempDir dir;
    using testing_support::SmallDisk;
    // Both disks are declared after dir, so they are destroyed before the folder that holds them.
    SmallDisk full(dir / "full");
    SmallDisk readOnly(dir / "read-only", 64 * 1024, SmallDisk::Access::ReadOnly);
    if (!full.Mounted() || !readOnly.Mounted())
        GTEST_SKIP() << "needs root to mount a small file system";
    // The first member is 7 bytes and fits, while the second is 256 KiB and runs out of space
    // partway through.
    const std::string archive =
        dir.Write("fw.zip", MakeZip({{"fw.mot", "S2 data"}, {"boot/b.mot", std::string(256 << 10, 'S')}}));
    std::string why;
    EXPECT_EQ(ZipExtractTo(archive, full.Path(), &why), kZipWriteError);
    EXPECT_EQ(why, full.Path() + "/boot/b.mot: No space left on device");
    // "boot/" remains because folders are made before the member's data is written, and a failure
    // does not undo them or earlier members.
    EXPECT_EQ(Tree(full.Path()), (std::vector<std::string>{"boot/", "fw.mot"})); // no half-written member
    EXPECT_EQ(ZipExtractTo(archive, readOnly.Path(), &why), kZipWriteError);
    // Creating the temporary file is what fails here, yet the message names the member's final
    // path.
    EXPECT_EQ(why, readOnly.Path() + "/fw.mot: Read-only file system");
}

TEST(ZipArchiveTest, OnlyIntoAPrivateFolder)
{
    TempDir dir;
    const std::string archive = dir.Write("a.zip", MakeZip(kFirmware));
    const std::string shared = dir.Path() + "/shared";
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    EXPECT_EQ(ZipExtractTo(archive, shared), kZipWriteError);
    EXPECT_TRUE(Tree(shared).empty());
    const std::string link = dir.Path() + "/link";
    const std::string target = dir.Path() + "/target";
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    // The target is private and belongs to this user, so the refusal comes from opening the folder
    // without following a link in its last component.
    EXPECT_EQ(ZipExtractTo(archive, link), kZipWriteError);
    EXPECT_TRUE(Tree(target).empty());
}

} // namespace
} // namespace qv
