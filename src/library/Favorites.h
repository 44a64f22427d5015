#pragma once
// The favourites (favorites.txt) and the favourite toggle. User-interface thread only.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::library {

class Favorites
{
public:
    static inline const QString kAddCaption = QStringLiteral("Add to &Favorites");
    static inline const QString kRemoveCaption = QStringLiteral("Remove from &Favorites");

    // filePath: DataFolder + "favorites.txt". Nothing is read until load().
    explicit Favorites(QString filePath) : filePath_(std::move(filePath)) {}

    const QString& filePath() const { return filePath_; }
    const QStringList& FavoritesList() const { return list_; }
    bool contains(const QString& path) const { return members_.contains(path); }

    // At start: read the file when it exists. Any error (unreadable, not UTF-8) leaves the
    // list empty and the file untouched. Returns whether the list came from the file.
    bool load();
    // "Refresh": read the file again; on any error the previous contents stay.
    bool reload();
    // Rewrites the file whole from the list; false when it could not be written (callers
    // ignore that: the list in memory keeps the change).
    bool save() const;

    // Removes every entry equal to path and saves. For the list window's removal.
    void removeAll(const QString& path);

    // ButtonFavClick: decides by the button's caption. Returns the caption both ButtonFav and
    // AddtoFavorites1 now get, or nothing when no track has been chosen yet.
    std::optional<QString> ButtonFavClick(const QString& currentFile,
                                          const QString& buttonFavCaption);

    // The file format: UTF-8 with byte-order mark, every line ended by CR LF.
    static QByteArray serialize(const QStringList& entries);
    // A leading byte-order mark is skipped; lines end with CR LF, LF or CR; nothing when the
    // bytes are not valid UTF-8.
    static std::optional<QStringList> parse(const QByteArray& bytes);

private:
    void assign(QStringList entries);

    QString filePath_;
    QStringList list_;
    QSet<QString> members_;
};

} // namespace velmora::library
