#pragma once
// The update checker's own store, apart from settings.ini: an INI file with the section
// "Settings" in the user's configuration folder. A plain value type: the checker's thread uses
// it while it runs, the user-interface thread only before and after (never both at once).

#include "settings/IniDocument.h"

#include <QString>

namespace velmora::services {

class UpdateStore
{
public:
    // Loads the file; a missing or unreadable file gives an empty store.
    explicit UpdateStore(QString filePath);

    // ~/.config/<company>/<product>/update.ini (XDG_CONFIG_HOME respected).
    static QString defaultPath(const QString& companyName, const QString& productName);

    QString filePath() const { return filePath_; }

    // A missing key or a value that is not a decimal integer gives the default.
    int readInteger(const QString& name, int defaultValue) const;
    QString readString(const QString& name, const QString& defaultValue = {}) const;
    void writeInteger(const QString& name, int value);
    void writeString(const QString& name, const QString& value);

    // Replaces the file atomically, creating its folder; false when it could not be written
    // (the previous file then stays as it was).
    bool save();

private:
    QString filePath_;
    IniDocument document_;
};

} // namespace velmora::services
