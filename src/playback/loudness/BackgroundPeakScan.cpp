#include "playback/loudness/BackgroundPeakScan.h"

#include "playback/loudness/PeakScan.h"

#include <QMetaObject>

namespace velmora::playback {

BackgroundPeakScan::~BackgroundPeakScan()
{
    cancel();
    join();
}

void BackgroundPeakScan::join()
{
    if (thread_.joinable()) {
        thread_.join();
    }
}

void BackgroundPeakScan::cancel()
{
    if (flag_) {
        flag_->store(true, std::memory_order_relaxed);
        flag_.reset();
        ++cancelled_;
    }
}

void BackgroundPeakScan::start(QObject* context, const QString& path,
                               const audio::DecoderOptions& options, Done done)
{
    cancel();
    join();
    auto flag = std::make_shared<std::atomic<bool>>(false);
    flag_ = flag;
    // The context outlives this object (it owns it), and the destructor joins the thread, so
    // the post below never reaches a dead context.
    thread_ = std::thread([this, flag, context, path, options, done = std::move(done)] {
        const int peak = peakScan(path, options, flag.get());
        if (peak == kPeakScanCancelled) {
            return;
        }
        // The flag is read again on the receiving thread: a cancel that came after the post
        // still wins. `this` outlives the call: its destructor joins this thread, and the
        // queued call is checked against the flag it still holds.
        QMetaObject::invokeMethod(
            context,
            [this, flag, peak, done] {
                if (flag->load(std::memory_order_relaxed) || flag_ != flag) {
                    return;
                }
                flag_.reset();
                done(peak);
            },
            Qt::QueuedConnection);
    });
}

} // namespace velmora::playback
