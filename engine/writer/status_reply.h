#pragma once
// Judges the bytes of a status reply as they arrive, apart from any waiting:
// '1', status, NUL is a status; a '9' notice is skipped up to its NUL; XON
// and XOFF never count; anything else is a bad answer.
#include <cstdint>

namespace qv {

class StatusReplyParser {
public:
    enum class Verdict { Pending, Status, Bad };

    // Bytes the next read may take: a reply is judged on three held bytes.
    int Room() const { return 3 - count_; }
    bool InNotice() const { return notice_; }
    // Takes the `n` bytes of one read (n <= Room(); 0 for a read that brought nothing).
    Verdict Feed(const std::uint8_t* bytes, int n);
    // The status byte, once Feed answered Status.
    std::uint8_t Status() const { return status_; }

private:
    Verdict SkipNotice(int got);
    Verdict Judge();

    std::uint8_t held_[3] = {0, 0, 0};
    int count_ = 0;
    bool notice_ = false;
    int noticeBytes_ = 0;
    int noticeIdle_ = 0;
    std::uint8_t status_ = 0;
};

} // namespace qv
