#include "mox_scramble.h"

namespace qv {

bool MakeMoxKey(const std::string& prefix, const std::string& fileName, std::string& key) {
    key = prefix + fileName;
    if (key.empty() || key.back() != 'x') {
        return false;
    }
    key.back() = 't';
    return true;
}

void DescrambleMox(std::uint8_t* bytes, std::size_t length, const std::string& key) {
    const std::size_t l = key.size();
    std::uint8_t sum = 0;
    std::size_t k = 0;
    for (std::size_t i = 0; i < length; ++i) {
        sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(key[k]));
        bytes[i] = static_cast<std::uint8_t>(bytes[i] - sum);
        if (++k == l) {
            k = 0;
        }
    }
}

void ScrambleMox(std::uint8_t* bytes, std::size_t length, const std::string& key) {
    const std::size_t l = key.size();
    std::uint8_t sum = 0;
    std::size_t k = 0;
    for (std::size_t i = 0; i < length; ++i) {
        sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(key[k]));
        bytes[i] = static_cast<std::uint8_t>(bytes[i] + sum);
        if (++k == l) {
            k = 0;
        }
    }
}

} // namespace qv
