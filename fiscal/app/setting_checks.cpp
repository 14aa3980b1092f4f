#include "fiscal/app/setting_checks.h"

#include "fiscal/app/common.h"
#include "fiscal/app/message_functions.h"

namespace kv {

bool CheckPortSettings(const KalvaneSettings& s)
{
    if (s.ComPort < 1 || s.ComPort > 99) {
        ShowErrorMessage("Seri port ayarı geçersiz!\r\n Lütfen seçenekleri kontrol edin!");
        return false;
    }
    if (s.BaudRate < 0 || s.BaudRate >= kBaudRateCount) {
        ShowErrorMessage("Hız ayarı geçersiz!\r\n Lütfen seçenekleri kontrol edin!");
        return false;
    }
    if (s.Parity < 0 || s.Parity >= kParityCount) {
        ShowErrorMessage("Parite ayarı geçersiz!\r\n Lütfen seçenekleri kontrol edin!");
        return false;
    }
    return true;
}

bool CheckFiles(const KalvaneSettings& s, const std::string& romburnFault)
{
    if (!FileExists(s.FNFirmware)) {
        ShowErrorMessage("Firmware dosyası bulunamadı!\r\n Lütfen seçenekleri kontrol edin!");
        return false;
    }
    if (!FileExists(s.FNRomburn) && !romburnFault.empty()) {
        ShowErrorMessage("Gömülü Romburn uygulaması yazılamadı!||" + romburnFault);
        return false;
    }
    if (!FileExists(s.FNRomburn)) {
        ShowErrorMessage("Romburn uygulaması bulunamadı!\r\n Lütfen seçenekleri kontrol edin!");
        return false;
    }
    return true;
}

} // namespace kv
