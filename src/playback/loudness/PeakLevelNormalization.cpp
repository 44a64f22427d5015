/*
 * Turns a file's peak sample into a volume boost. begin() resets one track's results and decides
 * whether a scan is needed; finish() records the peak, remembers it by cache key and marks a boost
 * pending; apply() later raises the boost to the set ratio, capped at kMaxBoost. Two result sets,
 * current_ and next_, share one scanKey_ and one background scan.
 */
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
    // An empty key means stat failed or the path is not a regular file; remembered() then reports
    // false and finish() stores nothing.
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

bool PeakLevelNormalization::begin(const QString& path, bool normalizationOn, Results& results)
{
    // Cancelling first means a running scan, whether for this result set or the other, never
    // delivers into results that are being reset.
    scan_.cancel();
    results = {};
    scanKey_.clear();

    const int maxFileSizeMB = settings_.readInteger(kSizeKey);
    results.maxBoostRatio = settings_.readInteger(kRatioKey);
    if (!normalizationOn) {
        return false;
    }
    // A missing file gives -1 and passes this check under any non-negative setting, leaving the
    // scan to return 0. With 100 MiB the limit is 104857600 bytes, and a file of exactly that size
    // is not scanned.
    if (fileSize(path) >= sizeLimit(maxFileSizeMB)) {
        return false;
    }
    scanKey_ = cacheKey(path);
    // A remembered peak is used at once, and begin() returns false so that no scan starts.
    if (const auto found = peaks_.constFind(scanKey_); found != peaks_.constEnd()) {
        finish(found.value(), results);
        return false;
    }
    return true;
}

void PeakLevelNormalization::finish(int peak, Results& results)
{
    results.peakLevel = peak;
    if (!scanKey_.isEmpty()) {
        peaks_.insert(scanKey_, peak);
    }
    // 32767 and 32768 are already full scale; 0 is silence or a file that did not decode.
    if (peak >= 1 && peak <= kFullScale - 2) {
        // Example: a peak of 16384 gives 2.0 here; apply() with ratio 3 makes that 8.0, which is
        // cut to 5.0.
        results.volumeBoostLevel = float(kFullScale) / float(peak);
        results.boostPending = true;
    }
}

void PeakLevelNormalization::measure(const QString& path, bool normalizationOn,
                                     const audio::DecoderOptions& options)
{
    if (begin(path, normalizationOn, current_)) {
        finish(peakScan(path, options), current_);
    }
}

void PeakLevelNormalization::measureInto(Results& results, const QString& path,
                                         bool normalizationOn, const audio::DecoderOptions& options,
                                         QObject* context, std::function<void()> done)
{
    if (!begin(path, normalizationOn, results)) {
        done();
        return;
    }
    // The callback writes through a reference to current_ or next_, both members of this object.
    // Its finish() uses scanKey_, which only a later begin() replaces, and that begin() also
    // cancels this scan.
    scan_.start(context, path, options, [this, &results, done = std::move(done)](int peak) {
        finish(peak, results);
        done();
    });
}

void PeakLevelNormalization::measureInBackground(const QString& path, bool normalizationOn,
                                                 const audio::DecoderOptions& options,
                                                 QObject* context, std::function<void()> done)
{
    measureInto(current_, path, normalizationOn, options, context, std::move(done));
}

void PeakLevelNormalization::measureNextInBackground(const QString& path, bool normalizationOn,
                                                     const audio::DecoderOptions& options,
                                                     QObject* context, std::function<void()> done)
{
    measureInto(next_, path, normalizationOn, options, context, std::move(done));
}

std::optional<float> PeakLevelNormalization::apply(Results& results)
{
    if (!results.boostPending) {
        return std::nullopt;
    }
    results.boostPending = false;
    // Example: a pending 1.5 with ratio 3 becomes 3.375. A negative ratio gives the reciprocal,
    // and ratio 0 gives 1.0.
    results.volumeBoostLevel =
        float(std::min(integralPower(results.volumeBoostLevel, results.maxBoostRatio), kMaxBoost));
    return results.volumeBoostLevel;
}

std::optional<float> PeakLevelNormalization::apply()
{
    return apply(current_);
}

std::optional<float> PeakLevelNormalization::applyNext()
{
    return apply(next_);
}

void PeakLevelNormalization::nextTrackHeard()
{
    // next_ returns to its defaults: peak 0, boost 1.0, nothing pending and ratio 3.
    current_ = next_;
    next_ = {};
}

qint64 PeakLevelNormalization::fileSize(const QString& path)
{
    const QFileInfo info(path);
    // A directory counts as no file and also gives -1.
    return info.exists() && !info.isDir() ? info.size() : -1;
}

double PeakLevelNormalization::integralPower(double base, int exponent)
{
    // Squaring keeps a hand-edited huge exponent to a few dozen steps.
    unsigned long long n = static_cast<unsigned long long>(std::llabs(exponent));
    double result = 1.0;
    double factor = base;
    // Each set bit of the exponent, lowest first, multiplies in the current square. Example: base
    // 2, exponent 5 (binary 101): the first bit gives 2, and the third bit multiplies by 16 to
    // give 32.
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
    // An empty callback leaves playback alone; the settings are saved either way.
    if (replayCurrentTrack) {
        replayCurrentTrack();
    }
    return nowChecked;
}

} // namespace velmora::playback
