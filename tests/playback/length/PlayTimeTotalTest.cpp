#include "playback/length/PlayTimeTotal.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace velmora::playback {
namespace {

TEST(PlayTimeTotal, TextForSums)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct
    {
        double seconds;
        const char* text;
    } cases[] = {
        {61.5, "Total Seconds: 62\r(0 days, 0 hours, 1 minutes, 2 seconds)"},
        {62.5, "Total Seconds: 62\r(0 days, 0 hours, 1 minutes, 2 seconds)"},
        {63.5, "Total Seconds: 64\r(0 days, 0 hours, 1 minutes, 4 seconds)"},
        {0.0, "Total Seconds: 0\r(0 days, 0 hours, 0 minutes, 0 seconds)"},
        {0.49, "Total Seconds: 0\r(0 days, 0 hours, 0 minutes, 0 seconds)"},
        {3600.0, "Total Seconds: 3,600\r(0 days, 1 hours, 0 minutes, 0 seconds)"},
        {86399.6, "Total Seconds: 86,400\r(1 days, 0 hours, 0 minutes, 0 seconds)"},
        {12345678.9, "Total Seconds: 12,345,679\r(142 days, 21 hours, 21 minutes, 19 seconds)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(totalPlayTimeText(c.seconds).toStdString(), c.text) << c.seconds;
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(totalPlayTimeText(1234567).toStdString(),
              "Total Seconds: 1.234.567\r(14 days, 6 hours, 56 minutes, 7 seconds)");
    QLocale::setDefault(QLocale::c());
}

} // namespace
} // namespace velmora::playback
