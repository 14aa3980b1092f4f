#pragma once
// The port set-up page's interface texts in both languages: captions and
// hints by control name. Rows in the shape of the program's text table.
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

struct PageText {
    const char* control; // objectName
    bool hint;           // false: caption
    const char* english;
    const char* japanese;
};

const std::vector<PageText>& CommSetupTexts();
// The next button's hint depends on whether the file sheet is shown.
std::string CommSetupNextHint(std::int32_t language, bool fileSheetShown);

} // namespace qv
