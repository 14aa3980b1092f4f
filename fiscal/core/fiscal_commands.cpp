/*
 * Turns each printer operation into a digit string, runs it as one exchange and picks the answer's
 * fields out by position. Operations that read data go through SendQuery, whose accepted reply
 * repeats the command text, so the first field starts right behind that text. The readers work on
 * replyWire_, which the next exchange replaces, so fields must be taken before another command is
 * sent. Results land in Fiscal and the public state fields. ReadAllInfo chains status, header and
 * VAT rates and stops at the first failure.
 */
#include <chrono>
#include <cstdio>
#include <ctime>

#include "fiscal/core/code_page_857.h"
#include "fiscal/core/fiscal_frame.h"
#include "fiscal/core/orvex_printer.h"
#include "fiscal/core/status_texts.h"

namespace kv {

namespace {

// Pads with zeros on the left: 100 at width 4 gives "0100". Negative values become 0, and a number
// longer than the width is not cut.
std::string Digits(std::int64_t value, int width)
{
    std::string s = std::to_string(value < 0 ? 0 : value);
    return s.size() < static_cast<std::size_t>(width) ? std::string(width - s.size(), '0') + s : s;
}

// A header line as the printer takes it: left-aligned, blank-padded, 40 characters.
std::string HeaderField(const std::string& text)
{
    std::string cut = Utf8Left(text, 40);
    // Padding is counted in characters, not bytes, because a Turkish letter takes two bytes in
    // UTF-8 but one place in the printer's field.
    return cut + std::string(40 - Utf8Length(cut), ' ');
}

std::string NowAsDdMmYyHhNn()
{
    std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char buf[64];
    // tm_mon counts from 0 and tm_year from 1900, so March 2025 (2 and 125) gives "03" and "25".
    std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year % 100, tm.tm_hour,
                  tm.tm_min);
    return buf;
}

bool ValidDate(const FiscalDateTime& d)
{
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked first because it indexes the table below. Hour and minute need no lower
    // bound: ReplyNumber yields no negative value.
    if (d.Month < 1 || d.Month > 12 || d.Day < 1 || d.Hour > 23 || d.Minute > 59)
        return false;
    // The plain rule holds here since 2000 is a leap year; 2100 would be the first exception.
    bool leap = d.Year % 4 == 0; // 2000..2099
    int max = d.Month == 2 ? (leap ? 29 : 28) : days[d.Month - 1];
    return d.Day <= max;
}

} // namespace

std::uint8_t TOrvexPrinter::ReplyChar(int pos) const
{
    return pos >= 1 && pos <= static_cast<int>(replyWire_.size()) ? static_cast<std::uint8_t>(replyWire_[pos - 1]) : 0;
}

// Gives 0 for a field that is missing or holds a non-digit, so a caller cannot tell that from a
// real 0. A field cut off by the end of the reply is read from the digits that are left.
std::int64_t TOrvexPrinter::ReplyNumber(int pos, int count) const
{
    if (pos < 1 || pos > static_cast<int>(replyWire_.size()))
        return 0;
    std::string s = replyWire_.substr(pos - 1, count);
    if (s.empty())
        return 0;
    std::int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return 0;
        v = v * 10 + (c - '0');
    }
    return v;
}

std::string TOrvexPrinter::ReplyText(int pos, int count) const
{
    if (pos < 1 || pos > static_cast<int>(replyWire_.size()))
        return {};
    // Cut on the wire bytes, where one byte is one character, and converted afterwards; in UTF-8
    // the positions would shift.
    return FromWire(replyWire_.substr(pos - 1, count));
}

int TOrvexPrinter::SetDateTime(const std::string& text)
{
    return SendCommand("4001" + (text.empty() ? NowAsDdMmYyHhNn() : text));
}

int TOrvexPrinter::GetDateTime(FiscalDateTime& out)
{
    if (SendQuery("4201") != kStatusOk)
        return lastStatus_;
    FiscalDateTime d;
    // "4201" fills positions 1 to 4, so "42011503251430" reads as 15 March 2025, 14:30.
    d.Day = static_cast<int>(ReplyNumber(5, 2));
    d.Month = static_cast<int>(ReplyNumber(7, 2));
    d.Year = 2000 + static_cast<int>(ReplyNumber(9, 2));
    d.Hour = static_cast<int>(ReplyNumber(11, 2));
    d.Minute = static_cast<int>(ReplyNumber(13, 2));
    // A clock that is no date is a reply we cannot use.
    if (!ValidDate(d)) {
        lastStatus_ = kStatusBadReply;
        return lastStatus_;
    }
    // Written only after the check, so the caller's value survives a failure.
    out = d;
    return lastStatus_;
}

