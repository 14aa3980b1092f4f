#pragma once
// The communication test and printer identification: opens the engine's
// current port with the set-up page's settings, identifies the printer in
// normal mode, probes the boot loader's write mode and records what it learned.
#include <cstdint>
#include <string>

#include "engine/comm_file.h"
#include "engine/qvid_file.h"
#include "engine/result_ids.h"

namespace qv {

class TFirmWriter;

// The port set-up page as the test sees it. The page owns the record, the
// settings and the boot-type flags; the test reads and writes them in place.
class TCommTestPage {
public:
    virtual ~TCommTestPage() = default;

    TQVIDFile PrinterInfo;
    std::uint32_t BootTypeOther = 1;
    std::uint32_t BootTypeEW = 0;

    virtual TCommFile& CommSettings() = 0;
    // Copies the page's controls into its TCommFile.
    virtual void UpdateCommSettings() {}
    // Resets the record and the interface texts (values for unknown).
    virtual void CommSetupPageControlChange();
    virtual void PostPrinterInfo() {}
    virtual void PostCommSettings() {}
    virtual void StepProgress(int /*n*/) {}
    virtual void SetButtons(bool /*test*/, bool /*send*/, bool /*next*/) {}
    // The interface information displays (USB descriptors, network board).
    virtual void UsbInterfaceInfo() {}
    virtual void NetInterfaceInfo() {}

    // Check boxes of the main window that the test reads.
    virtual bool CloseCheckBox() const { return false; }    // "Not Close"
    virtual bool CommTestCheckBox() const { return false; } // quick test: printer ID only
    virtual bool VerCheck() const { return false; }         // show the version summary
    virtual bool QVPrinterItem() const { return false; }    // path-through for printer ID 0x6A
};

// Runs the test; 101 identified, 10 port not opened, 11 initialise sequence
// not written, 41 no usable answer or write mode not confirmed.
int CommTest(TFirmWriter& engine, TCommTestPage& page, bool keepWriteMode, bool fullQuery);

// Interface codes of the identification record.
// USB: extended-flow flag, driver version code << 8, on-board type << 24; 0 while the driver version is unknown.
std::uint32_t UsbInterfaceCode(std::uint8_t exFlowFlag, std::uint32_t driverVerCode, std::uint8_t onBoardType);
// Ethernet: the board's extended-flow flag plus its version number << 16.
std::uint32_t NetInterfaceCode(std::uint8_t flag1, std::int32_t versionNumber);
// Keeps the upper 16 bits of the code and puts `value` in the lower 16.
void SetInterfaceFlags(TQVIDFile& info, std::uint32_t value);

// The text of the version summary box.
std::string VersionSummary(const TQVIDFile& info);

} // namespace qv
