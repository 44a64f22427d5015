#include "library/TrackSelection.h"

#include "library/Favorites.h"
#include "library/FileFormats.h"
#include "library/TrackSelectionHost.h"
#include "settings/SettingsStore.h"

#include <QThreadPool>

#include <chrono>
#include <numeric>

namespace velmora::library {
namespace {

const QString kLastPlayedFilename = QStringLiteral("LastPlayedFilename");
const QString kLastPlayedTime = QStringLiteral("LastPlayedTime");

quint64 clockSeed()
{
    return quint64(std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

} // namespace

TrackSelection::TrackSelection(TrackSelectionHost& host, SettingsStore& settings,
                               const Favorites& favorites, std::optional<quint64> seed)
    : host_(host), settings_(settings), favorites_(favorites), skipOld_(settings),
      random_(seed.value_or(clockSeed()))
{}

void TrackSelection::replaceMusicList(MusicList list)
{
    MusicList old = std::exchange(musicList_, std::move(list));
    // Freeing a list of 100,000 paths takes a noticeable moment: not on this thread.
    if (old.size() > 10000)
        QThreadPool::globalInstance()->start([old = std::move(old)]() mutable { old = {}; });
    resetHistory();
}

void TrackSelection::resetHistory()
{
    MyPlayList_.clear();
    HistoryPos_ = -1;
    resetUnplayed();
}

void TrackSelection::resetUnplayed()
{
    const auto n = std::size_t(musicList_.size());
    unplayed_.resize(n);
    std::iota(unplayed_.begin(), unplayed_.end(), 0);
    unplayedSlot_ = unplayed_;
}

void TrackSelection::markPlayed(qint64 index)
{
    // Every index holding the same path leaves the pool together: the test is by path.
    for (; index >= 0; index = musicList_.nextEqual(index)) {
        const qint64 slot = unplayedSlot_[index];
        if (slot < 0)
            continue;
        const qint64 last = unplayed_.back();
        unplayed_[slot] = last;
        unplayedSlot_[last] = slot;
        unplayed_.pop_back();
        unplayedSlot_[index] = -1;
    }
}

bool TrackSelection::inMyPlayList(const QString& path) const
{
    const qint64 index = musicList_.indexOf(path);
    if (index >= 0)
        return unplayedSlot_[index] < 0;
    return MyPlayList_.contains(path); // not in the music list: only the list itself knows
}

SelectionOutcome TrackSelection::SiradakiSarkiCal(qint64 SiraNo)
{
    const qint64 size = musicList_.size();
    if (size == 0) {
        if (settings_.readString(QStringLiteral("PlayNotifications"), QStringLiteral("OFF")) ==
            QLatin1String("ON")) {
            host_.showBalloon(sourceDirectory_.isEmpty()
                                  ? QStringLiteral("No files to play.\rPlease change source!")
                                  : "No files to play at " + sourceDirectory_ +
                                        "\rPlease change source!");
        }
        return SelectionOutcome::EmptyList;
    }

    // The skip-old rule passes over an old entry by picking again, in this loop rather than by
    // recursion. Each entry is tried at most once per call: when the pick comes back to one
    // already found too old, every entry reachable by the mode is old and the player stays idle.
    const bool skipOld = skipOld_.SkipOldEnabled();
    const QDateTime limit = skipOld ? skipOld_.limit() : QDateTime();
    std::vector<bool> tooOld;
    for (;;) {
        if (SiraNo >= size)
            SiraNo = -1;
        const qint64 indexBefore = CurrentIndex_;
        const qint64 historyPosBefore = HistoryPos_;
        choose(SiraNo);
        if (!tooOld.empty() && tooOld[CurrentIndex_]) {
            CurrentIndex_ = indexBefore;
            HistoryPos_ = historyPosBefore;
            publish();
            return SelectionOutcome::AllSkipped;
        }
        record();
        if (skipOld && SkipOldRule::isOlder(CurrentFile_, limit)) {
            if (tooOld.empty())
                tooOld.assign(std::size_t(size), false);
            tooOld[CurrentIndex_] = true;
            SiraNo = -1;
            continue;
        }
        // The tray, the captions and the save are done once per call, for the entry that
        // ends it: entries passed over in between would never be painted anyway.
        publish();
        try {
            host_.IstatistikEkleSarkiBasladi(CurrentFileName_);
            if (host_.djEnabled())
                host_.DjAnonsYap(baseNamePart(CurrentFileName_));
            host_.GoreveBasla(true);
            host_.showPauseButton();
            host_.clearPaused();
        } catch (...) {
            ErrorList_.append(CurrentFile_);
            return SelectionOutcome::Failed;
        }
        return SelectionOutcome::Started;
    }
}

QString TrackSelection::planNext()
{
    const qint64 size = musicList_.size();
    if (size == 0) {
        return {};
    }
    qint64 index;
    if (host_.shuffleChecked()) {
        if (HistoryPos_ == MyPlayList_.size() - 1) {
            if (unplayed_.empty()) {
                index = SarkiNumarasiBul(0);
            } else {
                if (plannedDraw_ < 0 || size_t(plannedDraw_) >= unplayedSlot_.size() ||
                    unplayedSlot_[size_t(plannedDraw_)] < 0) {
                    plannedDraw_ = DahaOnceCalinmamisSarki();
                }
                index = plannedDraw_;
            }
        } else {
            index = SarkiNumarasiBul(HistoryPos_ + 1);
        }
    } else {
        index = ((CurrentIndex_ + 1) % size + size) % size;
    }
    if (index < 0 || index >= size) {
        index = 0;
    }
    const QString file = musicList_.at(index);
    if (skipOld_.SkipOldEnabled() && SkipOldRule::isOlder(file, skipOld_.limit())) {
        return {};
    }
    return file;
}

void TrackSelection::choose(qint64 SiraNo)
{
    if (SiraNo >= 0) {
        plannedDraw_ = -1;
    }
    const qint64 size = musicList_.size();
    if (SiraNo >= 0) {
        CurrentIndex_ = SiraNo;
    } else if (host_.shuffleChecked()) {
        if (HistoryPos_ == MyPlayList_.size() - 1) {
            if (unplayed_.empty()) {
                // Every entry has been chosen once: the first round's order again.
                HistoryPos_ = 0;
                CurrentIndex_ = SarkiNumarasiBul(0);
            } else if (plannedDraw_ >= 0 && plannedDraw_ < size &&
                       size_t(plannedDraw_) < unplayedSlot_.size() &&
                       unplayedSlot_[size_t(plannedDraw_)] >= 0) {
                CurrentIndex_ = plannedDraw_; // drawn ahead, for a gapless start
            } else {
                CurrentIndex_ = DahaOnceCalinmamisSarki();
            }
        } else {
            ++HistoryPos_;
            CurrentIndex_ = SarkiNumarasiBul(HistoryPos_);
        }
    } else {
        CurrentIndex_ = ((CurrentIndex_ + 1) % size + size) % size;
    }
    plannedDraw_ = -1; // a plan serves one pick
    // MyPlayList only holds entries of the music list, so a history look-up cannot miss; should
    // it ever, the first entry is safer than reading outside the list.
    if (CurrentIndex_ < 0 || CurrentIndex_ >= size)
        CurrentIndex_ = 0;
}

// Steps 4 to 7: the choice is recorded, also for an entry the skip-old rule then passes over.
void TrackSelection::record()
{
    CurrentFile_ = musicList_.at(CurrentIndex_);
    MyPlayListEkle(CurrentFile_);
    settings_.writeString(kLastPlayedFilename, CurrentFile_);
    settings_.writeInteger(kLastPlayedTime, 0);
    PlayHistoryList_.append(CurrentFile_);
    CurrentFileName_ = fileNamePart(CurrentFile_);
}

// Steps 6 (the save), 8, 9 and 10.
void TrackSelection::publish()
{
    settings_.saveQuietly();
    if (!host_.playNotificationsOn())
        host_.clearBalloon();
    else
        host_.showBalloon("Playing file:\r" + CurrentFileName_);
    host_.setTrayHint(QString(CurrentFile_).replace(u'&', QChar(0xFF06)) + " - " +
                      host_.productName());
    host_.setFavouriteCaption(favorites_.contains(CurrentFile_) ? Favorites::kRemoveCaption
                                                                : Favorites::kAddCaption);
    if (host_.controlCaption() != CurrentFileName_)
        host_.setControlCaption("[00:00] " + CurrentFileName_);
}

qint64 TrackSelection::DahaOnceCalinmamisSarki()
{
    if (musicList_.size() < 2 || unplayed_.empty())
        return 0;
    std::uniform_int_distribution<std::size_t> pick(0, unplayed_.size() - 1);
    return unplayed_[pick(random_)];
}

qint64 TrackSelection::SarkiNumarasiBul(qint64 MyPlayListSiraNo) const
{
    if (MyPlayListSiraNo < 0 || MyPlayListSiraNo >= MyPlayList_.size())
        return -1;
    return musicList_.indexOf(MyPlayList_.at(MyPlayListSiraNo));
}

qint64 TrackSelection::SarkiNumarasiBul2(const QString& DosyaAdi) const
{
    return musicList_.indexOf(DosyaAdi);
}

void TrackSelection::MyPlayListEkle(const QString& dosyaadi)
{
    if (inMyPlayList(dosyaadi))
        return;
    MyPlayList_.append(dosyaadi);
    ++HistoryPos_;
    markPlayed(musicList_.indexOf(dosyaadi));
}

void TrackSelection::Next1Click()
{
    SiradakiSarkiCal(-1);
}

void TrackSelection::Previous1Click()
{
    if (host_.shuffleChecked()) {
        if (MyPlayList_.size() > 1 && HistoryPos_ > 0) {
            const QString previous = MyPlayList_.at(HistoryPos_ - 1);
            --HistoryPos_;
            SiradakiSarkiCal(musicList_.indexOf(previous));
        }
        return;
    }
    CurrentIndex_ = std::max<qint64>(CurrentIndex_ - 1, 0);
    SiradakiSarkiCal(CurrentIndex_);
}

void TrackSelection::Shuffle1Click()
{
    const bool on = !host_.shuffleChecked();
    host_.setShuffleChecked(on);
    settings_.writeString(QStringLiteral("Shuffle"),
                          on ? QStringLiteral("ON") : QStringLiteral("OFF"));
    settings_.save();
}

void TrackSelection::Loop1Click()
{
    const bool on = !host_.loopChecked();
    host_.setLoopChecked(on);
    settings_.writeString(QStringLiteral("Loop"),
                          on ? QStringLiteral("ON") : QStringLiteral("OFF"));
    settings_.save();
}

void TrackSelection::applyStoredModes()
{
    host_.setShuffleChecked(settings_.readString(QStringLiteral("Shuffle"), QString()) !=
                            QLatin1String("OFF"));
    host_.setLoopChecked(settings_.readString(QStringLiteral("Loop"), QString()) ==
                         QLatin1String("ON"));
}

void TrackSelection::TimerPlayTimer()
{
    host_.disarmTimerPlay();
    const QString last = settings_.readString(kLastPlayedFilename, QString());
    if (last.isEmpty()) {
        SiradakiSarkiCal(-1);
        return;
    }
    const qint64 index = SarkiNumarasiBul2(last);
    // Read whole: a byte position past 2 GiB must resume where it was, and a value an older
    // version stored in 32 bits reads the same.
    const qint64 whatTime = settings_.readInt64(kLastPlayedTime, 0);
    // The place goes with the start, so the sound begins there; moved after the start, the
    // first moments of the track would be heard first. A track starts from its beginning
    // anyway, and a start that does not come (or opens another file) leaves no place behind.
    if (whatTime != 0)
        host_.placeNextStart(last, whatTime);
    SiradakiSarkiCal(index);
    host_.placeNextStart(QString(), 0);
}

void TrackSelection::CalanSarkiEskiyseDegistir()
{
    // Nothing chosen yet: nothing to test, and no track is started.
    if (CurrentFile_.isEmpty())
        return;
    if (skipOld_.isOld(CurrentFile_))
        SiradakiSarkiCal(-1);
}

} // namespace velmora::library
