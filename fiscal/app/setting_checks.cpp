/*
 * Gates settings and file paths before they are used. CheckPortSettings and CheckFiles stop at the
 * first fault, show it themselves and answer false, so a user sees one message per attempt.
 * PathNotCarried and FirmwarePathRefusal show nothing: they return the reason as text, empty
 * meaning the path passes, and the caller has to display it.
 */
#include "fiscal/app/setting_checks.h"

#include "fiscal/app/common.h"
#include "fiscal/app/message_functions.h"
#include "platform/one_line.h"
#include "platform/profile_file.h"
#include "platform/text_codec.h"

namespace kv {

namespace {

// The path as a message shows it: in quotes, so blanks at its ends show;
// control characters and bytes that are no UTF-8 written as escapes; a long
// one as its start and its end.
std::string ShownPath(const std::string& path)
{
    std::string text = qv::EscapeControls(path, true);
    constexpr std::size_t kEnds = 100;
    // The limit is 203 bytes, counted after escaping, because the shortened form takes up to 100 +
    // 3 + 100: a text of 300 bytes keeps bytes 0-99 and 200-299. Head moves back and tail forward
    // off continuation bytes, so the result only gets shorter.
    if (text.size() > 2 * kEnds + 3) {
        std::size_t head = kEnds, tail = text.size() - kEnds;
        while (head > 0 && (static_cast<unsigned char>(text[head]) & 0xC0) == 0x80)
            --head; // never half a character
        while (tail < text.size() && (static_cast<unsigned char>(text[tail]) & 0xC0) == 0x80)
            ++tail;
        text = text.substr(0, head) + "..." + text.substr(tail);
    }
    return "\"" + text + "\"";
}

} // namespace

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
    // A recorded write fault counts only while the file is missing; a Romburn that exists passes
    // even with a fault text. This test must precede the plain one below, which would otherwise
    // hide the cause.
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

std::string PathNotCarried(const std::string& path)
{
    // The first reason found is the one returned, so a path with both a line break and a backslash
    // reports the line break.
    if (path.find_first_of("\r\n") != std::string::npos)
        return "Yol satır sonu içeriyor; ayar dosyasında satırı böler.";
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // The empty test guards front() and back(), which are undefined on an empty string; an empty
    // path passes every test here.
    if (!path.empty() && (blank(path.front()) || blank(path.back())))
        return "Yolun başında ya da sonunda boşluk veya sekme var; ayar dosyası okurken bunları siler.";
    // Bytes count, not characters, so Turkish letters in UTF-8 take two each; exactly kMaxValue
    // bytes still pass.
    if (path.size() > qv::ProfileFile::kMaxValue)
        return "Yol " + std::to_string(path.size()) + " bayt; ayar dosyası en çok "
            + std::to_string(qv::ProfileFile::kMaxValue) + " baytını okur.";
    if (!qv::IsValidUtf8(path))
        return "Yol geçerli bir UTF-8 metni değil; ayar dosyası onu başka bir yol olarak okur.";
    if (path.find('\\') != std::string::npos)
        return "Yolda ters eğik çizgi (\\) var; Romburn ayar dosyasındaki dosya adlarında onu klasör ayracı olarak okur.";
    return {};
}

std::string FirmwarePathRefusal(const std::string& path)
{
    const std::string why = PathNotCarried(path);
    if (why.empty())
        return {};
    return "Firmware dosyasının yolu ayarlara olduğu gibi yazılamıyor!||" + ShownPath(path) + "||" + why
        + "||Lütfen dosyayı yeniden adlandırın ya da taşıyın.";
}

} // namespace kv
