#pragma once
// The number formats of the check sheet's read-back fields: the start address
// (always eight hexadecimal digits), the length in hexadecimal or decimal, and
// the switch of the length field between the two.
#include <cstdint>
#include <string>

namespace qv {

enum class StartCheck { Ok, NotEightChars, NotHex };
enum class LengthCheck { Ok, TooLong, NotHex, NotWhole };

// Exactly eight hexadecimal digits, most significant pair first, either case.
StartCheck ParseStartAddress(const std::string& text, std::uint32_t& value);
// At most eight hexadecimal digits, filled with '0' on the left.
LengthCheck ParseHexLength(const std::string& text, std::uint32_t& value);
// A signed 32-bit decimal number whose 32 bits are the length, so a length
// of 80000000h and more reads back from its negative text.
LengthCheck ParseDecimalLength(const std::string& text, std::uint32_t& value);
LengthCheck ParseLength(const std::string& text, bool hexMode, std::uint32_t& value);

// Eight upper-case hexadecimal digits.
std::string Hex8(std::uint32_t value);
// The 32 bits as a signed decimal number ("80000000" gives "-2147483648").
std::string SignedDecimal(std::uint32_t value);

// The length field after a switch of the radio pair: its new text and how
// many characters it then takes. A failed switch to decimal leaves "0" and 8;
// a failed switch to hexadecimal keeps the text (and the decimal width).
struct LengthSwitch {
    LengthCheck check = LengthCheck::Ok;
    std::string text;
    int maxLength = 8;
};
inline constexpr int kHexLengthWidth = 8;
inline constexpr int kDecimalLengthWidth = 10;

LengthSwitch LengthToDecimal(const std::string& hexText);
LengthSwitch LengthToHex(const std::string& decimalText);

} // namespace qv
