/*
 * Lets the engine drive the serial component through SerialControl: each setter casts a plain int
 * to the component's own type and passes it on without a range check, so callers must supply valid
 * codes.
 */
#pragma once
// The engine's line-setting calls on the serial component.
#include "engine/writer/port_controls.h"
#include "ports/qvcom.h"

namespace qv {

class QVCOMControl : public SerialControl {
public:
    explicit QVCOMControl(TQVCOM& com) : com_(com) {}
    void SetPort(int zeroBased) override { com_.SetPort(std::uint8_t(zeroBased)); }
    void SetBaudRate(int code) override { com_.SetBaudRate(eBaudRate(code)); }
    int GetBaudRate() override { return int(com_.GetBaudRate()); }
    void SetByteSize(int index) override { com_.SetByteSize(eByteSize(index)); }
    void SetParity(int parity) override { com_.SetParity(eParity(parity)); }
    int GetParity() override { return int(com_.GetParity()); }
    void SetStopBits(int index) override { com_.SetStopBits(eStopBits(index)); }
    void SetFlowControls(int preset) override { com_.SetFlowControls(eFlowControls(preset)); }
    bool SetupCommState() override { return com_.SetupCommState(); }
    void SetReadIntervalTimeout(int ms) override { com_.ReadIntervalTimeout = ms; }
    std::string DevicePath() override;

private:
    // Borrowed, not owned: the component must outlive this object, since every call goes through
    // the reference.
    TQVCOM& com_;
};

} // namespace qv
