#pragma once
// The player's state as the desktop's media-player remote reads it: the current file, where
// it plays, how long it is, whether it is paused. The playback code implements it; the
// readers never change anything through it.
//
// User-interface thread only; every call answers at once from memory.

#include <QString>

namespace velmora {

class PlayerStatus
{
public:
    virtual ~PlayerStatus() = default;

    // CurrentFile: the full path of the track chosen last, empty before the first.
    virtual QString currentFile() const = 0;
    // Position and length of the open track in milliseconds; 0 when unknown.
    virtual qint64 positionMs() const = 0;
    virtual qint64 lengthMs() const = 0;
    // Paused: set by Pause and Stop, cleared by Play and at each track start.
    virtual bool isPaused() const = 0;
    // Stopped: set by Stop, cleared by Play and at each track start. Paused at the first
    // sample is not stopped.
    virtual bool isStopped() const = 0;
    // Whether Next would start a track: the music list is not empty.
    virtual bool canGoNext() const = 0;
    // Whether Previous would start a track: in list order, the list is not empty; in shuffle,
    // the history holds an entry before the current one.
    virtual bool canGoPrevious() const = 0;
    // Whether the open track can be moved to another time: an open channel on one engine, a
    // medium the media player reports as seekable on the other.
    virtual bool isSeekable() const = 0;
};

} // namespace velmora
