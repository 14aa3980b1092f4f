/*
 * Builds the byte frames sent to a printer and sorts received bytes by their fixed bits; constant
 * frames are built once, on first use, and those with a parameter anew for each call.
 */
#include "engine/writer/commands.h"

namespace qv {

int ClassifyStatusByte(std::uint8_t b)
{
    // Both flow-control bytes must go first: 0x11 and 0x13 would also pass the 0x11 test below.
    if (b == kXON || b == kXOFF)
        return 0;
    if ((b & 0x93) == 0x12)
        return 1;
    if ((b & 0x93) == 0x10)
        return 2;
    if ((b & 0x91) == 0x11)
        return 3;
    return 4;
}

const FrameBytes& InitSequence()
{
    // The length is passed because the frame starts with NUL, where a plain C string would end.
    static const FrameBytes frame("\x00\x00\x00\x00\x00\x1B\x3D\x01\x1B\x40\x1D\x61\x00\x1D\x6A\x00", 16);
    return frame;
}

FrameBytes IdentifyQuery(std::uint8_t n)
{
    FrameBytes frame("\x1D\x49", 2);
    frame.push_back(char(n));
    return frame;
}

const FrameBytes& PathThroughSwitch()
{
    static const FrameBytes frame("\x1D\x28\x7A\x01\x00\x30", 6);
    return frame;
}

const FrameBytes& WriteModeEntry()
{
    static const FrameBytes frame = FrameBytes("\x1C\x7C\x4D\xA0", 4) + kWriteModeEntryGuard;
    return frame;
}

const FrameBytes& WriteModeExit()
{
    static const FrameBytes frame = FrameBytes("\x1C\x7C\x4D\xA1", 4) + kWriteModeExitGuard;
    return frame;
}

FrameBytes WriteModeQuery(std::uint8_t n)
{
    FrameBytes frame("\x1C\x7C\x4D\xA2", 4);
    frame.push_back(char(n));
    return frame;
}

FrameBytes SpeedChange(std::uint8_t r, std::uint8_t p)
{
    FrameBytes frame("\x1C\x68\x00", 3);
    frame.push_back(char(r));
    frame.push_back(char(p));
    frame.append("\x01\x01", 2);
    return frame;
}

} // namespace qv
