#pragma once
// One peak scan at a time on a worker thread, its result handed back to the thread of a
// context object (the user-interface thread), so a long file freezes no window.
//
// Threads: start(), cancel() and the destructor belong to the context's thread; the scan runs
// on a thread of its own (two while it splits the file). A result is delivered only if its
// scan was neither cancelled nor replaced by the time the queued call runs.

#include "audio/Decoder.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace velmora::playback {

class BackgroundPeakScan
{
public:
    using Done = std::function<void(int peak)>;

    BackgroundPeakScan() = default;
    // Cancels a running scan and waits for its thread (one decoded block at most).
    ~BackgroundPeakScan();
    BackgroundPeakScan(const BackgroundPeakScan&) = delete;
    BackgroundPeakScan& operator=(const BackgroundPeakScan&) = delete;

    // Scans `path`; `done` runs later on `context`'s thread unless cancelled. A scan still
    // running is cancelled first. `context` must outlive this object.
    void start(QObject* context, const QString& path, const audio::DecoderOptions& options,
               Done done);
    // The running scan stops and its result is never delivered.
    void cancel();
    // Whether a scan has been started and neither delivered nor cancelled.
    bool running() const { return flag_ != nullptr; }
    // Scans cancelled so far (a cancelled scan stops early and leaves no result behind).
    int cancelledCount() const { return cancelled_; }

private:
    void join();

    std::shared_ptr<std::atomic<bool>> flag_; // the running scan's cancel flag
    std::thread thread_;
    int cancelled_ = 0;
};

} // namespace velmora::playback
