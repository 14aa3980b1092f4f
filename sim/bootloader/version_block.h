#pragma once
// Version blocks: how test firmware tells the simulated printer its version.
// After a restart the printer reads them from flash at fixed addresses:
//   kMainVersionBlockAddress  main program ('M'): normal-mode IdentifyQuery 'A'
//                             text and IdentifyQuery 3 main ID
//   kBootVersionBlockAddress  boot program ('B'): write-mode IdentifyQuery 'A'
//                             text and WriteModeQuery 10 boot ID
// Layout (offsets from the block address):
//   +0      'Q' 'V' 'V' 'B'           magic
//   +4      kind letter ('M' or 'B')
//   +5      ID byte (main ID or boot ID)
//   +6      n, the length of the version text (0..32)
//   +7      n bytes of version text (ASCII, no NUL)
//   +7+n    one's complement of the 8-bit sum of bytes +4 .. +6+n
// A block that is missing, erased or fails its sum leaves the printer's
// configured identity in place.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

class FlashImage;

inline constexpr std::uint32_t kMainVersionBlockAddress = 0x00010000;
inline constexpr std::uint32_t kBootVersionBlockAddress = 0x00000100;
inline constexpr std::size_t kMaxVersionText = 32;

struct VersionBlock {
    char kind = 'M';
    std::uint8_t id = 0;
    std::string version;
};

// The block's bytes; the text is cut to kMaxVersionText characters.
std::vector<std::uint8_t> EncodeVersionBlock(const VersionBlock& block);
// Reads a block of the given kind at `address`; nothing when absent or damaged.
std::optional<VersionBlock> ReadVersionBlock(const FlashImage& flash, std::uint32_t address, char kind);

} // namespace sim
