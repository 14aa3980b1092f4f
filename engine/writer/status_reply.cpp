/*
 * Builds one reply out of reads of varying size, holding at most three bytes at a time. Feed adds
 * a read, drops the flow bytes, then lets SkipNotice run while a notice is open, or Judge once
 * three bytes are held. Both work on the same held bytes and notice counters, and Pending asks the
 * caller for another read.
 */
#include "engine/writer/status_reply.h"

#include <algorithm>

#include "engine/writer/commands.h"

namespace qv {
namespace {

constexpr int kNoticeLimit = 1024;   // bytes of one notice before it counts as garbage
constexpr int kNoticeIdleTries = 10; // empty reads inside a notice before it counts as silent

} // namespace

StatusReplyParser::Verdict StatusReplyParser::Feed(const std::uint8_t* bytes, int n)
{
    n = std::clamp(n, 0, Room());
    std::copy(bytes, bytes + n, held_ + count_);
    count_ += n;
    int kept = 0;
    for (int i = 0; i < count_; ++i) {
        if (held_[i] != kXON && held_[i] != kXOFF)
            held_[kept++] = held_[i];
    }
    count_ = kept;
    // SkipNotice gets the raw count of the read, so a read holding only XON or XOFF still resets
    // the idle count.
    if (notice_ && SkipNotice(n) == Verdict::Bad)
        return Verdict::Bad;
    if (!notice_ && count_ == 3)
        return Judge();
    return Verdict::Pending;
}

StatusReplyParser::Verdict StatusReplyParser::SkipNotice(int got)
{
    if (got == 0) {
        if (++noticeIdle_ > kNoticeIdleTries)
            return Verdict::Bad;
    } else {
        noticeIdle_ = 0;
    }
    const auto nul = std::find(held_, held_ + count_, kNUL);
    if (nul != held_ + count_) {
        // The notice ends here; what follows its NUL is the next reply.
        const int rest = int(held_ + count_ - (nul + 1));
        std::copy(nul + 1, held_ + count_, held_);
        count_ = rest;
        notice_ = false;
        return Verdict::Pending;
    }
    // The count starts at 3 and grows by at most 3 a read: 1023 is still pending, 1026 is bad.
    noticeBytes_ += count_;
    count_ = 0;
    return noticeBytes_ > kNoticeLimit ? Verdict::Bad : Verdict::Pending;
}

StatusReplyParser::Verdict StatusReplyParser::Judge()
{
    if (held_[0] == '1') {
        status_ = held_[1];
        return held_[2] == kNUL ? Verdict::Status : Verdict::Bad;
    }
    if (held_[0] != '9')
        return Verdict::Bad;
    notice_ = true;
    noticeIdle_ = 0;
    noticeBytes_ = 1;
    // With '9', NUL, '1' the notice is already over and the '1' becomes the first byte of the next
    // reply.
    if (held_[1] == kNUL) {
        held_[0] = held_[2];
        count_ = 1;
        notice_ = false;
    } else if (held_[2] == kNUL) {
        count_ = 0;
        notice_ = false;
    } else {
        noticeBytes_ = 3;
        count_ = 0;
    }
    return Verdict::Pending;
}

} // namespace qv
