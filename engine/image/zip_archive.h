#pragma once
// Listing and extraction of firmware ZIP archives (also self-extracting ".exe" archives).
//
// An archive is taken only when every member is safe to write below the target folder: no
// absolute path, no drive prefix, no ".." component, no link and no device, FIFO or socket
// member. Otherwise it is rejected as a whole and nothing is written. Extraction never follows
// a link inside the folder and replaces files by renaming, so nothing outside the folder is
// ever written.
#include <string>

namespace qv {

enum : int {
    kZipOk = 0,
    kZipNotArchive = 1,   // missing, unreadable or not a ZIP archive
    kZipUnsafeMember = 2, // see above
    kZipReadError = 3,    // a member cannot be read (damaged, encrypted, unsupported)
    kZipWriteError = 4,   // the folder is missing or not private, or a member cannot be written
};

// Fills `list` with a line feed before each member's name, in central-directory order
// (directory members end in '/'). Control characters in names appear as '^' and the
// character plus 0x40; these are also the names ZipExtractTo writes.
int ZipListFiles(const std::string& archive, std::string& list);

// Extracts every member below `folder`, recreating stored sub-folders and replacing files of
// the same name. The folder must exist, belong to this user and be writable by nobody else
// (a shared folder such as /tmp itself is refused with kZipWriteError).
int ZipExtractTo(const std::string& archive, const std::string& folder);

} // namespace qv
