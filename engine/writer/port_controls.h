#pragma once
// What the engine needs of its port components beyond the abstract port: the
// serial line settings and the network board's management operations. The
// engine owns its components; tests plug in their own.
#include <cstdint>
#include <string>

namespace qv {

// eBaudRate codes of the serial component.
enum : int {
    kBR110 = 0,
    kBR300,
    kBR600,
    kBR1200,
    kBR2400,
    kBR4800,
    kBR9600,
    kBR14400,
    kBR19200,
    kBR38400,
    kBR56000,
    kBR57600,
    kBR115200,
    kBR128000,
    kBR256000,
};
// Bit/s of an eBaudRate code; 0 for a code outside the list.
int BaudRateOfCode(int code);

enum : int { kFlowDtrDsr = 0, kFlowNone = 1 };

class SerialControl {
public:
    virtual ~SerialControl() = default;
    virtual void SetPort(int zeroBased) = 0;
    virtual void SetBaudRate(int code) = 0;
    virtual int GetBaudRate() = 0;
    virtual void SetByteSize(int index) = 0;
    virtual void SetParity(int parity) = 0;
    virtual int GetParity() = 0;
    virtual void SetStopBits(int index) = 0;
    virtual void SetFlowControls(int preset) = 0;
    // Applies the line settings to the open port.
    virtual bool SetupCommState() = 0;
    virtual void SetReadIntervalTimeout(int ms) = 0;
    // The device the port name maps to (empty when unknown); the engine
    // recognises the maker's virtual serial driver by it.
    virtual std::string DevicePath() = 0;
};

// Device number of the parallel and USB components.
class NumberedControl {
public:
    virtual ~NumberedControl() = default;
    virtual void SetPort(int zeroBased) = 0;
};

class NetControl {
public:
    virtual ~NetControl() = default;
    virtual void SetAddress(const std::string& dotted) = 0;
    // Asks the board whether its printer side is ready again.
    virtual bool ZelpIsVix() = 0;
    // The board's interface information; `flag1` is its extended-flow flag.
    virtual bool GetIFInfo(std::uint32_t& flag1) = 0;
};

} // namespace qv
