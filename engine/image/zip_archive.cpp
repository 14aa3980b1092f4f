#include "engine/image/zip_archive.h"

#include <cerrno>
#include <fcntl.h>
#include <iconv.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

#include "platform/fresh_file.h"
#include "platform/own_file.h"

namespace qv {

namespace {

struct ArchiveCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct MemberCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using Member = std::unique_ptr<zip_file_t, MemberCloser>;

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Fd& operator=(Fd&& o) noexcept
    {
        Reset();
        fd_ = o.fd_;
        o.fd_ = -1;
        return *this;
    }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    // Close and report whether the close (the last chance for a write error) succeeded.
    bool Close()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    void Reset()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = -1;
    }
    int fd_;
};

// Answers `result`, with `text` in `why` when the caller asked why.
int Fail(std::string* why, int result, const std::string& text)
{
    if (why != nullptr) {
        *why = text;
    }
    return result;
}

// The system's words for the error of the call that just failed.
std::string SystemWords()
{
    return errno != 0 ? OwnFileErrorText(errno) : "failed";
}

std::string LibraryWords(zip_error_t* error)
{
    const std::string words = zip_error_strerror(error);
    zip_error_fini(error);
    return words;
}

std::string LibraryWords(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    return LibraryWords(&error);
}

// Opened through a source so that a failure keeps the system's reason (a missing file, no permission).
Archive OpenArchive(const std::string& path, std::string* why)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_file_create(path.c_str(), 0, -1, &error);
    zip_t* z = source != nullptr ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (z == nullptr) {
        zip_source_free(source);
        Fail(why, kZipNotArchive, LibraryWords(&error));
        return Archive();
    }
    zip_error_fini(&error);
    return Archive(z);
}

std::string ListedName(const char* raw)
{
    std::string name;
    for (const char* p = raw; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == 0x1C) {
            name += "^x1C"; // its caret form '\' would be taken as a folder separator
        } else if (c < 0x20) {
            name += '^';
            name += static_cast<char>(c + 0x40);
        } else {
            name += static_cast<char>(c);
        }
    }
    return name;
}

bool ValidUtf8(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        const int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || (extra == 1 && c < 0xC2) || i + extra >= s.size() + (extra == 0 ? 1 : 0)) {
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += 1 + extra;
    }
    return true;
}

bool FromCp932(const std::string& in, std::string& out)
{
    iconv_t cd = ::iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    std::string buffer(in.size() * 3 + 4, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = buffer.data();
    std::size_t dstLeft = buffer.size();
    const std::size_t r = ::iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    ::iconv_close(cd);
    if (r == static_cast<std::size_t>(-1) || srcLeft != 0) {
        return false;
    }
    out.assign(buffer.data(), buffer.size() - dstLeft);
    return true;
}

// Names are UTF-8 in the core: kept when they already are, else read as cp932 (archives
// made on Japanese Windows), else as the ZIP default code page 437.
std::string MemberName(zip_t* z, zip_uint64_t index, bool& ok)
{
    ok = false;
    const char* raw = zip_get_name(z, index, ZIP_FL_ENC_RAW);
    if (raw == nullptr) {
        return {};
    }
    ok = true;
    std::string name = raw;
    if (ValidUtf8(name)) {
        return name;
    }
    std::string converted;
    if (FromCp932(name, converted)) {
        return converted;
    }
    const char* guessed = zip_get_name(z, index, ZIP_FL_ENC_GUESS);
    return guessed != nullptr ? std::string(guessed) : name;
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The path components of a member name; false when the name may not be written.
bool SafeComponents(const std::string& name, std::vector<std::string>& parts, bool& isFolder)
{
    parts.clear();
    if (name.empty() || IsSeparator(name[0])) {
        return false;
    }
    if (name.size() >= 2 && name[1] == ':'
        && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
        return false;
    }
    std::string part;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || IsSeparator(name[i])) {
            if (part == "..") {
                return false;
            }
            if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            part.clear();
        } else {
            part += name[i];
        }
    }
    isFolder = IsSeparator(name.back());
    return !parts.empty();
}

bool SafeType(zip_t* z, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(z, index, 0, &system, &attributes) != 0) {
        return false;
    }
    if (system != ZIP_OPSYS_UNIX) {
        return true;
    }
    const mode_t type = (attributes >> 16) & S_IFMT;
    return type == 0 || type == S_IFREG || type == S_IFDIR;
}

struct Entry {
    zip_uint64_t index;
    std::vector<std::string> parts;
    bool isFolder;
    zip_uint64_t size; // as the archive declares it
};

// Lists the archive and checks every member before anything is written.
int Survey(zip_t* z, std::string& list, std::vector<Entry>* entries, std::string* why)
{
    list.clear();
    const zip_int64_t count = zip_get_num_entries(z, 0);
    if (count < 0) {
        return Fail(why, kZipNotArchive, LibraryWords(zip_get_error(z)));
    }
    int result = kZipOk;
    zip_uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        bool named = false;
        const std::string raw = MemberName(z, index, named);
        if (!named) {
            return Fail(why, kZipReadError, "member " + std::to_string(i + 1) + ": " + LibraryWords(zip_get_error(z)));
        }
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z, index, 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) {
            return Fail(why, kZipReadError, ListedName(raw.c_str()) + ": " + LibraryWords(zip_get_error(z)));
        }
        // Checked member by member, so no sum can wrap.
        if (st.size > kZipMaxUnpackedBytes - total) {
            return Fail(why, kZipTooLarge,
                        ListedName(raw.c_str()) + " takes the members beyond " + std::to_string(kZipMaxUnpackedBytes)
                            + " bytes");
        }
        total += st.size;
        Entry e{index, {}, false, st.size};
        std::string name = ListedName(raw.c_str());
        if (SafeComponents(name, e.parts, e.isFolder) && SafeType(z, index)) {
            // Listed as written: '/' between folders, "." and empty components dropped.
            name.clear();
            for (const std::string& part : e.parts) {
                name += (name.empty() ? "" : "/") + part;
            }
            if (e.isFolder) {
                name += '/';
            }
        } else if (result == kZipOk) {
            result = Fail(why, kZipUnsafeMember, name); // the first one is named
        }
        list += '\n';
        list += name;
        if (entries != nullptr) {
            entries->push_back(std::move(e));
        }
    }
    return result;
}