int TOrvexPrinter::SetFiscalSerial(const std::string& serial)
{
    // The printer holds the serial with its last six characters first.
    std::string head = serial.substr(0, std::min<std::size_t>(4, serial.size()));
    // "ABCD123456" goes out as "301701" + "123456" + "ABCD"; characters after the tenth are
    // dropped. ReadStatus undoes the swap.
    std::string tail = serial.size() > 4 ? serial.substr(4, 6) : std::string();
    return SendCommand("301701" + tail + head, LongReplyTimeoutSeconds);
}

int TOrvexPrinter::FormatEJ()
{
    return SendCommand("309701", LongReplyTimeoutSeconds);
}

int TOrvexPrinter::SetTrainingMode(bool on)
{
    return SendCommand(std::string("401401") + (on ? "1" : "0"));
}

int TOrvexPrinter::GetTrainingMode(bool& on)
{
    if (SendQuery("421401") == kStatusOk)
        on = ReplyChar(7) == '1';
    return lastStatus_;
}

int TOrvexPrinter::QueryCounterPair(int a, int b, std::int64_t& first, std::int64_t& second)
{
    // The request has eight characters (26 and 0 give "20502600"), so the two ten-digit counters
    // start at 9 and 19.
    if (SendQuery("2050" + TwoDigits(a) + TwoDigits(b)) == kStatusOk) {
        first = ReplyNumber(9, 10);
        second = ReplyNumber(19, 10);
    }
    return lastStatus_;
}

int TOrvexPrinter::PrintEJReport(int a, int b, const std::string& text)
{
    // Both numbers go out unpadded: the defaults give "310521006".
    return SendCommand("310521" + std::to_string(a) + std::to_string(b) + text, LongReplyTimeoutSeconds);
}

int TOrvexPrinter::SendCommand1088()
{
    return SendCommand("108801");
}
int TOrvexPrinter::OpenDrawer()
{
    return SendCommand("105001");
}
int TOrvexPrinter::EndLogoTest()
{
    // DownloadLogo sends the same command ending in 1 once a logo is stored.
    return SendCommand("401509000");
}

void TOrvexPrinter::ResetStatusFields()
{
    SoftwareVersion.clear();
    BoardVersion.clear();
    // -1 stands for unknown; a state read from a reply lies in 0..15.
    FiscalMemoryState = PrinterState = EJState = FiscalMemoryDetail = -1;
    Fiscal.DrawerOpen = Fiscal.FiscalDayStarted = Fiscal.TrainingMode = false;
    Fiscal.StatusValid = false;
}

// Runs its queries in turn. A failure in a later one also discards what the earlier ones stored,
// and StatusValid turns true only after the last.
int TOrvexPrinter::ReadStatus()
{
    auto fail = [this] {
        ResetStatusFields();
        return lastStatus_;
    };
    if (SendQuery("107401") != kStatusOk)
        return fail();
    SoftwareVersion = ReplyText(7, 5);
    BoardVersion = ReplyText(13, 4);
    // The low four bits of an ASCII digit are its value: '3' is 0x33 and gives 3.
    FiscalMemoryState = ReplyChar(12) & 0x0F;
    PrinterState = ReplyChar(17) & 0x0F;
    EJState = ReplyChar(18) & 0x0F;
    // The sense is inverted here: '0' means open, while the flags read below use '1' for true.
    Fiscal.DrawerOpen = ReplyChar(19) == '0';
    FiscalMemoryDetail = ReplyChar(20) & 0x0F;
    if (FiscalMemoryDetail == 9)
        FiscalMemoryState = 5;

    if (SendQuery("321701") != kStatusOk)
        return fail();
    // The reply holds the last six characters before the first four, so they are put back in
    // order. The size checks matter because substr throws when it starts past the end.
    std::string serial = replyWire_.size() > 12 ? replyWire_.substr(12, 4) : std::string();
    serial += replyWire_.size() > 6 ? replyWire_.substr(6, 6) : std::string();
    // Tested on the raw bytes, before conversion. State 4 replaces whatever the first query gave,
    // including the 5 set above.
    if (serial.find('\xFF') != std::string::npos) {
        Fiscal.FiscalSerial.clear();
        FiscalMemoryState = 4;
    } else {
        Fiscal.FiscalSerial = FromWire(serial);
    }

    if (SendQuery("10940114020002") != kStatusOk)
        return fail();
    Fiscal.FiscalDayStarted = ReplyChar(15) == '1';
    // Without the flag, a non-zero second counter still counts as a started day.
    if (!Fiscal.FiscalDayStarted) {
        std::int64_t first = 0, second = 0;
        if (QueryCounterPair(26, 0, first, second) != kStatusOk)
            return fail();
        Fiscal.FiscalDayStarted = second != 0;
    }

    if (SendQuery("421401") != kStatusOk)
        return fail();
    Fiscal.TrainingMode = ReplyChar(7) == '1';
    Fiscal.StatusValid = true;
    return lastStatus_;
}

