/*
 * Turns the state at closing into a decision; while busy, only stopAgreed counts.
 */
#include "flashtool/core/shut_down.h"

#include "flashtool/core/message_table.h"

namespace qv {

CloseDecision DecideClose(const CloseInput& in)
{
    CloseDecision d;
    if (in.busy) {
        d.close = in.stopAgreed;
        return d;
    }
    d.close = true;
    std::int32_t result = in.runResult;
    // An automatic write that never started becomes a user stop, so autoWrite 2 is not reset
    // below.
    if (in.autoWrite != 0 && !in.writeStarted && result == 0) {
        result = kIdUserStop;
        d.runResult = result;
    }
    if (in.saveOnExit != 0)
        d.saveSettings = in.ownSettingsLoaded;
    else if ((result == kIdSuccess || result == 0) && in.autoWrite == 2)
        d.resetAutoWrite = true;
    return d;
}

} // namespace qv
