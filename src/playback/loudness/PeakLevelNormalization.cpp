#include "playback/loudness/PeakLevelNormalization.h"

#include "library/FileNames.h"
#include "playback/loudness/PeakScan.h"
#include "settings/SettingsStore.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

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

QString PeakLevelNormalization::cacheKey(const QString& path)
{
    // The file as it is now: a rewrite changes its size or its time (to the nanosecond).
    struct stat st
    {};
    if (::stat(library::encodeFileName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return {};
    }
    return QFileInfo(path).absoluteFilePath() + QLatin1Char('\n') +
           QString::number(qint64(st.st_size)) + QLatin1Char('\n') +
           QString::number(qint64(st.st_mtim.tv_sec)) + QLatin1Char('.') +
           QString::number(qint64(st.st_mtim.tv_nsec));
}

bool PeakLevelNormalization::remembered(const QString& path) const
{
    const QString key = cacheKey(path);
    return !key.isEmpty() && peaks_.contains(key);
}

bool PeakLevelNormalization::begin(const QString& path, bool normalizationOn)
{
    scan_.cancel();
    volumeBoostLevel_ = 1.0f;
    peakLevel_ = 0;
    boostPending_ = false;
    scanKey_.clear();

    const int maxFileSizeMB = settings_.readInteger(kSizeKey);
    maxBoostRatio_ = settings_.readInteger(kRatioKey);
    if (!normalizationOn) {
        return false;
    }
    if (fileSize(path) >= sizeLimit(maxFileSizeMB)) {
        return false;
    }
    scanKey_ = cacheKey(path);
    if (const auto found = peaks_.constFind(scanKey_); found != peaks_.constEnd()) {
        finish(found.value());
        return false;
    }
    return true;
}

void PeakLevelNormalization::finish(int peak)
{
    peakLevel_ = peak;
    if (!scanKey_.isEmpty()) {
        peaks_.insert(scanKey_, peak);
    }
    // 32767 and 32768 are already full scale; 0 is silence or a file that did not decode.
    if (peakLevel_ >= 1 && peakLevel_ <= kFullScale - 2) {
        volumeBoostLevel_ = float(kFullScale) / float(peakLevel_);
        boostPending_ = true;
    }
}

void PeakLevelNormalization::measure(const QString& path, bool normalizationOn,
                                     const audio::DecoderOptions& options)
{
    if (begin(path, normalizationOn)) {
        finish(peakScan(path, options));
    }
}

void PeakLevelNormalization::measureInBackground(const QString& path, bool normalizationOn,
                                                 const audio::DecoderOptions& options,
                                                 QObject* context, std::function<void()> done)
{
    if (!begin(path, normalizationOn)) {
        done();
        return;
    }
    scan_.start(context, path, options, [this, done = std::move(done)](int peak) {
        finish(peak);
        done();
    });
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
