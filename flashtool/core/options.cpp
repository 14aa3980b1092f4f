/*
 * Converts option values to dialog buttons and back by comparing with the known values, so that
 * anything else falls to a default.
 */
#include "flashtool/core/options.h"

namespace qv {

OptionSelection SelectionFor(const Options& v)
{
    OptionSelection s;
    s.language = v.Language == 1 ? 1 : 0;
    s.window = v.WindowState == 1 ? 1 : v.WindowState == 2 ? 2 : 0;
    s.sheets = v.UserLevel != 0 ? 1 : 0;
    s.start = v.AutoWrite == 1 ? 1 : v.AutoWrite == 2 ? 2 : 0;
    s.resetLine = v.ResetMode == 2 ? 1 : 0;
    s.rewriting = v.VersionComp == 1 ? 1 : 0;
    return s;
}

Options OptionsFrom(const OptionSelection& s)
{
    Options v;
    // The buttons count from 0 but the stored languages are 1 and 2, so the number cannot be
    // copied across.
    v.Language = s.language == 1 ? 1 : 2;
    v.WindowState = s.window == 1 ? 1 : s.window == 2 ? 2 : 0;
    v.UserLevel = s.sheets == 1 ? 1 : 0;
    v.AutoWrite = s.start == 1 ? 1 : s.start == 2 ? 2 : 0;
    v.ResetMode = s.resetLine == 1 ? 2 : 1;
    v.VersionComp = s.rewriting == 1 ? 1 : 0;
    return v;
}

} // namespace qv
