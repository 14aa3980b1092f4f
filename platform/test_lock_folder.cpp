// Linked into every test program: the link locks of the program and of every
// process it starts (through the environment) go to a folder of its own,
// never to the machine's lock folder, and tests that run side by side do not
// meet on one lock.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

class TestLockFolder {
public:
    TestLockFolder() : owner_(::getpid())
    {
        std::error_code ec;
        std::string tmpl = (std::filesystem::temp_directory_path(ec) / "romburn-locks-XXXXXX").string();
        if (!ec && ::mkdtemp(tmpl.data()))
            path_ = tmpl;
        // Without a folder of its own a test must not reach the machine's: one that cannot be made.
        ::setenv("QV_LOCK_DIR", path_.empty() ? "/nonexistent/romburn-test-locks" : path_.c_str(), 1);
    }
    ~TestLockFolder()
    {
        // A forked child that ends normally leaves the folder to its parent.
        std::error_code ec;
        if (!path_.empty() && ::getpid() == owner_)
            std::filesystem::remove_all(path_, ec);
    }
    TestLockFolder(const TestLockFolder&) = delete;
    TestLockFolder& operator=(const TestLockFolder&) = delete;

private:
    pid_t owner_;
    std::string path_;
};

const TestLockFolder folder;

} // namespace
