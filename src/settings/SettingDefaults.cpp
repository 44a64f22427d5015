/*
 * Scans kDefaults in order, comparing case-insensitively, and returns the first match's Latin-1
 * text.
 */
#include "settings/SettingDefaults.h"

namespace velmora::settings {

std::optional<QString> defaultFor(const QString& key)
{
    for (const Default& d : kDefaults) {
        if (key.compare(QLatin1String(d.key), Qt::CaseInsensitive) == 0) {
            return QString::fromLatin1(d.value);
        }
    }
    return std::nullopt;
}

} // namespace velmora::settings
