#pragma once
// Helpers for the engine's tests: an output opened for one test (the wav output by default,
// so the test can listen to it), waiting for the end sync, and fixtures.

#include "AudioAnalysis.h"
#include "audio/AudioLibrary.h"

#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace velmora::test {

// Opens the library's output on a wav file in a private folder for the test's life.
class WavOutput
{
public:
    WavOutput();
    ~WavOutput();
    bool ok() const { return ok_; }
    QString path() const { return wav_; }
    QString file(const QString& name) const { return dir_.filePath(name); }
    Pcm read() const;

private:
    QTemporaryDir dir_;
    QString wav_;
    bool ok_ = false;
};

// Counts end syncs and lets a test wait for them.
struct EndWatch
{
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
    int64_t wavBytesAtFirst = -1; // the wav file's size when the first sync fired
    QString wavPath;

    static void proc(audio::Handle, audio::Handle, uint32_t, void* user);
    bool waitFor(int n, std::chrono::milliseconds timeout);
};

} // namespace velmora::test
