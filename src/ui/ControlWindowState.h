#pragma once
// What the control window shows, decided outside it and readable without it: which of its
// buttons "&Play" (Button1) and "Pa&use" (Button2) is visible, which is the play state that
// the play/pause toggles read; the favourite button's caption; the window caption; the
// source button's hint. The playback and library code set it; the control window, the tray
// icon and the media-player remote read it.
//
// User-interface thread only.

#include <QObject>
#include <QString>

namespace velmora {

class ControlWindowState : public QObject
{
    Q_OBJECT
public:
    enum class Button
    {
        None,
        Play,
        Pause
    };

    explicit ControlWindowState(QObject* parent = nullptr);

    bool playVisible() const { return playVisible_; }
    bool pauseVisible() const { return pauseVisible_; }
    void setButtonsVisible(bool play, bool pause);
    // Playback started or resumed: "&Play" hides, "Pa&use" takes its place. While the
    // visualizer covers the buttons they keep following the play state, so the toggles and
    // the way back to the controls still find the right one.
    void showPlaying();
    // Paused or stopped: "Pa&use" hides, "&Play" takes its place.
    void showStopped();

    // Space: the visible one of the two, or none when both are hidden.
    Button playPauseTarget() const;
    // Keypad *, the tray icon's Shift+click and the media play/pause key: "&Play" when it is
    // visible, else "Pa&use", even when that one is hidden too.
    Button toggleTarget() const;

    QString favoriteCaption() const { return favoriteCaption_; }
    void setFavoriteCaption(const QString& caption);

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);

    // The source button's hint: the source directory, or empty (no hint) when none is in use.
    QString sourceHint() const { return sourceHint_; }
    void setSourceHint(const QString& hint);

signals:
    void changed();

private:
    bool playVisible_ = true;
    bool pauseVisible_ = false;
    QString favoriteCaption_;
    QString caption_;
    QString sourceHint_;
};

} // namespace velmora
