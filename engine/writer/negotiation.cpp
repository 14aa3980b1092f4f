// Serial speed negotiation with the boot loader, proved by an echo test.
#include "engine/writer/commands.h"
#include "engine/writer/firm_writer.h"
#include "platform/host.h"

namespace qv {
namespace {

struct SpeedEntry {
    int bps;
    int code;
};
constexpr SpeedEntry kSpeeds[] = {
    {2400, kBR2400},   {4800, kBR4800},   {9600, kBR9600},     {19200, kBR19200},
    {38400, kBR38400}, {57600, kBR57600}, {115200, kBR115200},
};

// Gives the row of kSpeeds for a component code. 1200 shares row 0 with 2400, the slowest speed in
// the table; a code with no row, such as kBR14400, gives -1 and ends the negotiation with
// kIdNegotiation.
int IndexOfCode(int code)
{
    switch (code) {
    case kBR1200:
    case kBR2400: return 0;
    case kBR4800: return 1;
    case kBR9600: return 2;
    case kBR19200: return 3;
    case kBR38400: return 4;
    case kBR57600: return 5;
    case kBR115200: return 6;
    default: return -1;
    }
}

int ParityCode(int parity)
{
    switch (parity) {
    case 0: return 1;
    case 1: return 3;
    case 2: return 2;
    default: return -1;
    }
}

} // namespace

int TFirmWriter::NegotiateBaudRate()
{
    if (!Traits().lineSpeed || !NegotiationWanted || !serialControl_)
        return 0;
    const int current = IndexOfCode(serialControl_->GetBaudRate());
    if (current == 6)
        return kStepOk;
    if (current < 0)
        return kIdNegotiation;
    const int parity = ParityCode(serialControl_->GetParity());
    if (parity < 0)
        return kIdNegotiation;

    // Offers speeds from the fastest down to one row above the current one: at 9600 (row 2) it
    // tries rows 6 to 3, and 115200 goes out as 115200 / 2400 = 48.
    int accepted = -1;
    for (int k = 6; k > current; --k) {
        if (!Send(SpeedChange(std::uint8_t(kSpeeds[k].bps / 2400), std::uint8_t(parity))))
            return kIdNegotiation;
        const int status = WaitStatus(2);
        if (status == kStatusRecordOk) {
            accepted = k;
            break;
        }
        // Only a checksum status leads to the next slower offer; any other answer, or none, keeps
        // the present speed and counts as success.
        if (status != kStatusChecksum)
            return kStepOk;
        CurrentHost().Sleep(100);
    }
    if (accepted < 0)
        return kStepOk;

    serialControl_->SetBaudRate(kSpeeds[accepted].code);
    serialControl_->SetupCommState();
    CurrentHost().Sleep(1000);

    // Sends the pairs 1,1 then 2,3 up to 254,255. Zero is left out because it ends the test.
    // ReadByteRetry is used since ReadStatusByte would drop echoed values that look like flow
    // bytes.
    for (int i = 0; i <= 254; i += 2) {
        const char pair[2] = {char(i == 0 ? 1 : i), char(i == 0 ? 1 : i + 1)};
        if (!Send(pair, 2))
            return kIdNegotiation;
        const int first = ReadByteRetry();
        const int second = ReadByteRetry();
        if (first != std::uint8_t(pair[0]) || second != std::uint8_t(pair[1]))
            return kIdNegotiation;
    }
    const char end = 0;
    if (!Send(&end, 1))
        return kIdNegotiation;
    ReadByteRetry();
    return kStepOk;
}

} // namespace qv
