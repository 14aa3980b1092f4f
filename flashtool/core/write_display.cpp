/*
 * Turns the numbers of a running write (phase, per-mille position, file n of m, seconds waited)
 * and the chosen port into texts and a bar position. Each function works from its arguments alone
 * and keeps no state, so the order of calls does not matter. StageTitle, ProgressTitle and
 * TimeoutText return nullopt for a phase or state they do not handle, which a caller must tell
 * apart from an empty text.
 */
#include "flashtool/core/write_display.h"

#include <cstdio>

#include "flashtool/core/message_table.h"

namespace qv {

int ClampPerMille(int x)
{
    return x < 0 ? 0 : (x > 1000 ? 1000 : x);
}

std::string PercentText(int perMille)
{
    const int x = ClampPerMille(perMille);
    return std::to_string(x / 10) + "." + std::to_string(x % 10) + "%";
}

std::string IdleStageTitle(std::int32_t language)
{
    return language == kLangJapanese ? "準備中" : " Initialize";
}

std::optional<std::string> StageTitle(int phase, int p, int n, int m, std::int32_t language)
{
    const bool ja = language == kLangJapanese;
    const std::string count = " (" + std::to_string(n) + "/" + std::to_string(m) + ")";
    switch (phase) {
    case kPhaseInitialize:
        // Up to 100 the title carries no file count. OverallProgress holds the bar at 0 over the
        // same range, so the two limits belong together.
        if (p <= 100)
            return IdleStageTitle(language);
        return ja ? "準備中" + count : " Initialize" + count;
    case kPhaseTransfer: return ja ? "書き込み中" + count : " Writing" + count;
    case kPhaseFinish: return ja ? "終了処理中" + count : " Finish" + count;
    default: return std::nullopt;
    }
}

std::optional<std::string> ProgressTitle(int phase, int p)
{
    switch (phase) {
    case kPhaseInitialize: return "Initialize..." + PercentText(p);
    case kPhaseTransfer: return "Writing..." + PercentText(p);
    case kPhaseFinish: return "Finish..." + PercentText(p);
    default: return std::nullopt;
    }
}

int OverallProgress(int phase, int p, int n, int m)
{
    if (m <= 0)
        return 0;
    p = ClampPerMille(p);
    if (phase == kPhaseInitialize && p <= 100)
        return 0;
    // One file is worth 10000 units: preparation covers 0 to 2000, transfer 2000 to 8000, finish
    // 8000 to 10000.
    std::int64_t units = 0;
    if (phase == kPhaseInitialize)
        units = 2LL * p;
    else if (phase == kPhaseTransfer)
        units = 6LL * p + 2000;
    else if (phase == kPhaseFinish)
        units = 2LL * p + 8000;
    // File 2 of 3 at 500 in transfer: 5000 + 20000 - 10000 = 15000 units, divided by 30, gives
    // 500. The limits are applied in 64 bits, before the cast to int could cut the value.
    const std::int64_t overall = (units + 10000LL * n - 10000) / (static_cast<std::int64_t>(m) * 10);
    return ClampPerMille(static_cast<int>(overall < 0 ? 0 : (overall > 1000 ? 1000 : overall)));
}

std::optional<TimeoutDisplay> TimeoutText(int seconds, bool visible, int state, std::int32_t language)
{
    TimeoutDisplay d;
    if (state == kPhaseReset) {
        d.label = 0;
        return d;
    }
    if (state != 1 && state != 2)
        return std::nullopt;
    d.label = state;
    d.visible = visible;
    const int threshold = state == 1 ? 27 : 5;
    // Up to the threshold the text stays empty while label and visible are still set. In transfer,
    // second 6 gives the first text, with 25 left.
    if (seconds > threshold) {
        const std::string left = std::to_string(31 - seconds);
        d.text = language == kLangJapanese ? "タイムアウト : " + left + " 秒" : "Timeout : " + left + "s";
    }
    return d;
}

std::string ElapsedText(std::int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    const std::int64_t s = seconds % 60;
    return std::to_string(seconds / 60) + ":" + (s < 10 ? "0" : "") + std::to_string(s);
}

PortDisplay ShowCommPortText(const TCommFile& c)
{
    PortDisplay d;
    switch (c.IF) {
    case kIfSerial:
        // COMPort and LPTPort count from 0 and are shown from 1; USBPort is shown as it stands,
        // padded to three digits.
        d.portName = "COM" + std::to_string(c.COMPort + 1);
        d.label = d.portName + " (Serial Port)";
        d.picture = PortPicture::Serial;
        break;
    case kIfParallel:
        d.portName = "LPT" + std::to_string(c.LPTPort + 1);
        d.label = d.portName + " (Parallel Port)";
        d.picture = PortPicture::Serial;
        break;
    case kIfUsb: {
        char buf[32];
        std::snprintf(buf, sizeof buf, "QVUSB%03d", c.USBPort);
        d.portName = buf;
        d.label = d.portName + " (USB Port)";
        d.picture = PortPicture::Usb;
        break;
    }
    case kIfEthernet:
        d.portName = std::to_string(c.IP[0]) + "." + std::to_string(c.IP[1]) + "." + std::to_string(c.IP[2]) + "."
            + std::to_string(c.IP[3]);
        d.label = d.portName;
        d.picture = PortPicture::Network;
        break;
    default:
        d.portName = "None";
        d.label = "CommPort";
        d.picture = PortPicture::Unchanged;
        break;
    }
    return d;
}

std::string PrinterNameLabel(const std::string& current, const std::string& text)
{
    // An empty text keeps the current label; "Printer" appears only when that is empty too.
    if (!text.empty())
        return text;
    return current.empty() ? std::string("Printer") : current;
}

} // namespace qv
