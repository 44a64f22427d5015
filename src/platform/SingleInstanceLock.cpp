#include "platform/SingleInstanceLock.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace velmora {

SingleInstanceLock::SingleInstanceLock(const QString& name)
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    path_ = folder + QLatin1Char('/') + name + QStringLiteral(".lock");
    // Close-on-exec: a program started by the player (the restart, a browser) must not hold it.
    fd_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_SH | LOCK_NB);
    }
}

SingleInstanceLock::~SingleInstanceLock()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

} // namespace velmora
