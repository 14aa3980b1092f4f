/*
 * Exercises folders that belong to one PrivateFolder instance, from Create to Remove, and the
 * choice of the system's temporary folder. Each test works inside its own TempDir, so the checks
 * on what was deleted and what survived touch nothing else. The last test changes TMPDIR for the
 * whole process and relies on a scope guard to put it back.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/private_folder.h"
#include "platform/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

TEST(PrivateFolder, OwnFolderRemovedWholeAndOnlyIt)
{
    TempDir temp;
    PrivateFolder a, b;
    ASSERT_TRUE(a.Create(temp.Path(), "APP-"));
    // The trailing slash must not show up doubled in the resulting path, which the prefix check on
    // b verifies.
    ASSERT_TRUE(b.Create(temp.Path() + "/", "APP-"));
    EXPECT_NE(a.Path(), b.Path()); // two instances never share one
    EXPECT_EQ(a.Path().rfind(temp.Path() + "/APP-", 0), 0u);
    EXPECT_EQ(b.Path().rfind(temp.Path() + "/APP-", 0), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(a.Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Links inside lead out, to a folder and to a file: what they point at stays.
    const std::string outside = temp.Write("keep/file", "data");
    fs::create_symlink(temp / "keep", a.Path() + "/link");
    fs::create_symlink(outside, a.Path() + "/filelink");
    std::ofstream(a.Path() + "/x.txt") << "x";
    fs::create_directories(a.Path() + "/sub/deeper");
    // Remove empties Path(), so the name is copied first to check the disk afterwards.
    const std::string aPath = a.Path();
    EXPECT_TRUE(a.Remove());
    EXPECT_TRUE(a.Path().empty());
    EXPECT_FALSE(fs::exists(aPath));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(b.Path()));
    EXPECT_TRUE(a.Remove()); // nothing left to remove
    EXPECT_TRUE(b.Remove());
}

TEST(PrivateFolder, NothingIsMadeWithoutAParentFolder)
{
    TempDir temp;
    const std::string file = temp.Write("file", "x");
    // Three unusable parents: an empty name, a folder that does not exist, and a regular file.
    for (const std::string& parent : {std::string(), temp / "absent", file}) {
        SCOPED_TRACE(parent);
        PrivateFolder f;
        EXPECT_FALSE(f.Create(parent, "APP-"));
        EXPECT_TRUE(f.Path().empty());
    }
}

class ScopedTmpDir {
public:
    explicit ScopedTmpDir(const std::string& value)
    {
        // The old value is copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* old = std::getenv("TMPDIR"))
            old_ = old;
        ::setenv("TMPDIR", value.c_str(), 1);
    }
    ~ScopedTmpDir()
    {
        if (old_)
            ::setenv("TMPDIR", old_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

private:
    // Empty means TMPDIR was unset, which the destructor restores by unsetting it, not by setting
    // an empty value.
    std::optional<std::string> old_;
};

TEST(PrivateFolder, TemporaryFolderIsTmpdirWhenItNamesAFolder)
{
    TempDir temp;
    {
        ScopedTmpDir env(temp.Path());
        EXPECT_EQ(TemporaryFolder(), temp.Path());
    }
    {
        ScopedTmpDir env(temp / "absent");
        EXPECT_EQ(TemporaryFolder(), "/tmp");
    }
}

} // namespace
} // namespace qv
