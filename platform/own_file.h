#pragma once
// Opening a file the program keeps for itself (settings, history, log, output)
// by its name. Whatever stands at that name, the open must not block: a FIFO
// or a device there would hold the program for ever (a FIFO without a writer
// blocks even a read-only open), so it is opened without waiting and refused
// unless it is a regular file.
#include <string>
#include <string_view>
#include <sys/types.h>

namespace qv {

// The error an open gives for something that is no regular file (outside the
// errno values, which are positive).
constexpr int kNotRegularFile = -1;

// Whether `path` still leads to the file open at `fd` (a holder of a lock on
// it may have replaced or removed it meanwhile).
bool NameLeadsTo(const std::string& path, int fd);

// EISDIR or kNotRegularFile when something other than a regular file stands
// at `path` (a link is followed); 0 when a regular file or nothing does.
int NotRegularFileAt(const std::string& path);

// Opens `path` with `flags` (O_CLOEXEC is added) and, when it creates the
// file, `mode`. Answers the descriptor, in blocking mode, of a regular file;
// or -1 with `error` set to errno or kNotRegularFile. A FIFO opened for
// writing without a reader fails at once with ENXIO, which reads as
// kNotRegularFile too.
int OpenOwnFile(const std::string& path, int flags, int& error, mode_t mode = 0666);

// Reads the whole of such a file into `bytes`; false with `error` set as
// OpenOwnFile sets it, or to the read's errno.
bool ReadOwnFile(const std::string& path, std::string& bytes, int& error);

// A file of the program's own held under its advisory lock (flock), so that
// the processes that append to it or rewrite it take turns. The lock is on the
// file itself: a holder that replaces the file (rename) or removes it leaves
// the others waiting on a file the name no longer leads to, so each looks,
// once it holds the lock, whether the name still leads to the file it locked,
// and opens the name again when not.
class OwnFileLock {
public:
    OwnFileLock() = default;
    ~OwnFileLock() { Close(); }
    OwnFileLock(const OwnFileLock&) = delete;
    OwnFileLock& operator=(const OwnFileLock&) = delete;

    // Opens `path` as OpenOwnFile does (`flags` without O_CREAT; with `create`
    // a missing file is made with `mode`) and takes its lock, waiting at most
    // a few seconds for another holder. Answers 0, or the error as
    // OpenOwnFile gives it (EWOULDBLOCK: the lock stayed taken).
    int Open(const std::string& path, int flags, bool create = false, mode_t mode = 0666);
    // Releases the lock and closes the file; answers the close's errno, or 0.
    int Close();
    int Fd() const { return fd_; }
    // The file did not exist before this Open made it.
    bool Created() const { return created_; }

private:
    int fd_ = -1;
    bool created_ = false;
};

// Reads the whole of an open file from its start into `bytes`; false with
// `error` set to the read's errno.
bool ReadOwnFd(int fd, std::string& bytes, int& error);

// Appends `bytes` to the file at `path` (made with `mode` when missing) whole
// or not at all: a write that stops part-way (a full disk) is cut back, and a
// file this call made is removed again, so no half line is ever left. Appends
// from several processes take turns under the file's lock, so a cut-back
// removes only this call's bytes. When the file holds something that does not
// end with a line feed, `beforeUnended` goes first. Answers 0, or the error as
// OpenOwnFile gives it.
int AppendToOwnFile(const std::string& path, std::string_view bytes, mode_t mode = 0666,
                    std::string_view beforeUnended = {});

// Replaces the file at `path` whole with `bytes` (WriteFileAtomically), but
// only when what stands there is a regular file or nothing: a FIFO, a device
// or a link to one is never taken over. Answers 0, or the errno of the
// failing step (kNotRegularFile when the name holds no regular file).
int ReplaceOwnFile(const std::string& path, std::string_view bytes);

// The reason for an error of OpenOwnFile (or any errno value) as a user reads it.
std::string OwnFileErrorText(int error);

} // namespace qv
