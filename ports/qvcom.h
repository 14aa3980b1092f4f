#pragma once
// The serial port component: the abstract port over a Linux tty (SerialLine),
// with the line settings as a device control block and the Windows-style
// read and write time-outs made explicit as deadlines.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "ports/qvccc.h"
#include "ports/serial_line.h"

namespace qv {

enum eBaudRate : std::uint8_t {
    BR____110,
    BR____300,
    BR____600,
    BR___1200,
    BR___2400,
    BR___4800,
    BR___9600,
    BR__14400,
    BR__19200,
    BR__38400,
    BR__56000,
    BR__57600,
    BR_115200,
    BR_128000,
    BR_256000,
};
enum eByteSize : std::uint8_t { BS__4, BS__5, BS__6, BS__7, BS__8 };
enum eParity : std::uint8_t { NoParity, OddParity, EvenParity, MarkParity, SpaceParity };
enum eStopBits : std::uint8_t { OneStopBit, One5StopBits, TwoStopBits };
enum efDtrControl : std::uint8_t { Dtr_Control_Disable, Dtr_Control_Enable, Dtr_Control_Handshake };
enum efRtsControl : std::uint8_t { Rts_Control_Disable, Rts_Control_Enable, Rts_Control_Handshake, Rts_Control_Toggle };
enum eCOMPort : std::uint8_t { COM1, COM2, COM3, COM4, COM5, COM6, COM7, COM8, COM9 };
enum eFlowControls : std::uint8_t {
    DTR_DSR,
    NO_FLOW,
    RTS_CTS,
    XON_XOFF,
    SET_DCB,
    DTRDSR_OR_XONXOFF,
    DTRDSR_OR_RTSCTS,
    RTSCTS_OR_XONXOFF,
};

// Bit/s of a speed index; 0 for an index outside the table.
int BaudRateValue(eBaudRate rate);

// Line settings, laid out like the Windows device control block. Defaults are
// the settings the engine's serial component runs with.
struct T_DCB {
    int DCBlength = 28;
    eBaudRate BaudRate = BR__19200;
    bool fBinary = true;
    bool fParity = true;
    bool fOutxCtsFlow = false;
    bool fOutxDsrFlow = true;
    efDtrControl fDtrControl = Dtr_Control_Handshake;
    bool fDsrSensitivity = false;
    bool fTXContinueOnXoff = false;
    bool fOutX = false;
    bool fInX = false;
    bool fErrorChar = false;
    bool fNull = false;
    efRtsControl fRtsControl = Rts_Control_Disable;
    bool fAbortOnError = true;
    int fDummy2 = 0;
    int wEffects = 0;
    int XonLim = 0;
    int XoffLim = 0;
    eByteSize ByteSize = BS__8;
    eParity Parity = NoParity;
    eStopBits StopBits = OneStopBit;
    char XonChar = 0x11;
    char XoffChar = 0x13;
    char ErrorChar = '-';
    char EofChar = '-';
    char EvtChar = '-';
};

// Open results beyond 0 and 1 (each shown in a plain box first).
enum : int {
    kComOpenTimeouts = 2,
    kComOpenQueues = 3,
    kComOpenPurge = 4,
    kComOpenLineSettings = 5,
    kComOpenEvents = 6,
    kComOpenEventMask = 7,
    kComOpenDosDevice = 9,
};

class TQVCOM : public TQVCCC {
public:
    static constexpr int kFindEntries = 128;
    // Quiet time that ends a read once bytes came. The nominal 1 ms is below
    // what a byte takes at most line rates and below the spacing of a reply
    // that a peer paces byte by byte, so the interval never ends a read
    // sooner than this floor or four character times at the line speed.
    static constexpr int kReadQuietFloorMs = 20;
    // Bytes handed to the kernel at a time while DSR output flow is emulated.
    static constexpr int kDsrFlowChunk = 32;
    // Added to twice the line time of a write, the least a write may take.
    static constexpr int kWriteSlackMs = 100;

    TQVCOM();
    ~TQVCOM() override;

    int Open() override;
    int Write(const char* data, int length, int* written) override;
    int Read(char* buffer, int length, int* read) override;
    int Close() override;
    bool GetIsOpen() override { return line_.IsOpen(); }
    bool GetIsOnLine() override;
    int GetReceiveDataSize() override;
    void SetRWMode(bool synchronous) override { synchronous_ = synchronous; }
    void SetDebugPrint(bool on) override { debugFlag_ = on; }
    bool Reset() override { return false; }    // no driver reset control on Linux
    int GetDeviceType() override { return 0; } // no driver device-type query on Linux

    void SetPort(std::uint8_t port) { Port = port; }
    std::uint8_t GetPort() const { return Port; }
    void SetBaudRate(eBaudRate v) { _DCB.BaudRate = v; }
    eBaudRate GetBaudRate() const { return _DCB.BaudRate; }
    void SetByteSize(eByteSize v) { _DCB.ByteSize = v; }
    eByteSize GetByteSize() const { return _DCB.ByteSize; }
    void SetParity(eParity v) { _DCB.Parity = v; }
    eParity GetParity() const { return _DCB.Parity; }
    void SetStopBits(eStopBits v) { _DCB.StopBits = v; }
    eStopBits GetStopBits() const { return _DCB.StopBits; }
    void SetFlowControls(eFlowControls preset);
    eFlowControls GetFlowControls() const { return flowControls_; }

    // Applies `_DCB` to the open port; false when closed or the kernel refuses
    // (the previous settings then stay in force).
    bool SetupCommState();
    bool SetupCommTimeouts();
    bool SetupOverLapped() { return true; }
    // list gets kFindEntries entries: n when COM(n+1) is present, else -1.
    void Find(int* list);
    void SetDirectTransmission(bool on);
    bool GetDirectTransmission() const { return directTransmission_; }
    int GetVersion() const { return 50240240; }

    // Device path the port would open, or empty when COM(Port+1) names none.
    std::string DevicePath() const;

    std::uint8_t Port = COM1; // COM(Port + 1); any value 0..127
    int SendBufferSize = 1024;
    T_DCB _DCB;
    int ReadIntervalTimeout = 1;

private:
    int FailOpen(int code, const char* text);
    // After a failed read or write (`error` its errno): closes the port when
    // the line hung up or its device went away; true then.
    bool CloseIfGone(int error);
    int EffectiveReadInterval() const;
    bool DsrHolding() const;
    bool LineStatusUnreadable() const;
    void StartReceiveThread();
    void StopReceiveThread();
    void ReceiveLoop(int fd, int stopFd);

    SerialLine line_;
    LineSettings applied_;
    bool dsrFlow_ = false;   // DSR output flow in force (emulated: the kernel has none)
    TTIMEOUTS openTimeouts_; // the read time-outs in force since Open
    eFlowControls flowControls_ = DTR_DSR;
    eFlowControls savedFlowControls_ = DTR_DSR;
    bool directTransmission_ = false;
    std::thread thread_;
    int stopFd_ = -1;
};

} // namespace qv
