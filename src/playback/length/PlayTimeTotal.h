#pragma once
// The text of the list window's play-time total.

#include <QString>

namespace velmora::playback {

// "Total Seconds: " and the rounded sum with the locale's thousands separators, a carriage
// return, then "(D days, H hours, M minutes, S seconds)". The sum is rounded to the nearest
// whole second, halves to the even neighbour. Any thread; uses the default QLocale.
QString totalPlayTimeText(double seconds);

} // namespace velmora::playback
