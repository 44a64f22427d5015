/*
 * Decides whether a file counts as old by comparing its modification time from stat with a limit
 * day read from the settings.
 */
#include "library/SkipOldRule.h"

#include "library/FileNames.h"
#include "settings/SettingsStore.h"

#include <sys/stat.h>

namespace velmora::library {

QDateTime SkipOldRule::limit() const
{
    const QDate day = settings_.readDate(QStringLiteral("LimitDateValue"), QDate());
    return day.isValid() ? day.startOfDay() : QDateTime::currentDateTime();
}

bool SkipOldRule::isOlder(const QString& path, const QDateTime& limit)
{
    struct stat st;
    if (path.isEmpty() || ::stat(encodeFileName(path).constData(), &st) != 0)
        return true;
    // Sub-millisecond time is dropped: 10 s and 999999999 ns gives 10999 ms.
    const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return ms < limit.toMSecsSinceEpoch();
}

} // namespace velmora::library
