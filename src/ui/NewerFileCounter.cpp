#include "ui/NewerFileCounter.h"

#include "library/SkipOldRule.h"

namespace velmora {

namespace {

enum Kind
{
    First,
    Progress,
    Done,
};

} // namespace

NewerFileCounter::NewerFileCounter(QObject* parent) : QObject(parent) {}

NewerFileCounter::~NewerFileCounter()
{
    cancel();
}

void NewerFileCounter::cancel()
{
    if (cancelled_) {
        cancelled_->store(true);
    }
    if (worker_.joinable()) {
        worker_.join();
    }
    cancelled_.reset();
    running_ = false;
    // What the dropped count posted and this thread has not yet taken is ignored.
    ++generation_;
}

void NewerFileCounter::start(const QStringList& paths, const QDateTime& limit)
{
    cancel();
    running_ = true;
    const quint64 generation = generation_;
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    cancelled_ = cancelled;
    worker_ = std::thread([this, paths, limit, generation, cancelled] {
        qint64 n = 0;
        for (const QString& path : paths) {
            if (cancelled->load()) {
                return;
            }
            if (library::SkipOldRule::isOlder(path, limit)) {
                continue;
            }
            ++n;
            if (n == 1) {
                deliver(generation, First, n);
            }
            if (n % 100 == 0) {
                deliver(generation, Progress, n);
            }
        }
        deliver(generation, Done, n);
    });
}

void NewerFileCounter::deliver(quint64 generation, int kind, qint64 count)
{
    // Runs on the worker; the object outlives it (the destructor joins), and an event still
    // queued when the object goes is dropped with it.
    QMetaObject::invokeMethod(
        this,
        [this, generation, kind, count] {
            if (generation != generation_) {
                return;
            }
            switch (kind) {
            case First:
                emit firstFound();
                break;
            case Progress:
                emit progress(count);
                break;
            default:
                running_ = false;
                emit finished(count);
                break;
            }
        },
        Qt::QueuedConnection);
}

} // namespace velmora
