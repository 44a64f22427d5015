#pragma once
// Where settings.ini, stats.db and favorites.txt live: beside the program when it may create
// files there (portable use), else in the per-user data folder. An installed program (see
// programFile) always uses the per-user folder.

#include <QString>

namespace velmora {

class DataFolder
{
public:
    // Settles the folder once per run. programFolder is the executable's folder. The per-user
    // folder is "<XDG data home>/<companyName>/<productName>/", created when missing; a failure
    // to create it is not reported (later file operations fail as their owners say). Blocks on
    // the file system; user-interface thread at start-up.
    static DataFolder choose(const QString& programFolder, const QString& companyName,
                             const QString& productName);

    // Whether a file can be created in folder: chk.tmp is created exclusively and removed at
    // once. A chk.tmp that already exists counts as not writable and is left alone.
    static bool acceptsNewFiles(const QString& folder);

    // A read-only file of the program (empty.db, license.txt): the one beside the program when
    // there is one (the program folder of a build, or a portable copy), else the one in the
    // shared data folder of an installed program ("<prefix>/share/velmora/" beside
    // "<prefix>/bin/"); the path beside the program when neither exists, so that its users
    // fail as they say they do.
    static QString programFile(const QString& programFolder, const QString& name);

    // The folder, ending with "/".
    QString path() const { return path_; }
    QString filePath(const QString& name) const { return path_ + name; }
    bool isPortable() const { return portable_; }

private:
    QString path_;
    bool portable_ = false;
};

} // namespace velmora
