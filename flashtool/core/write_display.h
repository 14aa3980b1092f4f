#pragma once
// What the write page shows, computed without the page: per-mille texts,
// stage titles, the overall bar, the time-out count-down, the elapsed clock
// and the port and printer labels.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/comm_file.h"

namespace qv {

enum : int { kPhaseInitialize = 1, kPhaseTransfer = 2, kPhaseFinish = 3, kPhaseReset = 100 };

// Positions are per mille; anything outside 0..1000 is held at the nearest end.
int ClampPerMille(int x);
// x / 10 "." x mod 10 "%": 1000 gives "100.0%".
std::string PercentText(int perMille);

// The stage title of a phase (" Writing (2/3)" / "書き込み中 (2/3)"); nothing
// for a phase without one. `n` is the file's number in the run, `m` the files in the run.
std::optional<std::string> StageTitle(int phase, int p, int n, int m, std::int32_t language);
// The title a reset shows.
std::string IdleStageTitle(std::int32_t language);
// The application title and notification caption of a phase ("Writing...37.5%").
std::optional<std::string> ProgressTitle(int phase, int p);

// The overall bar: preparation, transfer and finish weigh 20, 60 and 20 per
// cent of each file; 0 while the printer is identified before the first file
// and when the run has no files. Always within 0..1000.
int OverallProgress(int phase, int p, int n, int m);

struct TimeoutDisplay {
    int label = 0; // 1 preparation, 2 transfer, 0 both (clear)
    bool visible = false;
    std::string text;
};
// The count-down of a status wait of about 31 seconds: shown once the wait
// passes 27 s (preparation) or 5 s (transfer).
std::optional<TimeoutDisplay> TimeoutText(int seconds, bool visible, int state, std::int32_t language);

// Elapsed seconds as minutes and two-digit seconds: 75 gives "1:15".
std::string ElapsedText(std::int64_t seconds);

enum class PortPicture { Serial, Usb, Network, Unchanged };
struct PortDisplay {
    std::string portName; // written to the history
    std::string label;
    PortPicture picture = PortPicture::Unchanged;
};
PortDisplay ShowCommPortText(const TCommFile& c);

// The printer label after ShowPrinterName(text).
std::string PrinterNameLabel(const std::string& current, const std::string& text);
// The hidden serial label after ShowPrinterSerial(text).
inline std::string PrinterSerialLabel(const std::string& text)
{
    return text.empty() ? "-" : text;
}

} // namespace qv
