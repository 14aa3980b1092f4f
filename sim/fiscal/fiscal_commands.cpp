// The fiscal command set as the simulated printer answers it. Replies start
// with the command text; fields follow at the positions the client reads.
#include <algorithm>

#include "sim/fiscal/fiscal_printer.h"

namespace sim {

namespace {

bool AllDigits(const std::string& s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Pads with zeros on the left but does not cut: 7 at width 2 gives "07", 123 gives "123".
std::string Digits(long long value, int width)
{
    std::string s = std::to_string(value);
    return s.size() < static_cast<std::size_t>(width) ? std::string(width - s.size(), '0') + s : s;
}

bool StartsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

// Error codes of the simulated printer.
constexpr int kErrUnknown = 1;
constexpr int kErrParameter = 2;
constexpr int kErrSerialGiven = 12;
constexpr int kErrJournal = 31;

} // namespace

// The branches are tried from top to bottom and the first match answers. An exact command that
// shares its prefix with a wider branch therefore has to stand before it. The result is only the
// reply text; FrameDone wraps it in a frame.
std::string FiscalPrinter::Execute(const std::string& d, std::int64_t now, int& workMs)
{
    FiscalState& s = state_;
    const std::size_t n = d.size();
    // The branches call this before they change any state, so a refused command leaves the printer
    // as it was.
    auto bad = [&](const std::string& why) {
        Violation("bad parameters (" + why + "): " + d);
        return Err(kErrParameter);
    };
    // Set before the parameters are checked, so a refused long command is slow as well.
    if (IsLongCommand(d))
        workMs = longCommandDelayMs_;

    if (d == "107401") {
        std::string r = d + s.softwareVersion.substr(0, 5);
        r += static_cast<char>('0' + s.fiscalMemoryState);
        r += s.boardVersion.substr(0, 4);
        r += static_cast<char>('0' + s.printerState);
        r += static_cast<char>('0' + s.ejState);
        // This flag is inverted: '0' means the drawer is open.
        r += s.drawerOpen ? '0' : '1';
        r += static_cast<char>('0' + s.fiscalMemoryDetail);
        return r;
    }
    // Digits does not cut, so the remainder keeps the number to two characters: 123 is sent as
    // "23".
    if (d == "107701") {
        return d + static_cast<char>('0' + s.ejState) + Digits(s.ejFillPercent, 2) + Digits(s.ejNumber % 100, 2)
            + static_cast<char>('0' + s.ejSizeDigit);
    }
    if (d == "108801") {
        ++s.refreshCommands;
        return d;
    }
    if (d == "105001") {
        if (s.drawerConnected)
            s.drawerOpen = true;
        // Counted even when no drawer is connected and nothing opens.
        ++s.drawerOpenings;
        return d;
    }
    if (d == "10940114020002")
        return d + (s.dayFlag ? '1' : '0');
    if (StartsWith(d, "2050")) {
        if (n != 8 || !AllDigits(d.substr(4)))
            return bad("counter pair");
        // Only the pair 2600 reports the day counter; other pairs answer two fields of zeros.
        bool day = d.substr(4) == "2600";
        return d + Digits(0, 10) + Digits(day ? s.dayCounter : 0, 10);
    }
    if (StartsWith(d, "1099")) {
        if (n != 17 || !StartsWith(d, "109901") || !AllDigits(d.substr(6, 6)) || d.substr(12) != "00000")
            return bad("pass-through");
        // "10990100000700000" announces 7 bytes. ReceiveByte then collects that many without
        // looking for frames; a count of zero leaves the printer idle.
        passThroughLeft_ = std::stoll(d.substr(6, 6));
        passThrough_.clear();
        if (passThroughLeft_ > 0)
            input_ = Input::PassThrough;
        return d;
    }
    if (d == "301699" + std::string(40, ' ')) {
        ++s.headerCommits;
        return d;
    }
    if (StartsWith(d, "3016")) {
        // Zero stands for a malformed command, so one range check covers both the form and the
        // line number.
        int line = n == 46 && AllDigits(d.substr(4, 2)) ? std::stoi(d.substr(4, 2)) : 0;
        if (line < 1 || line > 6)
            return bad("header line");
        s.header[line - 1] = d.substr(6);
        return d;
    }
    if (StartsWith(d, "301701")) {
        if (n != 16)
            return bad("serial number");
        // This command sets the serial only once; a second attempt gets an error and keeps the
        // first.
        if (!s.serial.empty())
            return Err(kErrSerialGiven);
        // The serial comes with its last six characters first.
        s.serial = d.substr(12, 4) + d.substr(6, 6);
        s.fiscalMemoryState = 0;
        return d;
    }
    if (d == "321701") {
        // Without a full serial the reply carries ten 0xFF bytes in its place.
        if (s.serial.size() != 10)
            return d + std::string(10, '\xFF');
        // The stored "1234567890" goes out as "5678901234", the same order in which it was
        // received.
        return d + s.serial.substr(4, 6) + s.serial.substr(0, 4);
    }
    if (d == "309701") {
        s.ejState = 0;
        s.ejFillPercent = 0;
        ++s.ejNumber;
        return d;
    }
    if (StartsWith(d, "310521")) {
        if (n < 7)
            return bad("journal report");
        if (s.ejState == 2 || s.ejState >= 5)
            return Err(kErrJournal);
        ++s.reportsPrinted;
        // The busy time starts after the command's own delay. FrameDone leaves frames unanswered
        // until it is over.
        if (printBusyMs_ > 0)
            busyUntil_ = now + workMs + printBusyMs_;
        return d;
    }
    if (StartsWith(d, "3216")) {
        int line = n == 6 && AllDigits(d.substr(4)) ? std::stoi(d.substr(4)) : 0;
        if (line < 1 || line > 6)
            return bad("header line");
        // A copy is padded to 40 characters, so the reply has a fixed length even for a line never
        // set.
        std::string text = s.header[line - 1];
        text.resize(40, ' ');
        return d + text;
    }
    if (StartsWith(d, "4001")) {
        if (n != 14 || !AllDigits(d.substr(4)))
            return bad("clock");
        s.clock = d.substr(4);
        return d;
    }
    // Has to come before the rate branch, which would take it for rate 99 and refuse it.
    if (d == "4005999999") {
        ++s.vatCommits;
        return d;
    }
    if (StartsWith(d, "4005")) {
        int rate = n == 10 && AllDigits(d.substr(4)) ? std::stoi(d.substr(4, 2)) : 0;
        if (rate < 1 || rate > 6)
            return bad("VAT rate");
        // "4005021900" stores 1900 for rate 2, at index 1.
        s.vat[rate - 1] = std::stoi(d.substr(6, 4));
        return d;
    }
    if (StartsWith(d, "401401")) {
        if (n != 7 || (d[6] != '0' && d[6] != '1'))
            return bad("training mode");
        s.trainingMode = d[6] == '1';
        return d;
    }
    if (StartsWith(d, "401509")) {
        if (n != 9 || !AllDigits(d.substr(6)))
            return bad("logo test");
        s.logoTestFlag = std::stoi(d.substr(6));
        return d;
    }
    if (StartsWith(d, "4016")) {
        // The length is tested first so that d[4] and d[5] exist.
        if (n != 6 || d[4] < '1' || d[4] > '6' || d[5] < '0' || d[5] > '9')
            return bad("header attribute");
        s.headerAttr[d[4] - '1'] = d[5] - '0';
        return d;
    }
    if (d == "4201")
        return d + s.clock;
    if (StartsWith(d, "4205")) {
        int rate = n == 6 && AllDigits(d.substr(4)) ? std::stoi(d.substr(4)) : 0;
        if (rate < 1 || rate > 6)
            return bad("VAT rate");
        return d + Digits(s.vat[rate - 1], 4);
    }
    if (d == "421401")
        return d + (s.trainingMode ? '1' : '0');
    if (StartsWith(d, "4216")) {
        if (n != 5 || d[4] < '1' || d[4] > '6')
            return bad("header attribute");
        return d + static_cast<char>('0' + s.headerAttr[d[4] - '1']);
    }
    // The host gets "ERR--01", and the violation list keeps the full command text.
    Violation("unknown command: " + d);
    return Err(kErrUnknown);
}

} // namespace sim
