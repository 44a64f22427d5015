#pragma once
// The play queue: which entry of the music list plays next, and starting it.
// User-interface thread only, like everything it calls through its host.

#include "library/MusicList.h"
#include "library/SkipOldRule.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <random>
#include <vector>

namespace velmora {
class SettingsStore;
}

namespace velmora::library {

class Favorites;
class TrackSelectionHost;

// What one call of SiradakiSarkiCal came to.
enum class SelectionOutcome
{
    EmptyList,  // nothing to play (the balloon of step 1 may have been shown)
    Started,    // the chosen entry was opened and started
    Failed,     // the start raised an error; the entry went to the error list
    AllSkipped, // the skip-old rule passed over every entry it tried; the player stays idle
};

class TrackSelection
{
public:
    // seed: for reproducible runs; by default the generator is seeded once from the clock.
    TrackSelection(TrackSelectionHost& host, SettingsStore& settings, const Favorites& favorites,
                   std::optional<quint64> seed = std::nullopt);

    // The music list. Replacing it starts the shuffle history afresh (MyPlayList emptied,
    // HistoryPos -1) but keeps CurrentIndex.
    const MusicList& musicList() const { return musicList_; }
    void replaceMusicList(MusicList list);
    // Empties MyPlayList and sets HistoryPos to -1.
    void resetHistory();

    // The folder being played; empty when the list came from picked files.
    const QString& sourceDirectory() const { return sourceDirectory_; }
    void setSourceDirectory(const QString& folder) { sourceDirectory_ = folder; }

    SkipOldRule& skipOldRule() { return skipOld_; }

    // Plays the entry at SiraNo when 0 <= SiraNo < size of the music list; otherwise picks the
    // next entry by the mode (shuffle without repeats, or list order) and plays it.
    SelectionOutcome SiradakiSarkiCal(qint64 SiraNo);
    // A random index whose entry is not in MyPlayList, each such index equally likely.
    qint64 DahaOnceCalinmamisSarki();
    // The first index of the music list holding MyPlayList's entry at that position, or -1.
    qint64 SarkiNumarasiBul(qint64 MyPlayListSiraNo) const;
    // The first index of the music list holding DosyaAdi, or -1.
    qint64 SarkiNumarasiBul2(const QString& DosyaAdi) const;
    // Records a choice in MyPlayList (once per distinct path).
    void MyPlayListEkle(const QString& dosyaadi);

    void Next1Click();
    void Previous1Click();
    void Shuffle1Click();
    void Loop1Click();
    // Start-up: Shuffle1 checked unless Shuffle is "OFF"; Loop1 checked only when Loop is "ON".
    void applyStoredModes();

    // The resume, run when TimerPlay fires: the last played file at its stored position.
    void TimerPlayTimer();
    // Applies the skip-old rule to the current file now (the rule was just switched on).
    void CalanSarkiEskiyseDegistir();

    // The file the next SiradakiSarkiCal(-1) will choose, decided now so that the player can
    // make it ready before the current track ends: a shuffle draw is made here and kept for
    // that call (if the entry is still unplayed then). Empty when the list is empty or the
    // skip-old rule would pass the entry over. Changes nothing a user can see.
    QString planNext();

    qint64 CurrentIndex() const { return CurrentIndex_; }
    const QString& CurrentFile() const { return CurrentFile_; }
    const QString& CurrentFileName() const { return CurrentFileName_; }
    const QStringList& MyPlayList() const { return MyPlayList_; }
    qint64 HistoryPos() const { return HistoryPos_; }
    const QStringList& PlayHistoryList() const { return PlayHistoryList_; }
    const QStringList& ErrorList() const { return ErrorList_; }

private:
    void choose(qint64 SiraNo);
    void record();
    void publish();
    bool inMyPlayList(const QString& path) const;
    void resetUnplayed();
    void markPlayed(qint64 index);

    TrackSelectionHost& host_;
    SettingsStore& settings_;
    const Favorites& favorites_;
    SkipOldRule skipOld_;
    std::mt19937_64 random_;

    MusicList musicList_;
    QString sourceDirectory_;
    qint64 CurrentIndex_ = 0;
    QString CurrentFile_;
    QString CurrentFileName_;
    QStringList MyPlayList_;
    qint64 HistoryPos_ = -1;
    QStringList PlayHistoryList_;
    QStringList ErrorList_;

    // Kept in step with MyPlayList so that neither the membership test nor the pick of an
    // entry not played before scans a list: the indexes not yet chosen, and where each sits.
    std::vector<qint64> unplayed_;
    std::vector<qint64> unplayedSlot_; // -1 once chosen
    // A shuffle draw made ahead by planNext(), used by the next pick; -1 when none.
    qint64 plannedDraw_ = -1;
};

} // namespace velmora::library
