#include "flashtool/core/check_fields.h"

#include <cstdio>

#include "engine/image/hex_digits.h"
#include "flashtool/core/check_numbers.h"

namespace qv {

namespace {

std::string Hex2(unsigned value)
{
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

std::string SafeFileStem(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    if (out == "." || out == "..")
        out = "_";
    return out;
}

} // namespace

std::string ProposedReadBackName(const std::string& modelName, std::uint32_t start, std::uint32_t length, bool hexMode)
{
    if (modelName.empty())
        return {};
    std::string name = SafeFileStem(modelName) + "_Address" + Hex8(start) + "h_length";
    if (hexMode)
        name += Hex8(length) + "h.mot";
    else
        name += SignedDecimal(length) + ".mot";
    return name;
}

std::string OutputDataName(const std::string& item)
{
    const std::size_t folder = item.find_last_of("/\\:");
    const std::size_t dot = item.find_last_of('.');
    if (dot != std::string::npos && (folder == std::string::npos || dot > folder))
        return item.substr(0, dot) + "_rec.mot";
    return item + "_rec.mot";
}

std::string HeaderRecordLine(const std::string& idField, const std::string& addressField, const std::string& title)
{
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
