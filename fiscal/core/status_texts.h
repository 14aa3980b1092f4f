#pragma once
// Turkish texts of the client's statuses and of the printer states (UTF-8).
#include <string>

namespace kv {

// Statuses of the transport and of the logo download.
enum : int {
    kStatusOk = 0,
    kStatusOpenFailed = -1,
    kStatusLineSettings = -2,
    kStatusTimeouts = -3,
    kStatusSendFailed = -4,
    kStatusReceiveFailed = -5,
    kStatusNoReply = -6,
    kStatusBadReply = -7,
    kStatusBadChecksum = -8,
    kStatusCancelled = -9,
    kLogoFileNotOpened = -90,
    kLogoBadSize = -91,
    kLogoShortRead = -92,
    kLogoSendFailed = -93,
    kLogoCtsTimeout = -94,
};

// The text of a status 0 to -12 (`TransportStatusTexts`) or -90 to -94; empty otherwise.
std::string TransportStatusText(int status);
// "Hata n" for a printer code; else the status text, ". (", the status, ")".
std::string StatusErrorText(int status);
// Why serial port COM`portNumber` could not be opened when another run holds
// its link: naming that run's process when `holderPid` is not 0 (no full stop).
std::string PortInUseText(int portNumber, int holderPid);

std::string PrinterStatusText(int state);      // "Yazıcı durumu n" outside 0..9
std::string FiscalMemoryStatusText(int state); // "Mali bellek durumu n" outside 0..5
std::string EJStatusText(int state);           // "EKÜ durumu n" outside 0..7
// The bare table entries (empty outside the table), for windows that show them alone.
std::string PrinterStatusName(int state);
std::string FiscalMemoryStatusName(int state);
std::string EJStatusName(int state);

} // namespace kv
