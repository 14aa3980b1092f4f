#pragma once
// The running-sum scrambling of ".mox" firmware files. The key is a 5-character prefix of
// the build followed by the lower-cased file name whose final 'x' reads as 't'.
#include <cstddef>
#include <cstdint>
#include <string>

namespace qv {

// Builds the key from the prefix and the (already lower-cased) file name; false when the
// name does not end in 'x'.
bool MakeMoxKey(const std::string& prefix, const std::string& fileName, std::string& key);

// Descrambles a file piece by piece: the running sum and the key position carry over from
// one piece to the next.
class MoxDescrambler {
public:
    explicit MoxDescrambler(std::string key) : key_(std::move(key)) {}
    void Next(std::uint8_t* bytes, std::size_t length);

private:
    std::string key_;
    std::uint8_t sum_ = 0;
    std::size_t at_ = 0;
};

void DescrambleMox(std::uint8_t* bytes, std::size_t length, const std::string& key);
void ScrambleMox(std::uint8_t* bytes, std::size_t length, const std::string& key);

} // namespace qv
