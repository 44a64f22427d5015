#pragma once
// The player's settings: settings.ini loaded once, read and written in memory, saved whole.

#include "settings/IniDocument.h"

#include <QDate>
#include <QString>

#include <functional>

namespace velmora {

// Owned by the main object for the whole run. User-interface thread only: no call blocks
// except save() and saveQuietly(), which write the file. Reads never touch the disk.
//
// Every call names a key of section "Settings" unless it passes another section. The one-
// argument reads take the key's default from the table in SettingDefaults.h; the others take
// the caller's. Every write that answers a user action is to be followed by a save.
class SettingsStore
{
public:
    using ErrorReporter = std::function<void(const QString& message)>;

    static inline const QString kSection = QStringLiteral("Settings");

    // Loads filePath. A missing file gives an empty store; a file that cannot be read or is not
    // valid UTF-8 is deleted and the store starts empty, without a message.
    explicit SettingsStore(const QString& filePath);
    // Writes a quiet save still held back.
    ~SettingsStore();
    // A moved-from store owes no save.
    SettingsStore(SettingsStore&& other) noexcept;
    SettingsStore& operator=(SettingsStore&& other) noexcept;

    QString filePath() const { return filePath_; }

    bool valueExists(const QString& key, const QString& section = kSection) const;

    QString readString(const QString& key) const;
    QString readString(const QString& key, const QString& defaultValue,
                       const QString& section = kSection) const;

    // Signed decimal, or hexadecimal after "0x"/"0X" (read as the two's-complement bit pattern
    // of its width). Any other text, or a number outside the type's range, gives the default.
    int readInteger(const QString& key) const;
    int readInteger(const QString& key, int defaultValue, const QString& section = kSection) const;
    qint64 readInt64(const QString& key) const;
    qint64 readInt64(const QString& key, qint64 defaultValue,
                     const QString& section = kSection) const;

    // A date in the locale's short date format; any text that does not parse gives the default.
    QDate readDate(const QString& key, const QDate& defaultValue,
                   const QString& section = kSection) const;

    void writeString(const QString& key, const QString& value, const QString& section = kSection);
    void writeInteger(const QString& key, int value, const QString& section = kSection);
    void writeInt64(const QString& key, qint64 value, const QString& section = kSection);
    void writeDate(const QString& key, const QDate& value, const QString& section = kSection);

    // Replaces the file with the whole in-memory copy, atomically: a failed save leaves the
    // previous file as it was and the values in memory. save() hands a failure's text to the
    // error reporter; saveQuietly() is for the paths whose save errors are ignored (track start,
    // playing position, window geometry, theme). Both return whether the file was written.
    bool save();
    bool saveQuietly();
    // While held, a quiet save only notes that the file is behind and returns true; the release
    // writes the whole copy once (quietly), so start-up's saves wait until its window is up.
    // save() still writes at once.
    void holdQuietSaves() { holding_ = true; }
    void releaseQuietSaves();

    // The text of the last failed save, empty after a successful one.
    QString lastError() const { return lastError_; }

    // Receives the text of every failed save(); the main object shows it in a message box.
    void setErrorReporter(ErrorReporter reporter) { reporter_ = std::move(reporter); }

private:
    bool write();
    QString tableDefault(const QString& key) const;

    QString filePath_;
    IniDocument document_;
    QString lastError_;
    ErrorReporter reporter_;
    bool holding_ = false;
    bool behind_ = false;
};

} // namespace velmora
