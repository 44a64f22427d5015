#pragma once
// What the track selection needs from the rest of the player: the tray, the control window,
// the statistics, the DJ voice and the playback engine. The main object implements it.
// Every call comes on the user-interface thread, from inside TrackSelection.

#include <QString>

namespace velmora::library {

class TrackSelectionHost
{
public:
    virtual ~TrackSelectionHost() = default;

    // Menu states read by the selection.
    virtual bool shuffleChecked() const = 0;      // Shuffle1
    virtual void setShuffleChecked(bool on) = 0;  // Shuffle1Click
    virtual bool loopChecked() const = 0;         // Loop1
    virtual void setLoopChecked(bool on) = 0;     // Loop1Click
    virtual bool playNotificationsOn() const = 0; // ON1 checked (OFF1 otherwise)
    virtual bool djEnabled() const = 0;           // DjNone1 not checked

    // Tray. showBalloon: the empty-list balloon (step 1) and "Playing file:" (step 8);
    // clearBalloon: step 8 with OFF1 checked; setTrayHint: step 8.
    virtual void showBalloon(const QString& text) = 0;
    virtual void clearBalloon() = 0;
    virtual void setTrayHint(const QString& hint) = 0;
    virtual QString productName() const = 0; // ends the tray hint

    // Step 9: the caption of both ButtonFav and AddtoFavorites1.
    virtual void setFavouriteCaption(const QString& caption) = 0;

    // Step 10: the control window's caption.
    virtual QString controlCaption() const = 0;
    virtual void setControlCaption(const QString& caption) = 0;

    // The start block (step 11). Any of these may throw; the selection then puts the file on
    // the error list and stops.
    virtual void IstatistikEkleSarkiBasladi(const QString& sarkiAdi) = 0; // 11.2: count a start
    virtual void DjAnonsYap(const QString& anons) = 0;                    // 11.3: announce
    virtual void GoreveBasla(bool calmayaBasla) = 0; // 11.4: open CurrentFile and start it
    virtual void showPauseButton() = 0; // 11.5: hide Button1; show Button2 unless Visualizer1
    virtual void clearPaused() = 0;     // 11.6: the player counts as playing

    // The resume (TimerPlayTimer): step 1, and step 5 handed to the start it makes: when the
    // start opens `path`, it begins at `whatTime`; any other start drops it.
    virtual void disarmTimerPlay() = 0;
    virtual void placeNextStart(const QString& path, qint64 whatTime) = 0;
};

} // namespace velmora::library
