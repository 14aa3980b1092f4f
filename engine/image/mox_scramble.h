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

void DescrambleMox(std::uint8_t* bytes, std::size_t length, const std::string& key);
void ScrambleMox(std::uint8_t* bytes, std::size_t length, const std::string& key);

} // namespace qv
