/*
 * Turns the raw bytes of a file into UTF-8 text and cuts text into lines. DecodeFileText drops
 * leading byte-order marks, then tries strict UTF-8, then cp932, then an ASCII fallback, so it has
 * a result for every input. The order matters, because bytes that are valid UTF-8 may also convert
 * as cp932 and come out as wrong characters. Line splitting works on views, and SplitLines copies
 * those into strings of their own.
 */
#include "platform/text_codec.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace qv {

std::size_t Utf8SequenceLength(std::string_view s, std::size_t i)
{
    if (i >= s.size())
        return 0;
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len;
    std::uint32_t cp;
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A character cut off by the end of the text counts as malformed, and this check also keeps
    // the loop below inside the view.
    if (i + len > s.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E6 9B B8 goes 0x6, 0x19B, 0x66F8.
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)
        || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return 0;
    return len;
}

bool IsValidUtf8(const std::string& s)
{
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = Utf8SequenceLength(s, i);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

std::size_t LeadingByteOrderMarks(std::string_view text)
{
    std::size_t skip = 0;
    // skip grows only after a full three-byte match, so it never passes the end, where compare
    // would throw.
    while (text.compare(skip, 3, kUtf8Bom) == 0)
        skip += 3;
    return skip;
}

std::optional<std::string> Cp932ToUtf8(const std::string& bytes)
{
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string out;
    // Three bytes for each input byte covers the worst case, a one-byte half-width katakana that
    // takes three in UTF-8.
    out.resize(bytes.size() * 3 + 4);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* dst = out.data();
    std::size_t outLeft = out.size();
    const std::size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    // One bad sequence rejects the whole text; what was converted up to there is discarded.
    if (rc == static_cast<std::size_t>(-1))
        return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

std::string DecodeFileText(const std::string& raw)
{
    // The mark says UTF-8 and is never part of the text, whatever follows it.
    std::string bytes = raw.substr(LeadingByteOrderMarks(raw));
    if (IsValidUtf8(bytes))
        return bytes;
    if (auto text = Cp932ToUtf8(bytes))
        return *text;
    std::string out;
    for (char ch : bytes)
        out += (static_cast<unsigned char>(ch) < 0x80) ? ch : '?';
    return out;
}

std::vector<std::string_view> LineViews(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // LF, CR LF, and CRs left before a line end (or alone) all end one line.
        start = end;
        // "a\r\r\nb" gives "a" and "b", while "a\n\nb" keeps an empty line between them, since at
        // most one LF is taken here.
        while (start < text.size() && text[start] == '\r')
            ++start;
        if (start < text.size() && text[start] == '\n')
            ++start;
    }
    return lines;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    const auto views = LineViews(text);
    return std::vector<std::string>(views.begin(), views.end());
}

} // namespace qv
