/*
 * Turns text into a form fit for a single line of output. OneLine closes up blanks and drops line
 * breaks, while EscapeControls keeps every control character but spells it out; neither calls the
 * other.
 */
#include "platform/one_line.h"

#include "platform/text_codec.h"

namespace qv {

namespace {
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
} // namespace

std::string OneLine(const std::string& text)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!IsBlank(text[i])) {
            out += text[i++];
            continue;
        }
        std::size_t end = i;
        bool breaks = false;
        while (end < text.size() && IsBlank(text[end])) {
            // One tab or line break marks the whole run: "a \n b" becomes "a b", while the two
            // spaces in "a  b" stay.
            breaks = breaks || text[end] != ' ';
            ++end;
        }
        // A run at the start (i is 0) or reaching the end adds nothing.
        if (i > 0 && end < text.size())
            out += breaks ? std::string(" ") : text.substr(i, end - i);
        i = end;
    }
    return out;
}

std::string EscapeControls(const std::string& text, bool nonUtf8)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Without `nonUtf8`, bytes from 0x80 up count as single characters and pass unchanged.
        const std::size_t n = nonUtf8 && c >= 0x80 ? Utf8SequenceLength(text, i) : 1;
        if (n > 1 || (c >= 0x20 && c != 0x7F && !(nonUtf8 && c >= 0x80))) {
            out.append(text, i, n);
            i += n;
            continue;
        }
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
        ++i;
    }
    return out;
}

} // namespace qv
