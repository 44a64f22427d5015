#pragma once
// The skip-old rule: files last modified before the chosen day are passed over while it is on.
// User-interface thread only (it reads the settings store).

#include <QDateTime>
#include <QString>

namespace velmora {
class SettingsStore;
}

namespace velmora::library {

class SkipOldRule
{
public:
    explicit SkipOldRule(const SettingsStore& settings) : settings_(settings) {}

    // Off at every start; never stored.
    bool SkipOldEnabled() const { return enabled_; }
    void setSkipOldEnabled(bool on) { enabled_ = on; }

    // The limit: the start (local midnight) of the day stored in LimitDateValue; the current
    // date and time when that setting is absent or does not read as a date.
    QDateTime limit() const;

    // A file is old when its last modification lies before limit. A file whose time cannot be
    // read (missing, no access) is older than any limit. Any thread.
    static bool isOlder(const QString& path, const QDateTime& limit);
    bool isOld(const QString& path) const { return isOlder(path, limit()); }

private:
    const SettingsStore& settings_;
    bool enabled_ = false;
};

} // namespace velmora::library
