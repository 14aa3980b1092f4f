#include "fiscal/core/fiscal_frame.h"

namespace kv {

std::string TwoDigits(int n)
{
    n %= 100;
    if (n < 0)
        n += 100;
    return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

std::string BufChecksum(const std::uint8_t* bytes, int count)
{
    unsigned sum = 0;
    for (int i = 0; i < count; ++i)
        sum += bytes[i];
    return TwoDigits(static_cast<int>(sum % 100));
}

std::string StrChecksum(const std::string& text)
{
    return BufChecksum(reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<int>(text.size()));
}

int NextSequence(int current)
{
    int next = current + 1;
    return (next > 99 || next < 1) ? 1 : next;
}

std::string BuildWireFrame(int sequence, const std::string& wireData)
{
    std::string body = TwoDigits(sequence) + "E" + wireData;
    return std::string(1, kStx) + body + StrChecksum(body) + std::string(1, kEtx);
}

namespace {
bool IsDigit(std::uint8_t c)
{
    return c >= '0' && c <= '9';
}
} // namespace

ReplyCheck CheckReply(const std::uint8_t* buffer, int received)
{
    ReplyCheck r;
    if (received <= 0) {
        r.status = -6;
        return r;
    }
    r.status = -7;
    if (received < 13)
        return r;
    // The tail of an older frame or noise may come first: judge the last frame start.
    int start = 0;
    for (int k = received - 2; k >= 1; --k) {
        if (buffer[k] == static_cast<std::uint8_t>(kStx)) {
            start = k;
            break;
        }
    }
    const std::uint8_t* f = buffer + start;
    int n = received - start;
    r.frameStart = start;
    // A frame start too close to the end leaves no room for the checksum.
    if (n < 7 || f[0] != static_cast<std::uint8_t>(kStx) || f[3] != 'E')
        return r;
    std::string sum = BufChecksum(f + 1, n - 4);
    if (sum[0] != static_cast<char>(f[n - 3]) || sum[1] != static_cast<char>(f[n - 2])) {
        r.status = -8;
        return r;
    }
    if (n >= 7 + 3 && f[4] == 'E' && f[5] == 'R' && f[6] == 'R') {
        // The code is data characters 6 and 7: read only when the frame holds
        // them, never from the checksum of a short error frame.
        int code = 99;
        if (n >= 7 + 7 && IsDigit(f[9]) && IsDigit(f[10]))
            code = (f[9] - '0') * 10 + (f[10] - '0');
        // An error reply never reads as success.
        r.status = code == 0 ? 99 : code;
        return r;
    }
    r.data.assign(reinterpret_cast<const char*>(f + 4), n - 7);
    r.status = 0;
    return r;
}

} // namespace kv
