#pragma once
// What the list and statistics windows need of the player: read access to its lists, the
// current file, playing an entry of the music list, the favourites file and the length of a
// file. The main object's wiring implements it. User-interface thread only, except where noted.

#include <QString>
#include <QStringList>

#include <functional>

namespace velmora::ui {

class ListWindowHost
{
public:
    virtual ~ListWindowHost() = default;

    // The lists as they are now; copies share their data, so these are cheap.
    virtual QStringList MusicList() const = 0;
    virtual QStringList PlayHistoryList() const = 0;
    virtual QStringList FavoritesList() const = 0;
    virtual QStringList ErrorList() const = 0;
    virtual QString CurrentFile() const = 0;

    // The first index of the music list holding exactly this path, or -1.
    virtual qint64 musicListIndexOf(const QString& path) const = 0;
    // Plays the music list's entry SiraNo through the track selector.
    virtual void SiradakiSarkiCal(qint64 SiraNo) = 0;

    // The favourites: every entry equal to path removed (the file is not written yet).
    virtual void removeFavorite(const QString& path) = 0;
    // favorites.txt rewritten from the list; a failure is ignored.
    virtual void saveFavorites() = 0;
    // favorites.txt read again; on any error the list stays as it was.
    virtual void reloadFavorites() = 0;
    virtual QString favoritesFilePath() const = 0;
    // The control window's favourite button only (the tray entry keeps its caption).
    virtual void setFavoriteButtonCaption(const QString& caption) = 0;

    // The length of a file in seconds, or -1. The function may run on any thread, and must stay
    // usable after the host is gone.
    virtual std::function<double(const QString&)> songLengthFunction() const = 0;
};

} // namespace velmora::ui
