/*
 * Makes a fresh folder under the system's temporary folder when a TempDir is built and removes the
 * whole tree when it is destroyed. Tests name paths in it with operator/, fill them with Write and
 * read them back with ReadAll, both in binary so that "\r\n" stays two bytes.
 */
#pragma once
// A private folder for one test, removed with everything in it.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qv::testing_support {

class TempDir {
public:
    TempDir()
    {
        // mkdtemp replaces the X's in this buffer; path_ is set only on success, so an empty path_
        // leaves nothing to remove.
        std::string tmpl = (std::filesystem::temp_directory_path() / "romburn-test-XXXXXX").string();
        if (::mkdtemp(tmpl.data()))
            path_ = tmpl;
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        return Write(name, std::string(bytes.begin(), bytes.end()));
    }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string p = *this / name;
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

private:
    std::string path_;
};

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace qv::testing_support
