/*
 * Opens the list and statistics windows from the menu and answers their ListWindowHost calls by
 * forwarding each one to the session's track selection or favorites, or to the window state. Each
 * window opened goes into windows_ as a guarded pointer. A window that closes leaves a null entry
 * there, which is purged on the next open, and the destructor deletes the windows still open. The
 * song-length calculator is held by a shared pointer that the functions handed out also share, so
 * it lives as long as its longest holder.
 */
#include "app/ListWindows.h"

#include "app/PlayerSession.h"
#include "library/Favorites.h"
#include "library/TrackSelection.h"
#include "playback/length/SongLength.h"
#include "stats/StatisticsStore.h"
#include "ui/ControlWindowState.h"
#include "ui/PlayerActions.h"
#include "ui/TFormStatistics.h"

#include <QAction>

namespace velmora {

ListWindows::ListWindows(PlayerActions& actions, playback::PlayerSession& player,
                         StatisticsStore& statistics, ControlWindowState& state,
                         const QString& programFolder, QObject* parent)
    : QObject(parent), player_(player), statistics_(statistics), state_(state),
      lengths_(std::make_shared<playback::SongLengthCalculator>(programFolder))
{
    // The four list commands differ only in their mode, so one loop connects them all.
    const std::pair<QAction*, ui::ListMode> lists[] = {
        {actions.Playlist, ui::ListMode::SourceFiles},
        {actions.PlayHistory, ui::ListMode::PlayHistory},
        {actions.Favorites, ui::ListMode::Favorites},
        {actions.ErrorList1, ui::ListMode::ErrorList},
    };
    for (const auto& [action, mode] : lists) {
        // mode = mode copies the structured binding into the lambda, because before C++20 a
        // structured binding cannot be captured by name.
        connect(action, &QAction::triggered, this, [this, mode = mode] { openList(mode); });
    }
    connect(actions.Statistics, &QAction::triggered, this, [this] { Statistics1Click(); });
}

ListWindows::~ListWindows()
{
    // data() is null for a window already deleted, and deleting null does nothing, so only the
    // windows still open are destroyed.
    for (const QPointer<QWidget>& window : windows_) {
        delete window.data();
    }
}

ui::TListForm* ListWindows::openList(ui::ListMode mode)
{
    // A window of its own, not a child: the main object stays the application's main window.
    auto* form = new ui::TListForm(*this);
    // Drops the pointers of windows deleted since the last open, so the list does not grow with
    // closed windows.
    windows_.removeAll(nullptr);
    windows_.append(form);
    // listForm_ turns null when this window is deleted, so listForm() gives nullptr rather than a
    // stale pointer.
    listForm_ = form;
    form->open(mode);
    return form;
}

ui::TFormStatistics* ListWindows::Statistics1Click()
{
    auto* form = new ui::TFormStatistics(*this, statistics_.database());
    windows_.removeAll(nullptr);
    windows_.append(form);
    form->show();
    return form;
}

QStringList ListWindows::MusicList() const
{
    return player_.selection().musicList().paths();
}

QStringList ListWindows::PlayHistoryList() const
{
    return player_.selection().PlayHistoryList();
}

QStringList ListWindows::FavoritesList() const
{
    return player_.favorites().FavoritesList();
}

QStringList ListWindows::ErrorList() const
{
    return player_.selection().ErrorList();
}

QString ListWindows::CurrentFile() const
{
    return player_.selection().CurrentFile();
}

qint64 ListWindows::musicListIndexOf(const QString& path) const
{
    return player_.selection().musicList().indexOf(path);
}

void ListWindows::SiradakiSarkiCal(qint64 SiraNo)
{
    player_.selection().SiradakiSarkiCal(SiraNo);
}

void ListWindows::removeFavorite(const QString& path)
{
    player_.favorites().removeAll(path);
}

void ListWindows::saveFavorites()
{
    player_.favorites().save();
}

void ListWindows::reloadFavorites()
{
    player_.favorites().reload();
}

QString ListWindows::favoritesFilePath() const
{
    return player_.favorites().filePath();
}

void ListWindows::setFavoriteButtonCaption(const QString& caption)
{
    state_.setFavoriteCaption(caption);
}

std::function<double(const QString&)> ListWindows::songLengthFunction() const
{
    // The lambda captures the shared pointer by value, so the function keeps the calculator alive
    // even after this object is gone.
    return [lengths = lengths_](const QString& file) { return lengths->CalculateSongLength(file); };
}

} // namespace velmora
