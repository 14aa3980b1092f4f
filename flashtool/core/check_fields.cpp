/*
 * Builds the check sheet's texts from its fields and the printer's identification: proposed file
 * names, an S2 header record, a title and an ID. The functions share no state and work only on
 * their arguments. The local helpers format and parse hexadecimal pairs and turn a model name into
 * the start of a file name.
 */
#include "flashtool/core/check_fields.h"

#include <cstdio>

#include "engine/image/hex_digits.h"
#include "flashtool/core/check_numbers.h"
#include "platform/text_codec.h"

namespace qv {

namespace {

std::string Hex2(unsigned value)
{
    // The mask limits the output to two digits, and lets callers pass a wider sum and get its low
    // byte.
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", value & 0xFFu);
    return buf;
}

// A pair of the field as one byte; FF when either character is missing or not hexadecimal.
std::uint8_t PairByte(const std::string& text, std::size_t at)
{
    if (at + 1 >= text.size())
        return 0xFF;
    const int b = HexToByte(static_cast<unsigned char>(text[at]), static_cast<unsigned char>(text[at + 1]));
    return b < 0 ? 0xFF : static_cast<std::uint8_t>(b);
}

// The longest file name the file systems here take, in bytes.
constexpr std::size_t kMaxFileNameBytes = 255;

// The printer's model name as the start of a file name: no folder separator
// or control character, every byte that is not UTF-8 a '_', cut at a
// character's end to at most `maxBytes`.
std::string SafeFileStem(const std::string& text, std::size_t maxBytes)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        // A length of 0 marks a byte that is not UTF-8; it becomes '_' and the loop moves on by
        // one byte, so it cannot stall.
        const std::size_t len = Utf8SequenceLength(text, i);
        std::string piece = len == 0 ? std::string("_") : text.substr(i, len);
        if (len == 1
            && (piece[0] == '/' || piece[0] == '\\' || static_cast<unsigned char>(piece[0]) < 0x20 || piece[0] == 0x7F))
            piece = "_";
        if (out.size() + piece.size() > maxBytes)
            break;
        out += piece;
        i += len == 0 ? 1 : len;
    }
    if (out == "." || out == "..")
        out = "_";
    return out;
}

} // namespace

std::string ProposedReadBackName(const std::string& modelName, std::uint32_t start, std::uint32_t length, bool hexMode)
{
    if (modelName.empty())
        return {};
    // Built first because its length decides how much of the model name fits. With eight-digit
    // hexadecimal values it takes 37 bytes, which leaves 218 for the name.
    const std::string tail =
        "_Address" + Hex8(start) + "h_length" + (hexMode ? Hex8(length) + "h.mot" : SignedDecimal(length) + ".mot");
    return SafeFileStem(modelName, kMaxFileNameBytes - tail.size()) + tail;
}

std::string OutputDataName(const std::string& item)
{
    const std::size_t folder = item.find_last_of("/\\:");
    const std::size_t dot = item.find_last_of('.');
    // A dot inside a folder name is no extension: "a.b/c" becomes "a.b/c_rec.mot", while "a/c.mot"
    // becomes "a/c_rec.mot".
    if (dot != std::string::npos && (folder == std::string::npos || dot > folder))
        return item.substr(0, dot) + "_rec.mot";
    return item + "_rec.mot";
}

std::string HeaderRecordLine(const std::string& idField, const std::string& addressField, const std::string& title)
{
    // The count covers what follows it: 3 address bytes, 4 ID bytes, the title and 1 checksum
    // byte. A title of 4 characters gives 12, written 0C.
    const unsigned count = static_cast<unsigned>(title.size()) + 8;
    const std::uint8_t id = PairByte(idField, 0);
    const std::uint8_t reversed = ReverseBits(id);
    const std::uint8_t idBytes[4] = {id, static_cast<std::uint8_t>(~id), reversed,
                                     static_cast<std::uint8_t>(~reversed)};

    unsigned sum = count;
    for (std::size_t i = 0; i < 6; i += 2)
        sum += PairByte(addressField, i);
    std::string line = "S2" + Hex2(count) + addressField;
    for (std::uint8_t b : idBytes) {
        line += Hex2(b);
        sum += b;
    }
    for (char c : title) {
        line += Hex2(static_cast<unsigned char>(c));
        sum += static_cast<unsigned char>(c);
    }
    // The checksum is the complement of the sum's low byte. For ID 01, address 000000 and no
    // title, the sum is 08 + 01 + FE + 80 + 7F = 206 in hexadecimal, so the record ends in F9.
    line += Hex2(~sum);
    return line;
}

std::string CommTestTitle(const std::string& modelName, const std::string& mainVersion, bool rangeKnown,
                          std::uint32_t start, std::uint32_t length, bool hexMode)
{
    if (modelName.empty() || mainVersion.empty())
        return {};
    std::string title = modelName + " Version " + mainVersion;
    if (!rangeKnown)
        return title;
    title += "  (Address " + Hex8(start) + "h, Length ";
    title += hexMode ? Hex8(length) + "h)" : SignedDecimal(length) + ")";
    return title;
}

std::string CommTestPrinterId(std::uint8_t writeModePrinterId)
{
    if (writeModePrinterId == 0 || writeModePrinterId == 0xFF)
        return {};
    return Hex2(writeModePrinterId);
}

} // namespace qv
