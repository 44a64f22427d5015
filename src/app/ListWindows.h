#pragma once
// The list windows and the statistics window joined to the player: the commands "Playlist",
// "Play History", "Favorites", "Error List" and "Statistics" open them, and they read the
// player's lists and play through its track selector. User-interface thread only.

#include "ui/ListWindowHost.h"
#include "ui/TListForm.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace velmora {
class ControlWindowState;
class PlayerActions;
class StatisticsStore;
namespace playback {
class PlayerSession;
class SongLengthCalculator;
} // namespace playback
namespace ui {
class TFormStatistics;
}

class ListWindows : public QObject, public ui::ListWindowHost
{
    Q_OBJECT
public:
    // Everything given must outlive this object. programFolder: where "midisoundfont.sf2" may
    // lie, for the lengths of MIDI files.
    ListWindows(PlayerActions& actions, playback::PlayerSession& player,
                StatisticsStore& statistics, ControlWindowState& state,
                const QString& programFolder, QObject* parent = nullptr);
    // Closes the windows still open: they use this object.
    ~ListWindows() override;

    // A new list window in the mode; it becomes the one that later commands address.
    ui::TListForm* openList(ui::ListMode mode);
    ui::TFormStatistics* Statistics1Click();
    // The list window opened last, while it is open.
    ui::TListForm* listForm() const { return listForm_; }

    QStringList MusicList() const override;
    QStringList PlayHistoryList() const override;
    QStringList FavoritesList() const override;
    QStringList ErrorList() const override;
    QString CurrentFile() const override;
    qint64 musicListIndexOf(const QString& path) const override;
    void SiradakiSarkiCal(qint64 SiraNo) override;
    void removeFavorite(const QString& path) override;
    void saveFavorites() override;
    void reloadFavorites() override;
    QString favoritesFilePath() const override;
    void setFavoriteButtonCaption(const QString& caption) override;
    std::function<double(const QString&)> songLengthFunction() const override;

private:
    playback::PlayerSession& player_;
    StatisticsStore& statistics_;
    ControlWindowState& state_;
    std::shared_ptr<const playback::SongLengthCalculator> lengths_;
    QPointer<ui::TListForm> listForm_;
    QList<QPointer<QWidget>> windows_;
};

} // namespace velmora
