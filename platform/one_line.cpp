#include "platform/one_line.h"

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
            breaks = breaks || text[end] != ' ';
            ++end;
        }
        if (i > 0 && end < text.size())
            out += breaks ? std::string(" ") : text.substr(i, end - i);
        i = end;
    }
    return out;
}

} // namespace qv
