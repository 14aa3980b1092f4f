#include "fiscal/core/code_page_857.h"

#include <iconv.h>

#include <algorithm>
#include <array>

namespace kv {

namespace {

// The twelve letters Ç ç Ğ ğ Ö ö Ü ü İ ı Ş ş in code page 1254 and 857.
const std::string kCp1254Letters = "\xC7\xE7\xD0\xF0\xD6\xF6\xDC\xFC\xDD\xFD\xDE\xFE";
const std::string kCp857Letters = "\x80\x87\xA6\xA7\x99\x94\x9A\x81\x98\x8D\x9E\x9F";

// Converts one character with iconv; empty when the target lacks it.
std::string ConvertOne(const char* to, const char* from, const std::string& in)
{
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::array<char, 8> out{};
    char* inp = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outp = out.data();
    size_t outLeft = out.size();
    size_t r = ::iconv(cd, &inp, &inLeft, &outp, &outLeft);
    ::iconv_close(cd);
    if (r == static_cast<size_t>(-1) || inLeft != 0)
        return {};
    return std::string(out.data(), out.size() - outLeft);
}

// Length of the UTF-8 sequence that starts with byte b (1 for a stray byte).
std::size_t SequenceLength(unsigned char b)
{
    if (b >= 0xF0 && b < 0xF8)
        return 4;
    if (b >= 0xE0)
        return b < 0xF0 ? 3 : 1;
    if (b >= 0xC0)
        return 2;
    return 1;
}

} // namespace

std::string TranslateChars(const std::string& text, const std::string& from, const std::string& to)
{
    std::string out = text;
    for (char& c : out) {
        auto pos = from.find(c);
        if (pos != std::string::npos && pos < to.size())
            c = to[pos];
    }
    return out;
}

std::string Utf8ToCp1254(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        // A lead byte without its continuation bytes is one bad character; the
        // byte after it is a character of its own.
        std::size_t len = SequenceLength(b);
        for (std::size_t k = 1; k < len; ++k) {
            if (i + k >= utf8.size() || (static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80) {
                len = 1;
                break;
            }
        }
        std::string one = ConvertOne("CP1254", "UTF-8", utf8.substr(i, len));
        out += one.size() == 1 ? one : std::string("?");
        i += len;
    }
    return out;
}

std::string Cp1254ToUtf8(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size() + 8);
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) < 0x80) {
            out += c;
            continue;
        }
        std::string one = ConvertOne("UTF-8", "CP1254", std::string(1, c));
        out += one.empty() ? std::string("?") : one;
    }
    return out;
}

std::string ToWire(const std::string& utf8)
{
    // Characters that sit where code page 857 keeps the Turkish letters (such
    // as the euro sign) would print as those letters: they go out as '?'.
    std::string bytes = Utf8ToCp1254(utf8);
    for (char& c : bytes)
        if (kCp857Letters.find(c) != std::string::npos)
            c = '?';
    return TranslateChars(bytes, kCp1254Letters, kCp857Letters);
}

std::string FromWire(const std::string& wire)
{
    return Cp1254ToUtf8(TranslateChars(wire, kCp857Letters, kCp1254Letters));
}

std::size_t Utf8Length(const std::string& utf8)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size(); i += SequenceLength(static_cast<unsigned char>(utf8[i])))
        ++n;
    return n;
}

std::string Utf8Left(const std::string& utf8, std::size_t count)
{
    std::size_t i = 0;
    for (std::size_t n = 0; n < count && i < utf8.size(); ++n)
        i += SequenceLength(static_cast<unsigned char>(utf8[i]));
    return utf8.substr(0, std::min(i, utf8.size()));
}

} // namespace kv
