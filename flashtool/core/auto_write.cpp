#include "flashtool/core/auto_write.h"

namespace qv {

bool AutoWriteGate::Accept(MainState& s, int lParam)
{
    if (lParam != kAutoWriteLParam)
        return false;
    ++starts_;
    if (s.AutoWrite == 0 || starts_ != 1 || s.CloseRequested)
        return false;
    s.SaveOnExit = 0;
    return s.Busy == 0;
}

std::int32_t RunWrite(MainState& s, const RunStep& step)
{
    std::int32_t result = kIdApplicationError;
    bool failed = !step;
    if (step) {
        // A fault inside the run must not cross the event loop, nor read as success.
        try {
            result = step(s);
        } catch (...) {
            result = kIdApplicationError;
            s.Busy = 0;
            failed = true;
        }
    }
    if (failed)
        ShowMessageId(result, BoxKind::Error, s.Boxes());
    if (s.AutoWrite != 0) {
        s.RunResult = result;
        s.CloseRequested = true;
    }
    return result;
}

} // namespace qv
