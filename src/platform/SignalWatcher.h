#pragma once
// Threads: the signal handler runs on whichever thread the kernel picks and only writes the
// signal's number to a pipe; everything else happens on the thread that owns the watcher.

#include <QObject>

#include <initializer_list>
#include <vector>

class QSocketNotifier;

namespace velmora {

// Turns POSIX signals (SIGTERM, SIGINT, SIGHUP) into a Qt signal on the owner's thread, through
// a self-pipe, so no work is ever done inside the signal handler. One watcher per process at a
// time; signals that arrive before the event loop runs wait in the pipe.
class SignalWatcher : public QObject
{
    Q_OBJECT
public:
    explicit SignalWatcher(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
    // Restores the previous handling of the watched signals.
    ~SignalWatcher() override;

    // False when the pipe or a handler could not be set up; the signals then keep their
    // default handling.
    bool isWatching() const { return watching_; }

signals:
    void received(int signalNumber);

private:
    void drain();

    struct Previous;
    std::vector<Previous> previous_;
    int readFd_ = -1;
    int writeFd_ = -1;
    bool watching_ = false;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace velmora
