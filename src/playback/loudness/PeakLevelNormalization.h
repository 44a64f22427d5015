#pragma once
// Peak-level normalisation: quiet files are played louder, by how far their highest sample
// stays below full scale.

#include "audio/Decoder.h"
#include "playback/loudness/BackgroundPeakScan.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {
class SettingsStore;
}

namespace velmora::playback {

// The loudness results of the current track and the two steps of the track start that use
// them. One instance, owned by the playback engine. User-interface thread only (it reads the
// settings store); measure() blocks for the whole peak scan of the file, measureInBackground()
// scans on a worker. A file's peak is remembered by path, size and modification time while
// the program runs, so playing it again scans nothing.
class PeakLevelNormalization
{
public:
    explicit PeakLevelNormalization(const SettingsStore& settings) : settings_(settings) {}

    // Before the track starts: resets PeakLevel to 0 and VolumeBoostLevel to 1.0 and, when
    // normalisation is switched on and the file is below the size limit, scans `path` for its
    // peak and notes a pending boost when the peak is 1..32766. `options` are the decoder
    // options the file is played with.
    void measure(const QString& path, bool normalizationOn,
                 const audio::DecoderOptions& options = {});
    // The same, with the scan on a worker: `done` runs on `context`'s thread once measured, at
    // once when no scan is needed (off, too large, measured before). A measure started before
    // and not yet done is cancelled. `context` must outlive this object.
    void measureInBackground(const QString& path, bool normalizationOn,
                             const audio::DecoderOptions& options, QObject* context,
                             std::function<void()> done);
    // The same measure for the next track, made ready while this one still plays: its results
    // are kept apart, so PeakLevel and VolumeBoostLevel stay those of the track heard until
    // nextTrackHeard().
    void measureNextInBackground(const QString& path, bool normalizationOn,
                                 const audio::DecoderOptions& options, QObject* context,
                                 std::function<void()> done);
    // Cancels a background scan: its `done` never runs, and nothing is remembered of it.
    void cancel() { scan_.cancel(); }
    bool scanning() const { return scan_.running(); }
    int cancelledScans() const { return scan_.cancelledCount(); }
    // Whether the peak of `path`, as the file is now, is remembered.
    bool remembered(const QString& path) const;

    // After the track has started: when a boost is pending, raises VolumeBoostLevel to the
    // boost ratio read by measure(), at most 5.0, and returns it as the volume to set on the
    // channel (its volume attribute). Returns nothing, and the channel keeps volume 1.0, when
    // no boost is pending. The boost is used up: a second call returns nothing.
    std::optional<float> apply();
    // The same for the next track's results (measureNextInBackground()).
    std::optional<float> applyNext();
    // The next track is now the one heard: its results become PeakLevel and VolumeBoostLevel.
    void nextTrackHeard();

    // Shown by the file information: 0..32768, 0 when not measured.
    int PeakLevel() const { return current_.peakLevel; }
    // 1.0 when no boost is applied.
    float VolumeBoostLevel() const { return current_.volumeBoostLevel; }
    bool boostPending() const { return current_.boostPending; }
    bool nextBoostPending() const { return next_.boostPending; }

    // The size of `path` in bytes, or -1 when there is no such file.
    static qint64 fileSize(const QString& path);
    // The size limit in bytes for a setting in MiB, formed in 64 bits so that 2048 MiB and
    // more do not wrap around.
    static qint64 sizeLimit(int maxFileSizeMB) { return qint64(maxFileSizeMB) * 1048576; }
    // `base` raised to the integral power `exponent`, by repeated multiplication (squaring).
    static double integralPower(double base, int exponent);

private:
    // One track's loudness results.
    struct Results
    {
        int peakLevel = 0;
        float volumeBoostLevel = 1.0f;
        bool boostPending = false;
        int maxBoostRatio = 3;
    };

    // Resets `results`; returns true when `path` must be scanned (after which finish()).
    bool begin(const QString& path, bool normalizationOn, Results& results);
    void finish(int peak, Results& results);
    void measureInto(Results& results, const QString& path, bool normalizationOn,
                     const audio::DecoderOptions& options, QObject* context,
                     std::function<void()> done);
    static std::optional<float> apply(Results& results);
    static QString cacheKey(const QString& path);

    const SettingsStore& settings_;
    BackgroundPeakScan scan_;
    QHash<QString, int> peaks_; // by cacheKey()
    QString scanKey_;           // the file being measured
    Results current_;           // the track heard
    Results next_;              // the next track, made ready ahead
};

// The menu item "Peak Level Normalization": the settings part of its click. Flips the
// check state `checked`, writes PeakLevelNormalization "ON" or "OFF" (switching on also puts
// PeakLevelNormalizationMaxBoostRatio back to 3 and PeakLevelNormalizationMaxFileSizeMB to
// 100) and saves the settings file. Then it runs `replayCurrentTrack`: the playback engine
// remembers the position, stops and resumes the last played file there, so the track goes on
// with the new setting. Returns the new check state. User-interface thread.
bool PeakLevelNormalization1Click(bool checked, SettingsStore& settings,
                                  const std::function<void()>& replayCurrentTrack);

} // namespace velmora::playback
