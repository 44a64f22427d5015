#include "playback/loudness/SkipLoudRule.h"

#include "settings/SettingsStore.h"

#include <QLocale>

#include <cmath>

namespace velmora::playback {

SkipLoudRule::SkipLoudRule(const SettingsStore& settings, LevelReader readLevels)
    : settings_(settings), readLevels_(std::move(readLevels))
{}

bool SkipLoudRule::GetVULevel(uint32_t channel)
{
    // Read at every call, so the window's sliders take effect at the next tick.
    const double threshold = -double(settings_.readInteger(QStringLiteral("LoudThreshold")));
    const float interval = float(settings_.readInteger(QStringLiteral("LoudInterval"))) / 10.0f;

    float levels[2] = {0.0f, 0.0f};
    if (!readLevels_ || !readLevels_(channel, levels, interval)) {
        return false;
    }
    const double left = toDecibels(levels[0]);
    const double right = toDecibels(levels[1]);
    // The locale's decimal separator but no grouping: silence reads "-1000", not "-1,000".
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    leftText_ = locale.toString(left, 'g', 15);
    rightText_ = locale.toString(right, 'g', 15);
    return left > threshold || right > threshold;
}

double SkipLoudRule::toDecibels(float level)
{
    return level > 0.0f ? 20.0 * std::log10(double(level)) : -1000.0;
}

} // namespace velmora::playback
