#pragma once
// Counts the files of a list modified at or after a limit, on a thread of its own, so that a
// large music list keeps the window that asked responsive.
//
// Threads: the owner's thread (the UI thread) calls start, cancel and the destructor and gets
// the signals; the worker thread only reads its copies of the list and the limit, checks the
// cancel flag, and posts its results to the owner's thread. The destructor cancels and joins
// the worker, which finishes the file it is looking at first.

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <memory>
#include <thread>

namespace velmora {

class NewerFileCounter : public QObject
{
    Q_OBJECT
public:
    explicit NewerFileCounter(QObject* parent = nullptr);
    ~NewerFileCounter() override;

    // Starts a count over `paths` (any running count is dropped): a file counts when its
    // modification time can be read and is not earlier than `limit`.
    void start(const QStringList& paths, const QDateTime& limit);
    void cancel();
    bool running() const { return running_; }

signals:
    // The first newer file was found.
    void firstFound();
    // Every 100 newer files: the count so far.
    void progress(qint64 count);
    // The whole list was looked at.
    void finished(qint64 count);

private:
    void deliver(quint64 generation, int kind, qint64 count);

    std::thread worker_;
    std::shared_ptr<std::atomic<bool>> cancelled_;
    quint64 generation_ = 0;
    bool running_ = false;
};

} // namespace velmora
