/*
 * Carries POSIX signals to a Qt signal on the owning thread. The constructor opens a pipe and
 * installs writeSignalNumber for each number, saving the previous handling. Each delivery writes
 * one byte into the pipe; a QSocketNotifier on the read end wakes drain, which emits received once
 * per byte. The destructor puts the saved handling back before closing the pipe.
 */
#include "platform/SignalWatcher.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace velmora {
namespace {

// The handler is a plain function and cannot reach the watcher, so the write end is published
// here; -1 also marks that no watcher exists yet.
std::atomic<int> g_writeFd{-1};

extern "C" void writeSignalNumber(int signalNumber)
{
    // write may change errno, and the code the signal interrupted may be about to read it.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // The pipe is non-blocking, so a full pipe drops this byte instead of stalling the handler.
    [[maybe_unused]] const ssize_t n = ::write(g_writeFd.load(), &byte, 1);
    errno = savedErrno;
}

} // namespace

struct SignalWatcher::Previous
{
    int signalNumber;
    struct sigaction action;
};

SignalWatcher::SignalWatcher(std::initializer_list<int> signalNumbers, QObject* parent)
    : QObject(parent)
{
    Q_ASSERT_X(g_writeFd.load() < 0, "SignalWatcher", "one watcher per process");
    int fds[2];
    // When a watcher already exists or the pipe fails, the object stays inert: no handlers, no
    // notifier, and isWatching stays false.
    if (g_writeFd.load() >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    readFd_ = fds[0];
    writeFd_ = fds[1];
    g_writeFd.store(writeFd_);

    // Cleared if any one number fails; the handlers that did install stay in place and are
    // restored by the destructor.
    watching_ = true;
    for (int signalNumber : signalNumbers) {
        struct sigaction action = {};
        action.sa_handler = writeSignalNumber;
        sigemptyset(&action.sa_mask);
        // A system call interrupted on the thread the kernel picked resumes instead of failing
        // with EINTR.
        action.sa_flags = SA_RESTART;
        Previous previous{signalNumber, {}};
        if (::sigaction(signalNumber, &action, &previous.action) == 0) {
            previous_.push_back(previous);
        } else {
            watching_ = false;
        }
    }
    notifier_ = new QSocketNotifier(readFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalWatcher::drain);
}

SignalWatcher::~SignalWatcher()
{
    // Handlers go back first, so no new delivery writes after the descriptors are closed.
    for (const Previous& previous : previous_) {
        ::sigaction(previous.signalNumber, &previous.action, nullptr);
    }
    if (writeFd_ >= 0) {
        g_writeFd.store(-1);
        ::close(writeFd_);
        ::close(readFd_);
    }
}

void SignalWatcher::drain()
{
    unsigned char bytes[64];
    for (;;) {
        // Reads until the pipe is empty (read then fails with EAGAIN) or closed; two queued
        // SIGTERMs give two emissions, in arrival order.
        const ssize_t n = ::read(readFd_, bytes, sizeof bytes);
        if (n <= 0) {
            return;
        }
        for (ssize_t i = 0; i < n; ++i) {
            emit received(int(bytes[i]));
        }
    }
}

} // namespace velmora