// Opens (creating when needed) one folder below dir without following links.
Fd OpenFolder(int dir, const std::string& name)
{
    if (::mkdirat(dir, name.c_str(), 0777) != 0 && errno != EEXIST) {
        return Fd();
    }
    return Fd(::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The member's first `count` components, as listed.
std::string MemberPath(const Entry& e, std::size_t count)
{
    std::string path;
    for (std::size_t i = 0; i < count && i < e.parts.size(); ++i) {
        path += (i == 0 ? "" : "/") + e.parts[i];
    }
    return path;
}

int ExtractMember(zip_t* z, const Entry& e, int root, const std::string& folder, std::string* why)
{
    const auto writeFailed = [&](std::size_t component) {
        return Fail(why, kZipWriteError, folder + "/" + MemberPath(e, component + 1) + ": " + SystemWords());
    };
    errno = 0;
    Fd dir(::dup(root));
    if (!dir.ok()) {
        return Fail(why, kZipWriteError, folder + ": " + SystemWords());
    }
    const std::size_t folders = e.isFolder ? e.parts.size() : e.parts.size() - 1;
    for (std::size_t i = 0; i < folders; ++i) {
        Fd next = OpenFolder(dir.get(), e.parts[i]);
        if (!next.ok()) {
            return writeFailed(i);
        }
        dir = std::move(next);
    }
    if (e.isFolder) {
        return kZipOk;
    }
    const std::string name = MemberPath(e, e.parts.size());
    Member member(zip_fopen_index(z, e.index, 0));
    if (!member) {
        return Fail(why, kZipReadError, name + ": " + LibraryWords(zip_get_error(z)));
    }
    // Written under a fresh name and renamed over the target: an existing entry of that name
    // (even a link) is replaced, never written through.
    const std::size_t target = e.parts.size() - 1;
    std::string temp;
    Fd out(CreateFreshFile(dir.get(), ".qv-unzip-", "-", temp));
    if (!out.ok()) {
        return writeFailed(target);
    }
    std::vector<char> buffer(1 << 16);
    int result = kZipOk;
    zip_uint64_t written = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(member.get(), buffer.data(), buffer.size());
        if (n < 0) {
            result = Fail(why, kZipReadError, name + ": " + zip_file_strerror(member.get()));
            break;
        }
        if (n == 0) {
            break;
        }
        // More than the header declared: the member lies about its size.
        if (static_cast<zip_uint64_t>(n) > e.size - written) {
            result = Fail(why, kZipReadError, name + ": unpacks to more than the archive declares");
            break;
        }
        written += static_cast<zip_uint64_t>(n);
        errno = 0;
        if (!WriteAll(out.get(), buffer.data(), static_cast<std::size_t>(n))) {
            result = writeFailed(target);
            break;
        }
    }
    if (const int closed = zip_fclose(member.release()); closed != 0 && result == kZipOk) {
        result = Fail(why, kZipReadError, name + ": " + LibraryWords(closed)); // a CRC mismatch shows here
    }
    errno = 0;
    if (!out.Close() && result == kZipOk) {
        result = writeFailed(target);
    }
    if (result == kZipOk && ::renameat(dir.get(), temp.c_str(), dir.get(), e.parts[target].c_str()) != 0) {
        result = writeFailed(target);
    }
    if (result != kZipOk) {
        ::unlinkat(dir.get(), temp.c_str(), 0);
    }
    return result;
}

} // namespace

int ZipListFiles(const std::string& archive, std::string& list, std::string* why)
{
    list.clear();
    Archive z = OpenArchive(archive, why);
    if (!z) {
        return kZipNotArchive;
    }
    return Survey(z.get(), list, nullptr, why);
}

int ZipExtractTo(const std::string& archive, const std::string& folder, std::string* why)
{
    Archive z = OpenArchive(archive, why);
    if (!z) {
        return kZipNotArchive;
    }
    std::string list;
    std::vector<Entry> entries;
    const int surveyed = Survey(z.get(), list, &entries, why);
    if (surveyed != kZipOk) {
        return surveyed;
    }
    errno = 0;
    Fd root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!root.ok() || ::fstat(root.get(), &st) != 0) {
        return Fail(why, kZipWriteError, folder + ": " + SystemWords());
    }
    // Only a folder of our own that nobody else may write into.
    if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return Fail(why, kZipWriteError, folder + ": not a folder of this user's own");
    }
    // Members whose names come to one path (as written, after "./", after escaping) are two
    // members of one name: the first keeps its bytes, and the later one is not written over it.
    std::set<std::string> written;
    for (const Entry& e : entries) {
        if (!e.isFolder && !written.insert(MemberPath(e, e.parts.size())).second) {
            continue;
        }
        const int r = ExtractMember(z.get(), e, root.get(), folder, why);
        if (r != kZipOk) {
            return r;
        }
    }
    return kZipOk;
}

} // namespace qv
