#pragma once
// Dates and times in the locale's way (Kalvane's is Turkish, whatever the
// system's): the clock keeps its day, month, year and hour, minute, second
// order with the locale's separators; the printer's clock is shown in the
// locale's short date and time formats.
#include <QLocale>
#include <QString>

#include "fiscal/core/fiscal_record.h"

class QDateTime;

namespace kv {

struct ClockTexts {
    QString date; // dd/mm/yyyy
    QString time; // hh:nn:ss
};

ClockTexts ClockTextsFor(const QDateTime& now, const QLocale& locale = QLocale());
QString PrinterClockText(const FiscalDateTime& clock, const QLocale& locale = QLocale());

} // namespace kv
