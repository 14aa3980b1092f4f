#pragma once
// Listing and extraction of firmware ZIP archives (also self-extracting ".exe" archives).
//
// An archive is taken only when every member is safe to write below the target folder: no
// absolute path, no drive prefix, no ".." component, no link and no device, FIFO or socket
// member. Otherwise it is rejected as a whole and nothing is written. Extraction never follows
// a link inside the folder and replaces files by renaming, so nothing outside the folder is
// ever written.
#include <cstdint>
#include <string>

namespace qv {

// What the members of one archive may unpack to in all: far beyond any firmware (a file with
// 24-bit addresses covers at most 16 MiB of flash, some 36 MB as S-record text), far below what
// fills a disk. A larger archive is refused before anything is written.
inline constexpr std::uint64_t kZipMaxUnpackedBytes = std::uint64_t{256} << 20;

enum : int {
    kZipOk = 0,
    kZipNotArchive = 1,   // missing, unreadable or not a ZIP archive
    kZipUnsafeMember = 2, // see above
    kZipReadError = 3,    // a member cannot be read (damaged, encrypted, unsupported)
    kZipWriteError = 4,   // the folder is missing or not private, or a member cannot be written
    kZipTooLarge = 5,     // the members would unpack to more than kZipMaxUnpackedBytes
};

// Fills `list` with a line feed before each member's name, in central-directory order
// (directory members end in '/'). Control characters in names appear as '^' and the
// character plus 0x40, except 0x1C, whose '\' would split the name into folders: it appears
// as "^x1C". These are also the names ZipExtractTo writes. An archive whose members declare
// more than kZipMaxUnpackedBytes answers kZipTooLarge.
//
// Both functions put into `why`, when given and the answer is not kZipOk, what a person needs
// to know: the member or the path concerned and the system's or the library's words.
int ZipListFiles(const std::string& archive, std::string& list, std::string* why = nullptr);

// Extracts every member below `folder`, recreating stored sub-folders and replacing files of
// the same name that were there before. A member whose path an earlier member of the archive
// took (the same listed name) is not written: no member's bytes are replaced by another's, and
// the listing still shows both. A member never unpacks to more than its header declares (a member that
// would is damaged), so the whole stays within kZipMaxUnpackedBytes. The folder must exist,
// belong to this user and be writable by nobody else (a shared folder such as /tmp itself is
// refused with kZipWriteError).
int ZipExtractTo(const std::string& archive, const std::string& folder, std::string* why = nullptr);

} // namespace qv
