#include "playback/loudness/PeakLevelNormalization.h"

#include "playback/loudness/PeakScan.h"
#include "settings/SettingsStore.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

namespace velmora::playback {

namespace {

constexpr double kMaxBoost = 5.0;
constexpr int kFullScale = 32768;

const QString kSwitchKey = QStringLiteral("PeakLevelNormalization");
const QString kSizeKey = QStringLiteral("PeakLevelNormalizationMaxFileSizeMB");
const QString kRatioKey = QStringLiteral("PeakLevelNormalizationMaxBoostRatio");

} // namespace

void PeakLevelNormalization::measure(const QString& path, bool normalizationOn,
                                     const audio::DecoderOptions& options)
{
    volumeBoostLevel_ = 1.0f;
    peakLevel_ = 0;
    boostPending_ = false;

    const int maxFileSizeMB = settings_.readInteger(kSizeKey);
    maxBoostRatio_ = settings_.readInteger(kRatioKey);
    if (!normalizationOn) {
        return;
    }
    if (fileSize(path) >= sizeLimit(maxFileSizeMB)) {
        return;
    }
    peakLevel_ = peakScan(path, options);
    // 32767 and 32768 are already full scale; 0 is silence or a file that did not decode.
    if (peakLevel_ >= 1 && peakLevel_ <= kFullScale - 2) {
        volumeBoostLevel_ = float(kFullScale) / float(peakLevel_);
        boostPending_ = true;
    }
}

std::optional<float> PeakLevelNormalization::apply()
{
    if (!boostPending_) {
        return std::nullopt;
    }
    boostPending_ = false;
    volumeBoostLevel_ =
        float(std::min(integralPower(volumeBoostLevel_, maxBoostRatio_), kMaxBoost));
    return volumeBoostLevel_;
}

qint64 PeakLevelNormalization::fileSize(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir() ? info.size() : -1;
}

double PeakLevelNormalization::integralPower(double base, int exponent)
{
    // Squaring keeps a hand-edited huge exponent to a few dozen steps.
    unsigned long long n = static_cast<unsigned long long>(std::llabs(exponent));
    double result = 1.0;
    double factor = base;
    while (n != 0) {
        if (n & 1) {
            result *= factor;
        }
        factor *= factor;
        n >>= 1;
    }
    return exponent < 0 ? 1.0 / result : result;
}

bool PeakLevelNormalization1Click(bool checked, SettingsStore& settings,
                                  const std::function<void()>& replayCurrentTrack)
{
    const bool nowChecked = !checked;
    if (nowChecked) {
        settings.writeString(kSwitchKey, QStringLiteral("ON"));
        settings.writeInteger(kRatioKey, 3);
        settings.writeInteger(kSizeKey, 100);
    } else {
        settings.writeString(kSwitchKey, QStringLiteral("OFF"));
    }
    settings.save();
    if (replayCurrentTrack) {
        replayCurrentTrack();
    }
    return nowChecked;
}

} // namespace velmora::playback
