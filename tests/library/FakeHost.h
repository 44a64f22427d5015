/*
 * Implements both host interfaces the library code calls back into, with no windows behind them.
 * Checkbox states and the control caption are plain fields that tests set or read. Every other
 * call is recorded into log as a "what:argument" string, so tests can assert with contains.
 * GoreveBasla also snapshots currentFile into started before it runs onStart, which shows which
 * track was current each time playback began. armTimerPlay only counts, so tests compare
 * timerPlayArmed with the number of arms they expect.
 */
#pragma once
// A host that records what the library asks of the windows, the tray and the engine.

#include "library/MusicLibrary.h"
#include "library/TrackSelectionHost.h"

#include <QStringList>

#include <functional>

namespace velmora::library::test {

class FakeHost : public TrackSelectionHost, public LibraryHost
{
public:
    bool shuffle = false;
    bool loop = false;
    bool notifications = false;
    // dj starts true, unlike the other switches, so paths that depend on it run unless a test
    // turns it off.
    bool dj = true;
    QString caption;
    int timerPlayArmed = 0;
    QStringList log;               // every call, as "what:argument"
    QStringList started;           // CurrentFile at each GoreveBasla
    std::function<void()> onStart; // runs inside GoreveBasla (may throw)
    std::function<QString()> currentFile;

    bool shuffleChecked() const override { return shuffle; }
    void setShuffleChecked(bool on) override { shuffle = on; }
    bool loopChecked() const override { return loop; }
    void setLoopChecked(bool on) override { loop = on; }
    bool playNotificationsOn() const override { return notifications; }
    bool djEnabled() const override { return dj; }
    void showBalloon(const QString& text) override { log << "balloon:" + text; }
    void clearBalloon() override { log << "clearBalloon"; }
    void setTrayHint(const QString& hint) override { log << "hint:" + hint; }
    QString productName() const override { return "Velmora Music Player"; }
    void setFavouriteCaption(const QString& c) override { log << "favourite:" + c; }
    QString controlCaption() const override { return caption; }
    void setControlCaption(const QString& c) override { caption = c; }
    void IstatistikEkleSarkiBasladi(const QString& name) override { log << "count:" + name; }
    void DjAnonsYap(const QString& text) override { log << "dj:" + text; }
    void GoreveBasla(bool play) override
    {
        // Booleans format as 1 or 0 here and in sourceHint, which is why the scan tests look for
        // "sourceHint:...:1".
        log << QString("start:%1").arg(play);
        // started is filled only when a test has set currentFile; the Library fixture wires it to
        // the selection's CurrentFile.
        if (currentFile)
            started << currentFile();
        if (onStart)
            onStart();
    }
    void showPauseButton() override { log << "pauseButton"; }
    void clearPaused() override { log << "clearPaused"; }
    void disarmTimerPlay() override { log << "disarm"; }
    void placeNextStart(const QString& path, qint64 t) override
    {
        log << QString("place:%1:%2").arg(path).arg(t);
    }
    void setSourceButtonHint(const QString& hint, bool show) override
    {
        log << QString("sourceHint:%1:%2").arg(hint).arg(show);
    }
    void armTimerPlay() override { ++timerPlayArmed; }
};

} // namespace velmora::library::test
