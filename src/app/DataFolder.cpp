#include "app/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

namespace velmora {
namespace {

QString withSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

bool DataFolder::acceptsNewFiles(const QString& folder)
{
    const QByteArray probe = QFile::encodeName(withSlash(folder) + QStringLiteral("chk.tmp"));
    const int fd = ::open(probe.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    ::unlink(probe.constData());
    return true;
}

QString DataFolder::programFile(const QString& programFolder, const QString& name)
{
    const QString beside = withSlash(programFolder) + name;
    if (QFileInfo::exists(beside)) {
        return beside;
    }
    const QString shared = QDir::cleanPath(withSlash(programFolder) +
                                           QStringLiteral(VELMORA_SHARED_DATA_FROM_BIN "/") + name);
    return QFileInfo::exists(shared) ? shared : beside;
}

DataFolder DataFolder::choose(const QString& programFolder, const QString& companyName,
                              const QString& productName)
{
    DataFolder folder;
    // An installed program (its read-only files in the shared data folder, none beside it)
    // never writes into its own folder, which belongs to the system even where it can be
    // written: run by root, or installed into a prefix in the home folder.
    const QString templateName = QStringLiteral("empty.db");
    const bool installed =
        programFile(programFolder, templateName) != withSlash(programFolder) + templateName;
    if (!installed && acceptsNewFiles(programFolder)) {
        folder.path_ = withSlash(programFolder);
        folder.portable_ = true;
        return folder;
    }
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString perUser = base + QLatin1Char('/') + companyName + QLatin1Char('/') + productName;
    QDir().mkpath(perUser);
    folder.path_ = withSlash(perUser);
    return folder;
}

} // namespace velmora
