#pragma once
// The USB port: data through the kernel's USB printer driver (/dev/usb/lp*,
// named QVUSBnnn through the port map), descriptors and strings from sysfs.
// The maker's private driver controls (driver version, device status and
// type, direct transmission, flash window, reset, the customer-display
// interface) have no Linux counterpart: they answer their failure values.
#include <cstdint>
#include <string>

#include "ports/device_receiver.h"
#include "ports/qvccc.h"
#include "ports/usb_descriptors.h"

namespace qv {

enum eUSBDev : int { QV = 0, YD = 1 };

class TQVUSB : public TQVCCC {
public:
    TQVUSB();
    ~TQVUSB() override;
    TQVUSB(const TQVUSB&) = delete;
    TQVUSB& operator=(const TQVUSB&) = delete;

    int Open() override;
    int Write(const char* data, int length, int* written) override;
    int Read(char* buffer, int length, int* read) override;
    int Close() override;
    bool GetIsOpen() override { return current_ >= 0; }
    // Open and the device still present.
    bool GetIsOnLine() override;
    int GetReceiveDataSize() override { return receiver_.Count(); }
    void SetRWMode(bool synchronous) override { synchronous_ = synchronous; }
    void SetDebugPrint(bool on) override { debugFlag_ = on; }
    bool Reset() override { return false; }
    int GetDeviceType() override;

    std::uint32_t GetQVUSBVersion() { return 0xFFFFFFFF; }
    bool GetDeviceDescriptor(USBDeviceDescriptor* descriptor);
    // Manufacturer, product and serial strings, then the interface board's string.
    bool GetStrings(std::string& first, std::string& product, std::string& serial, std::string& board);
    std::uint32_t GetDeviceStatus() { return 0; }
    void SetDevice(eUSBDev device);
    bool SetupTimeout() { return true; } // our own waits apply TIMEOUTS
    void SetDirectTransmission(bool) {}  // no direct mode here: data always goes through the driver
    bool SetFROMSegment(std::uint16_t) { return false; }
    bool SetFROMOffset(std::uint16_t) { return false; }
    bool SetFROMData(std::uint16_t) { return false; }
    bool EraseFROMSegment() { return false; }
    std::uint32_t GetFROMData() { return 0xFFFFFFFF; }
    static std::uint32_t GetVersion() { return 50240240; }

    // Probes QVUSB000 upward and stops at the first that does not open;
    // synchronous mode stays on.
    void Find(int list[128]);
    // The maker's registry scan: there is no registry here, so the list stays as probed.
    void FindY505(int list[128]) { (void)list; }

    // A device-change notice (0x8004 removal complete): closes the port when
    // its device has gone. Hosts call it from their device monitor.
    void WMDeviceChange(std::uint32_t event);

    int Port = 0;
    eUSBDev Device = QV;
    int OpenType = 0; // 0 both interfaces, 1 printer only, 2 display only
    // Where sysfs and the device nodes live (tests use a fake tree).
    std::string SysfsRoot = "/sys";
    std::string DevRoot = "/dev";
    // The printers' USB vendor; 0 takes every printer-class device in the fallback enumeration.
    std::uint16_t VendorId = 0;

private:
    std::string EnumeratedPath() const;
    std::string SysfsInterfaceDir() const; // of the open printer interface; empty when unknown
    bool StillPresent() const;
    // After a read or write fell short: closes the port when the device has
    // gone (`error` ENODEV or ENXIO, or the device no longer present).
    bool DeviceGone(int error);

    int printer_ = -1;
    int display_ = -1;
    int current_ = -1;
    bool threaded_ = false;
    std::string sysfsInterface_; // remembered at Open, to notice removal
    unsigned generation_ = 0;
    DeviceReceiver receiver_;
};

} // namespace qv
