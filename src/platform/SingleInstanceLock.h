#pragma once
// The player's named mutex: a lock file in $XDG_RUNTIME_DIR, created and held for the life of
// the process. Nothing examines it: a second instance runs as a full player of its own.

#include <QString>

namespace velmora {

class SingleInstanceLock
{
public:
    // Creates or opens "<runtime dir>/<name>.lock" and holds it (a shared lock, so any number
    // of instances may hold it). Without $XDG_RUNTIME_DIR the temporary folder serves. Failures
    // are ignored. Call before any thread is started.
    explicit SingleInstanceLock(const QString& name);
    ~SingleInstanceLock();

    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    QString path() const { return path_; }
    bool isHeld() const { return fd_ >= 0; }

private:
    QString path_;
    int fd_ = -1;
};

} // namespace velmora
