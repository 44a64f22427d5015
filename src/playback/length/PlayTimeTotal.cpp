/*
 * Turns a sum of seconds into the list window's total text. The sum is rounded to a whole number
 * within qint64 and split by integer division into days, hours, minutes and seconds. The total is
 * also printed with the default locale's grouping.
 */
#include "playback/length/PlayTimeTotal.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace velmora::playback {

namespace {

// Nearest whole number, halves to even (the default rounding mode), kept inside qint64 so a
// nonsensical sum cannot overflow the conversion.
qint64 roundHalfToEven(double seconds)
{
    if (std::isnan(seconds)) {
        return 0;
    }
    const double rounded = std::nearbyint(seconds);
    // 2^63 is exactly representable as a double, so these bounds catch every rounded value that
    // the conversion to qint64 could not hold; for example, 2.5 rounds to 2 and 3.5 to 4.
    constexpr double kLimit = 9.2233720368547748e18; // 2^63
    if (rounded >= kLimit) {
        return std::numeric_limits<qint64>::max();
    }
    if (rounded < -kLimit) {
        return std::numeric_limits<qint64>::min();
    }
    return static_cast<qint64>(rounded);
}

} // namespace

QString totalPlayTimeText(double seconds)
{
    const qint64 total = roundHalfToEven(seconds);
    // Example: 90061 gives 1501 minutes, 25 hours and 1 day, so the text shows 1 days, 1 hours, 1
    // minutes, 1 seconds.
    const qint64 minutes = total / 60;
    const qint64 hours = minutes / 60;
    const qint64 days = hours / 24;
    const QString breakdown = QStringLiteral("%1 days, %2 hours, %3 minutes, %4 seconds")
                                  .arg(days)
                                  .arg(hours % 24)
                                  .arg(minutes % 60)
                                  .arg(total % 60);
    return QStringLiteral("Total Seconds: ") + QLocale().toString(total) + QChar(13) +
           QLatin1Char('(') + breakdown + QLatin1Char(')');
}

} // namespace velmora::playback
