/*
 * Shifts each byte by a running 8-bit sum of the key's characters, taken cyclically: subtracting
 * descrambles, adding scrambles. Shift leaves the sum and key position with its caller, so
 * MoxDescrambler can take a text in pieces, while the one-call functions start from zero.
 */
#include "engine/image/mox_scramble.h"

namespace qv {

namespace {

// Byte i moves by the running sum of key[0..i] (cyclic): down to descramble, up to scramble.
void Shift(std::uint8_t* bytes, std::size_t length, const std::string& key, bool up, std::uint8_t& sum, std::size_t& at)
{
    const std::size_t l = key.size();
    for (std::size_t i = 0; i < length; ++i) {
        // The key "ab" gives sums 97, 195, then 292 - 256 = 36, so the shifts do not simply repeat
        // with the key.
        sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(key[at]));
        bytes[i] = static_cast<std::uint8_t>(up ? bytes[i] + sum : bytes[i] - sum);
        if (++at == l) {
            at = 0;
        }
    }
}

} // namespace

bool MakeMoxKey(const std::string& prefix, const std::string& fileName, std::string& key)
{
    key = prefix + fileName;
    if (key.empty() || key.back() != 'x') {
        return false;
    }
    key.back() = 't';
    return true;
}

void MoxDescrambler::Next(std::uint8_t* bytes, std::size_t length)
{
    Shift(bytes, length, key_, false, sum_, at_);
}

void DescrambleMox(std::uint8_t* bytes, std::size_t length, const std::string& key)
{
    MoxDescrambler(key).Next(bytes, length);
}

void ScrambleMox(std::uint8_t* bytes, std::size_t length, const std::string& key)
{
    std::uint8_t sum = 0;
    std::size_t at = 0;
    Shift(bytes, length, key, true, sum, at);
}

} // namespace qv
