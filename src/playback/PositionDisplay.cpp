/*
 * Turns an engine position into the slider's fiftieths and an "[mm:ss] name" caption, and turns a
 * slider move back into a position; trackBarView joins the first two for one timer tick.
 */
#include "playback/PositionDisplay.h"

#include <cmath>

namespace velmora::playback {

int sliderPosition(int64_t position, int64_t trackLength)
{
    if (trackLength <= 0) {
        return 0;
    }
    if (position < 0) {
        position = 0;
    }
    // The multiplication by 50 is done in 64 bits before the floating-point division; for example,
    // position 3 of length 4 gives 150 / 4 = 37.5, which rounds to 38.
    const double exact = double(position * kPositionSliderMax) / double(trackLength);
    // nearbyint follows the default rounding mode: to nearest, halves to even.
    return int(std::nearbyint(exact));
}

QString positionCaption(EngineKind engine, int64_t seconds, const QString& fileName)
{
    if (seconds < 0) {
        seconds = 0;
    }
    const QString minutes = QStringLiteral("%1").arg(seconds / 60, 2, 10, QLatin1Char('0'));
    const QString secs = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
    const QString prefix =
        engine == EngineKind::MPlayer ? QStringLiteral("MPlayer [") : QStringLiteral("[");
    return prefix + minutes + QLatin1Char(':') + secs + QStringLiteral("] ") + fileName;
}

TrackBarView trackBarView(EngineKind engine, int64_t trackLength, int64_t position, int64_t seconds,
                          const QString& fileName)
{
    TrackBarView view;
    // With no length there is nothing to divide by, so the slider stays unset and the caption
    // shows zero seconds.
    if (trackLength <= 0) {
        view.caption = positionCaption(engine, 0, fileName);
        return view;
    }
    view.slider = sliderPosition(position, trackLength);
    view.caption = positionCaption(engine, seconds, fileName);
    return view;
}

int64_t seekTarget(int slider, int64_t trackLength)
{
    // The division truncates: slider 25 on a 1001-byte track gives 25025 / 50 = 500.
    return int64_t(slider) * trackLength / kPositionSliderMax;
}

} // namespace velmora::playback
