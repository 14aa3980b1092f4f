#pragma once
// The options dialog's six values and the radio button each one selects.
#include <cstdint>

namespace qv {

struct Options {
    std::int32_t Language = 2;
    std::int32_t WindowState = 0;
    std::int32_t UserLevel = 0;
    std::int32_t AutoWrite = 0;
    std::int32_t ResetMode = 1;
    std::int32_t VersionComp = 0;
};

// The selected button of each group, counted from 0 in the dialog's order
// (language: English, Japanese; window: normal, minimised, tray; sheets: all,
// write only; start: manual, every start, once; reset line: unknown, on;
// rewriting: skip, all).
struct OptionSelection {
    int language = 0;
    int window = 0;
    int sheets = 0;
    int start = 0;
    int resetLine = 0;
    int rewriting = 0;
};

// Any value the dialog does not offer selects the group's first button
// (the user level selects "write sheet only" for any value but 0).
OptionSelection SelectionFor(const Options& values);
// Only values the dialog offers come back: a language of 0 returns as 2, a
// user level of 2 as 1, a reset mode of 0 as 1.
Options OptionsFrom(const OptionSelection& selection);

} // namespace qv
