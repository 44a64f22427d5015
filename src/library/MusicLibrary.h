#pragma once
// Filling the music list: from a folder (scanned on a thread of its own), from picked files
// or from dropped items; and remembering the source.
//
// Threads: a MusicLibrary lives on the user-interface thread and is only called there. Its
// scans run on their own threads (TFileSearcher) and reach it only through queued signals.
// Each scan carries a generation number; the result of any scan but the one started last,
// and any scan overtaken by a pick of files, is dropped. The new list is built aside and
// swapped in whole on this thread.

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace velmora {
class SettingsStore;
}

namespace velmora::library {

class MusicList;
class TFileSearcher;
class TrackSelection;

// What the library needs from the windows and timers. Called on the user-interface thread.
class LibraryHost
{
public:
    virtual ~LibraryHost() = default;
    virtual bool playNotificationsOn() const = 0;      // ON1 checked
    virtual void showBalloon(const QString& text) = 0; // "Searching music files... (...)"
    // ButtonSel's hint: the source directory with the hint shown, or empty and hidden.
    virtual void setSourceButtonHint(const QString& hint, bool show) = 0;
    // Arms the one-shot TimerPlay, whose handler is TrackSelection::TimerPlayTimer.
    virtual void armTimerPlay() = 0;
};

class MusicLibrary : public QObject
{
    Q_OBJECT
public:
    // locale: the collation the list is sorted by; the user's locale by default.
    MusicLibrary(LibraryHost& host, SettingsStore& settings, TrackSelection& selection,
                 QLocale locale = QLocale(), QObject* parent = nullptr);
    // Stops the scans still running and waits for them.
    ~MusicLibrary() override;

    // Start-up: scan the stored SourceDirectory when it is set. The folder picker then starts
    // at that folder.
    void startStoredSource();

    // Make dir the source directory and scan it; the playing track goes on meanwhile.
    void AddMyFolder(const QString& dir);
    // Make the given paths the music list (no extension test) and pick the next track at once.
    void DosyalariAc(const QStringList& Dosyalar);

    // The folder picker's result (SelectSource1Click after the dialog): cancel passes nothing.
    void folderChosen(const QString& folder);
    // The file picker's result (SelectFiles1Click after the dialog).
    void filesChosen(const QStringList& files) { DosyalariAc(files); }
    // Items dropped on the control window (WMDropFiles after the drop): the last folder wins
    // and then files are ignored; otherwise the supported files are opened.
    void itemsDropped(const QStringList& paths);

    // The folder the picker offers first.
    const QString& lastChosenFolder() const { return lastChosenFolder_; }
    const QString& sourceDirectory() const;
    // True until every scan thread started so far has ended and its results were delivered.
    bool scansRunning() const { return !searchers_.isEmpty(); }
    // Waits up to `limitMs` for the scan started last and, when it has ended, hands its
    // results over now (as the event loop would, in the same order). True when the list is in.
    bool finishSearchWithin(int limitMs);

signals:
    // The list of the scan started last has been swapped in.
    void musicListReplaced();

private:
    void startSearch(const QString& folder);
    void onSearchStarted(quint64 generation, const QString& folder);
    void onSearchFinished(quint64 generation, const velmora::library::MusicList& list);
    void cancelSearches();

    LibraryHost& host_;
    SettingsStore& settings_;
    TrackSelection& selection_;
    const QLocale locale_;
    QString lastChosenFolder_;
    quint64 generation_ = 0;       // the source chosen last
    quint64 activeGeneration_ = 0; // the scan whose result is awaited, 0 when none
    QList<QPointer<TFileSearcher>> searchers_;
};

} // namespace velmora::library
