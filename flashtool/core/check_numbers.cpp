/*
 * Turns the text of the address and length fields into 32-bit values and back. Both hexadecimal
 * parsers bring their text to eight characters before ReadHexPairs decodes it, while the decimal
 * parser works through a signed 64-bit value. The two switch functions chain a parser with the
 * opposite formatter, so a length keeps its 32 bits when the field changes base. A parser writes
 * its output only when it answers Ok.
 */
#include "flashtool/core/check_numbers.h"

#include <cstdio>

#include "engine/image/hex_digits.h"

namespace qv {

namespace {

// Shifts in one byte per pair, so "00012000" becomes 00012000h. A last unpaired character would be
// ignored, hence callers pass exactly eight.
bool ReadHexPairs(const std::string& text, std::uint32_t& value)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        const int b = HexToByte(static_cast<unsigned char>(text[i]), static_cast<unsigned char>(text[i + 1]));
        if (b < 0)
            return false;
        v = v << 8 | static_cast<std::uint32_t>(b);
    }
    value = v;
    return true;
}

} // namespace

StartCheck ParseStartAddress(const std::string& text, std::uint32_t& value)
{
    if (text.size() != 8)
        return StartCheck::NotEightChars;
    return ReadHexPairs(text, value) ? StartCheck::Ok : StartCheck::NotHex;
}

LengthCheck ParseHexLength(const std::string& text, std::uint32_t& value)
{
    if (text.size() > 8)
        return LengthCheck::TooLong;
    std::string filled(8, '0');
    // Right-aligns the digits: "1F0" becomes "000001F0". Empty text stays all zeros and reads as
    // length 0 with Ok.
    filled.replace(8 - text.size(), text.size(), text);
    return ReadHexPairs(filled, value) ? LengthCheck::Ok : LengthCheck::NotHex;
}

LengthCheck ParseDecimalLength(const std::string& text, std::uint32_t& value)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return LengthCheck::NotWhole;
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return LengthCheck::NotWhole;
        v = v * 10 + (text[i] - '0');
        // Lets 2147483648 through because "-2147483648" needs that magnitude; stopping here also
        // keeps v from overflowing on long input.
        if (v > 2147483648LL)
            return LengthCheck::NotWhole;
    }
    if (negative)
        v = -v;
    // Without a minus sign 2147483648 is one too many and is refused here.
    if (v > 2147483647LL)
        return LengthCheck::NotWhole;
    // "-1" becomes FFFFFFFFh.
    value = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
    return LengthCheck::Ok;
}

LengthCheck ParseLength(const std::string& text, bool hexMode, std::uint32_t& value)
{
    return hexMode ? ParseHexLength(text, value) : ParseDecimalLength(text, value);
}

std::string Hex8(std::uint32_t value)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(value));
    return buf;
}

std::string SignedDecimal(std::uint32_t value)
{
    return std::to_string(static_cast<std::int32_t>(value));
}

LengthSwitch LengthToDecimal(const std::string& hexText)
{
    LengthSwitch s;
    std::uint32_t v = 0;
    s.check = ParseHexLength(hexText, v);
    if (s.check != LengthCheck::Ok) {
        s.text = "0";
        s.maxLength = kHexLengthWidth;
        return s;
    }
    s.text = SignedDecimal(v);
    s.maxLength = kDecimalLengthWidth;
    return s;
}

LengthSwitch LengthToHex(const std::string& decimalText)
{
    LengthSwitch s;
    std::uint32_t v = 0;
    s.check = ParseDecimalLength(decimalText, v);
    if (s.check != LengthCheck::Ok) {
        s.text = decimalText;
        s.maxLength = kDecimalLengthWidth;
        return s;
    }
    s.text = Hex8(v);
    s.maxLength = kHexLengthWidth;
    return s;
}

} // namespace qv