int TOrvexPrinter::ReadEJInfo()
{
    EJInfoState = EJFillPercent = EJNumber = EJSizeMB = 0;
    if (SendQuery("107701") == kStatusOk) {
        EJInfoState = static_cast<int>(ReplyNumber(7, 1));
        EJFillPercent = static_cast<int>(ReplyNumber(8, 2));
        EJNumber = static_cast<int>(ReplyNumber(10, 2));
        // The size doubles per step: digit 0 gives 16, digit 3 gives 128.
        EJSizeMB = 16 << static_cast<int>(ReplyNumber(12, 1));
    }
    return lastStatus_;
}

int TOrvexPrinter::WriteHeader()
{
    for (int i = 1; i <= 6; ++i) {
        SendCommand("3016" + TwoDigits(i) + HeaderField(Fiscal.HeaderToWrite[i - 1].Text));
        SendCommand("4016" + std::to_string(i) + "0");
    }
    return SendCommand("301699" + std::string(40, ' '));
}

int TOrvexPrinter::ReadHeader()
{
    // Collected aside, so a failure halfway leaves HeaderRead as it was.
    std::array<THeaderLine, 6> lines{};
    for (int i = 1; i <= 6; ++i) {
        if (SendQuery("3216" + TwoDigits(i)) != kStatusOk)
            return lastStatus_;
        lines[i - 1].Text = ReplyText(7, 40);
        if (SendQuery("4216" + std::to_string(i)) != kStatusOk)
            return lastStatus_;
        // This request has one digit for the line, five characters in all, so the attribute is at
        // 6 rather than 7. '4' sets both flags.
        std::uint8_t attr = ReplyChar(6);
        lines[i - 1].AttrCG = false;
        lines[i - 1].AttrCV = attr == '2' || attr == '4';
        lines[i - 1].AttrCY = attr == '3' || attr == '4';
    }
    Fiscal.HeaderRead = lines;
    return lastStatus_;
}

int TOrvexPrinter::WriteVatRates()
{
    for (int i = 1; i <= 6; ++i) {
        // Whole percents become hundredths: 18 for rate 2 is sent as "4005021800", and 99 or more
        // becomes "9999".
        std::int64_t hundredths = std::int64_t(Fiscal.VatToWrite[i - 1]) * 100;
        if (hundredths >= 9900)
            hundredths = 9999;
        if (SendCommand("4005" + TwoDigits(i) + Digits(hundredths, 4)) != kStatusOk)
            return lastStatus_;
    }
    return SendCommand("4005999999");
}

int TOrvexPrinter::ReadVatRates()
{
    std::array<std::int32_t, 10> rates;
    rates.fill(99);
    for (int i = 1; i <= 6; ++i) {
        if (SendQuery("4205" + TwoDigits(i)) != kStatusOk)
            return lastStatus_;
        // Takes the whole percents only: "1800" reads as 18 and "9999" as 99, the value that also
        // fills the four unread entries.
        rates[i - 1] = static_cast<std::int32_t>(ReplyNumber(7, 2));
    }
    Fiscal.VatRead = rates;
    return lastStatus_;
}

int TOrvexPrinter::ReadAllInfo()
{
    if (ReadStatus() != kStatusOk)
        return lastStatus_;
    if (ReadHeader() != kStatusOk)
        return lastStatus_;
    return ReadVatRates();
}

std::string TOrvexPrinter::GetPrinterStatusText() const
{
    return PrinterStatusText(PrinterState);
}
std::string TOrvexPrinter::GetFiscalMemoryStatusText() const
{
    return FiscalMemoryStatusText(FiscalMemoryState);
}
std::string TOrvexPrinter::GetEJStatusText() const
{
    return EJStatusText(EJState);
}

} // namespace kv
