/*
 * Opening, writing and reading fail with kPortNotOpen while Close succeeds, so callers meet an
 * ordinary unopened port and need no special case.
 */
#pragma once
// Stands in for a link this build cannot drive: it never opens.
#include "ports/qvccc.h"

namespace qv {

class AbsentPort : public TQVCCC {
public:
    int Open() override { return kPortNotOpen; }
    // The transferred count is set to 0 before the failure is returned, so a caller that looks at
    // it finds no stale number.
    int Write(const char*, int, int* written) override
    {
        SetCount(written, 0);
        return kPortNotOpen;
    }
    int Read(char*, int, int* read) override
    {
        SetCount(read, 0);
        return kPortNotOpen;
    }
    int Close() override { return kPortOk; }
    bool GetIsOpen() override { return false; }
    bool GetIsOnLine() override { return false; }
    int GetReceiveDataSize() override { return 0; }
    void SetRWMode(bool synchronous) override { synchronous_ = synchronous; }
    void SetDebugPrint(bool on) override { debugFlag_ = on; }
    bool Reset() override { return false; }
    int GetDeviceType() override { return 0; }
};

} // namespace qv
