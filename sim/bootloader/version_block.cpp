/*
 * Builds and parses the version block. Both directions sum from the kind letter to the end of the
 * text, so a layout change has to be made in both.
 */
#include "sim/bootloader/version_block.h"

#include "sim/bootloader/flash_image.h"

namespace sim {

std::vector<std::uint8_t> EncodeVersionBlock(const VersionBlock& block)
{
    std::string text = block.version.substr(0, kMaxVersionText);
    std::vector<std::uint8_t> out{'Q', 'V', 'V', 'B', std::uint8_t(block.kind), block.id, std::uint8_t(text.size())};
    for (char c : text)
        out.push_back(std::uint8_t(c));
    // Kind 'M' (77), ID 1, length 1 and text "1" (49) add up to 128, 0x80, so the last byte is
    // 0x7F.
    unsigned sum = 0;
    for (std::size_t i = 4; i < out.size(); ++i)
        sum += out[i];
    out.push_back(std::uint8_t(~sum));
    return out;
}

std::optional<VersionBlock> ReadVersionBlock(const FlashImage& flash, std::uint32_t address, char kind)
{
    std::vector<std::uint8_t> head = flash.Read(address, 7);
    if (head[0] != 'Q' || head[1] != 'V' || head[2] != 'V' || head[3] != 'B' || head[4] != std::uint8_t(kind))
        return std::nullopt;
    // Checking the length first keeps the reads below within 40 bytes.
    std::size_t n = head[6];
    if (n > kMaxVersionText)
        return std::nullopt;
    // Seven header bytes, n of text and the sum: one unprogrammed byte rejects the block.
    for (std::uint32_t i = 0; i < 8 + n; ++i)
        if (!flash.IsProgrammed(address + i))
            return std::nullopt;
    std::vector<std::uint8_t> all = flash.Read(address, std::uint32_t(8 + n));
    unsigned sum = 0;
    for (std::size_t i = 4; i < 7 + n; ++i)
        sum += all[i];
    if (std::uint8_t(~sum) != all[7 + n])
        return std::nullopt;
    VersionBlock block;
    block.kind = kind;
    block.id = all[5];
    block.version.assign(all.begin() + 7, all.begin() + 7 + std::ptrdiff_t(n));
    return block;
}

} // namespace sim
