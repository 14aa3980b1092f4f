#pragma once
// The USB and network interface information of the port page: what the USB
// component and the network board tell about the link, the labels that show
// it, the interface code of the identification and the interface texts of
// the port record. The displays are plain data the port sheet mirrors.
#include <cstdint>
#include <string>

#include "engine/comm_file.h"
#include "engine/qvid_file.h"
#include "ports/net_info.h"
#include "ports/usb_descriptors.h"

namespace qv {

class TQVNET;
class TQVUSB;

struct TUSBInfo {
    std::string DriverVerText;
    std::string ProductNameText;
    std::string ProductVerText;
    std::string SerialText;
    std::string BoardText;
    std::uint32_t DriverVerCode = 0;
    std::uint8_t ExFlowFlag = 0;
    std::uint32_t OnBoardType = 0;
};

// The board's interface information without its MAC digits.
struct TNETInfo {
    std::string Name;
    std::string MacAddress;
    std::string Version1; // hardware
    std::string Version2; // software
    std::int32_t VersionNumber = 0;
    std::uint8_t Flag1 = 0; // extended flow
    std::uint8_t Flag2 = 0; // wired board family
    std::uint32_t TypeCode = 0;
};

// Label colours as 0xRRGGBB.
inline constexpr std::uint32_t kLabelGrey = 0x808080;
inline constexpr std::uint32_t kLabelRed = 0xFF0000;

inline const char* const kNoneText = "None";

// The value labels of the USB information box.
struct UsbInfoDisplay {
    std::string SDriverVersion = kNoneText;
    std::string SProductName = kNoneText;
    std::string SProductVersion = kNoneText;
    std::string SSerialNumber = kNoneText;
    std::string SGQString = kNoneText;
    bool ExFlowVisible = false;
    std::string OnBordLabel;
};

// The value labels of the network information box.
struct NetInfoDisplay {
    std::string SProductNameE = kNoneText;
    std::string SMACAddress = kNoneText;
    std::string SHardVersion = kNoneText;
    std::string SSoftVersion = kNoneText;
    bool ExFlowEVisible = false;
    std::string ZelpRevLabel;
    std::string ProLabel;
    std::uint32_t SoftVersionColour = kLabelGrey; // of SoftVersion and SSoftVersion
    bool VerErrorVisible = false;                 // VerErrorLabel0 and VerErrorLabel1
};

// What the USB display reads of the USB component. The maker's driver controls
// have no Linux counterpart, so the real component answers their failure
// values and the display shows the unknown form for them.
class UsbInfoSource {
public:
    virtual ~UsbInfoSource() = default;
    virtual bool GetIsOpen() = 0;
    virtual bool GetDeviceDescriptor(USBDeviceDescriptor* descriptor) = 0;
    virtual std::uint32_t GetQVUSBVersion() = 0; // 0xFFFFFFFF: not known
    virtual bool GetStrings(std::string& first, std::string& product, std::string& serial, std::string& board) = 0;
    virtual std::uint32_t GetDeviceStatus() = 0; // 0: not readable
    virtual int GetDeviceType() = 0;
};

// The source over the real USB component.
class QVUSBInfoSource final : public UsbInfoSource {
public:
    explicit QVUSBInfoSource(TQVUSB& usb) : usb_(usb) {}
    bool GetIsOpen() override;
    bool GetDeviceDescriptor(USBDeviceDescriptor* descriptor) override;
    std::uint32_t GetQVUSBVersion() override;
    bool GetStrings(std::string& first, std::string& product, std::string& serial, std::string& board) override;
    std::uint32_t GetDeviceStatus() override;
    int GetDeviceType() override;

private:
    TQVUSB& usb_;
};

// A version code as text: the code shifted right by 8 in hexadecimal, a
// point, the low byte as two hexadecimal digits (0x0203 gives "2.03").
std::string VersionText16(std::uint32_t value);
// The on-board interface type's name ("GQU" for an unknown type).
std::string OnBoardTypeName(std::uint32_t type);
// The board's short code by its type code (empty for an unknown code).
std::string BoardCodeText(std::uint32_t typeCode);
// "RevD" for the wired family, else "RevI".
std::string RevisionLabelText(std::uint8_t flag2);
// "Name VerX.YY", empty without a name or version, or for version "0.0".
std::string NetProductTextOf(const TNETInfo& info);

void GetUSBInterfaceInfo(UsbInfoSource& usb, TUSBInfo& info);
// Asks the board at the component's address; a board that does not answer
// leaves the fields empty.
void GetNetInterfaceInfo(TQVNET& net, TNETInfo& info);
TNETInfo CopyNetInfo(const TNetInfo& from);

// The USB display: labels, interface code and the four USB texts of the record.
void ShowUsbInterfaceInfo(const TUSBInfo& info, UsbInfoDisplay& display, TQVIDFile& id, TCommFile& comm);
// The network display: labels, interface code, product text and code of the record.
void ShowNetInterfaceInfo(const TNETInfo& info, NetInfoDisplay& display, TQVIDFile& id, TCommFile& comm);

} // namespace qv
