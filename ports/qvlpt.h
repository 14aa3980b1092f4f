#pragma once
// The parallel port: a /dev/lp* device named through the port map (LPT1..LPT4),
// synchronous (the engine's mode) or threaded with a receive ring.
#include <cstdint>

#include "ports/device_receiver.h"
#include "ports/qvccc.h"

namespace qv {

class TQVLPT : public TQVCCC {
public:
    TQVLPT();
    ~TQVLPT() override;
    TQVLPT(const TQVLPT&) = delete;
    TQVLPT& operator=(const TQVLPT&) = delete;

    int Open() override;
    int Write(const char* data, int length, int* written) override;
    int Read(char* buffer, int length, int* read) override;
    int Close() override;
    bool GetIsOpen() override { return fd_ >= 0; }
    bool GetIsOnLine() override { return false; }
    int GetReceiveDataSize() override { return receiver_.Count(); }
    void SetRWMode(bool synchronous) override { synchronous_ = synchronous; }
    void SetDebugPrint(bool on) override { debugFlag_ = on; }
    bool Reset() override { return false; }
    int GetDeviceType() override { return 0; }

    // Entry n is n when LPT(n + 1) exists, else -1. Opens nothing and keeps
    // Port; leaves synchronous mode on.
    void Find(int list[4]);
    void SetDirectTransmission(bool) {} // no direct mode here: data always goes through the driver
    static std::uint32_t GetVersion() { return 50240240; }

    int Port = 0; // LPT1 is 0

private:
    // The write constant is raised to at least 2000 ms and kept in TIMEOUTS.
    bool SetTimeouts();

    int fd_ = -1;
    bool threaded_ = false; // the mode the port was opened in
    unsigned generation_ = 0;
    DeviceReceiver receiver_;
};

} // namespace qv
