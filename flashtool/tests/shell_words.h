#pragma once
// A command line written as one text in a test, split into arguments as a
// shell splits an unquoted line: at runs of blanks and tabs.
#include <string>
#include <vector>

namespace qv::testing_support {

inline std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (const char ch : text + ' ') {
        if (ch != ' ' && ch != '\t') {
            word += ch;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

} // namespace qv::testing_support
