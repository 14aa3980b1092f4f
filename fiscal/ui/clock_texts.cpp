#include "fiscal/ui/clock_texts.h"

#include <QDateTime>

namespace kv {

namespace {

// The first character of a format that is neither a field letter nor a quote.
QChar SeparatorOf(const QString& format, QChar fallback)
{
    for (const QChar c : format)
        if (!c.isLetter() && c != u'\'' && !c.isSpace())
            return c;
    return fallback;
}

QString TwoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

ClockTexts ClockTextsFor(const QDateTime& now, const QLocale& locale)
{
    const QChar d = SeparatorOf(locale.dateFormat(QLocale::ShortFormat), u'/');
    const QChar t = SeparatorOf(locale.timeFormat(QLocale::ShortFormat), u':');
    const QDate date = now.date();
    const QTime time = now.time();
    return {TwoDigits(date.day()) + d + TwoDigits(date.month()) + d + QString::number(date.year()),
            TwoDigits(time.hour()) + t + TwoDigits(time.minute()) + t + TwoDigits(time.second())};
}

QString PrinterClockText(const FiscalDateTime& clock, const QLocale& locale)
{
    const QDate date(clock.Year, clock.Month, clock.Day);
    const QTime time(clock.Hour, clock.Minute);
    // A reply with a date no calendar has is still shown as the printer gave it.
    if (!date.isValid() || !time.isValid())
        return TwoDigits(clock.Day) + u'.' + TwoDigits(clock.Month) + u'.' + QString::number(clock.Year) + u' '
            + TwoDigits(clock.Hour) + u':' + TwoDigits(clock.Minute);
    return locale.toString(date, QLocale::ShortFormat) + u' ' + locale.toString(time, QLocale::ShortFormat);
}

} // namespace kv
