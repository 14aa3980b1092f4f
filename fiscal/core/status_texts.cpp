/*
 * Maps numeric statuses and device states to Turkish text through constant tables in which an
 * entry's position is its meaning. TransportStatusText turns zero and negative statuses into table
 * positions, and StatusErrorText builds on it; the device states go through two templates, one
 * that adds the number and one that gives the bare entry. Each lookup checks its range first, so
 * an unknown number gives a fallback or an empty string and never reads past a table.
 */
#include "fiscal/core/status_texts.h"

#include <array>

namespace kv {

namespace {

// Indexed by the negated status, so the order must follow the status numbers: -4 takes entry 4,
// "Gönderme hatası".
const std::array<const char*, 13> kTransport = {
    "Başarılı",
    "Seri port açılamadı",
    "Seri port ayarlanamadı 1",
    "Seri port ayarlanamadı 2",
    "Gönderme hatası",
    "Alma hatası",
    "Yanıt alınamadı",
    "Geçersiz yanıt alındı 1",
    "Geçersiz yanıt alındı 2",
    "Kullanıcı iptal etti",
    "Geçersiz mali değerler",
    "Lütfen belge yerleştirin",
    "Lütfen belgeyi çıkarın",
};

// Logo download failures -90 .. -94.
const std::array<const char*, 5> kLogo = {
    "Logo dosyası açılamadı",
    "Logo dosyasının boyutu geçersiz",
    "Logo dosyası tam okunamadı",
    "Logo verisi gönderilemedi",
    "Yazıcı veri almaya hazır değil (CTS zaman aşımı)",
};

// The empty entry 1 holds its place; without it every later state would take its neighbour's text.
const std::array<const char*, 10> kPrinter = {
    "Sorun yok",     "",
    "Kağıt azalmış", "Kağıt bitmiş",
    "Yazıcı hatası", "Kapak açık",
    "Belge yok 1",   "Belge yok 2",
    "Belge var 1",   "Belge var 2",
};

const std::array<const char*, 6> kFiscalMemory = {
    "Mali bellek çalışır durumda", "Mali bellek arızalı",      "Mali bellek dolu",
    "Mali bellek limite ulaşmış",  "Seri numarası verilmemiş", "Mali bellek bloke olmuş",
};

const std::array<const char*, 8> kEJ = {
    "EKÜ çalışır durumda",    "EKÜ dolmak üzere", "Formatlanmamış EKÜ", "Önceki EKÜ",
    "Diğer yazıcıya ait EKÜ", "EKÜ dolu",         "EKÜ takılı değil",   "Geçersiz EKÜ",
};

template <std::size_t N>
std::string Entry(const std::array<const char*, N>& table, int state)
{
    return state >= 0 && state < static_cast<int>(N) ? table[state] : "";
}

// State 3 of kPrinter gives "Kağıt bitmiş. (3)"; state 12 lies outside the table and gives `other`
// and the number, "Yazıcı durumu 12".
template <std::size_t N>
std::string StateText(const std::array<const char*, N>& table, int state, const char* other)
{
    if (state >= 0 && state < static_cast<int>(N))
        return std::string(table[state]) + ". (" + std::to_string(state) + ")";
    return other + std::to_string(state);
}

} // namespace

std::string TransportStatusText(int status)
{
    if (status <= 0 && status >= -12)
        return kTransport[-status];
    // The numbers run downwards, so the first logo status is the upper bound: -92 gives -90 -
    // (-92) = 2, the short-read text.
    if (status <= kLogoFileNotOpened && status >= kLogoCtsTimeout)
        return kLogo[kLogoFileNotOpened - status];
    return {};
}

std::string StatusErrorText(int status)
{
    if (status > 0)
        return "Hata " + std::to_string(status);
    return TransportStatusText(status) + ". (" + std::to_string(status) + ")";
}

std::string PortInUseText(int portNumber, int holderPid)
{
    std::string text = "Seri port COM" + std::to_string(portNumber) + " başka bir işlem tarafından kullanılıyor";
    // A holder that is not known comes as 0 and is left out of the text.
    if (holderPid > 0)
        text += " (işlem " + std::to_string(holderPid) + ")";
    return text;
}

std::string PrinterStatusText(int state)
{
    return StateText(kPrinter, state, "Yazıcı durumu ");
}
std::string FiscalMemoryStatusText(int state)
{
    return StateText(kFiscalMemory, state, "Mali bellek durumu ");
}
std::string EJStatusText(int state)
{
    return StateText(kEJ, state, "EKÜ durumu ");
}
std::string PrinterStatusName(int state)
{
    return Entry(kPrinter, state);
}
std::string FiscalMemoryStatusName(int state)
{
    return Entry(kFiscalMemory, state);
}
std::string EJStatusName(int state)
{
    return Entry(kEJ, state);
}

} // namespace kv
