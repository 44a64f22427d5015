#pragma once
// "Stay on Top": while the entry is checked, the main object's timer TimerStayOnTop (500 ms)
// brings a hidden control window back and lifts it into the top-most band once the program
// counts as covered on the desktop.
//
// The covered test: the program's place on the desktop is a rectangle at the screen's
// top-left corner (the hidden main window's: a 392 x 294 client area with a frame), lying
// right under the control window in the stacking order. It is covered when the visible
// windows from the top of the stacking order down to the control window leave nothing of
// that rectangle. Where the stacking order cannot be read (not X11, or a desktop that does
// not publish it), nothing counts as covered.
//
// User-interface thread only.

#include <QList>
#include <QObject>
#include <QRect>

class QTimer;

namespace velmora {

class PlayerActions;
class TControlForm;

class StayOnTop : public QObject
{
    Q_OBJECT
public:
    static constexpr QSize kMainWindowClientSize{392, 294};

    // Connects the StayOnTop action and the timer's ticks; all three must outlive this object.
    StayOnTop(PlayerActions& actions, TControlForm& controlForm, QTimer& TimerStayOnTop,
              QObject* parent = nullptr);

    // Ctrl+O or the entry (its check mark already changed): beep; on, start the timer; off,
    // stop it and put the control window back into the normal band.
    void StayOnTopExecute();
    // One tick.
    void TimerStayOnTopTimer();

    // Whether windowsAbove (top first) leave nothing of bounds.
    static bool isCovered(const QRect& bounds, const QList<QRect>& windowsAbove);
    // The covered test on this desktop, now.
    bool programCovered() const;

    // While a question of the program is open (a modal dialog without an owner), a control
    // window that stays on top would hide it: for the life of this object the control window
    // is an ordinary one and the timer rests; afterwards both are as they were.
    class Ordinary
    {
    public:
        explicit Ordinary(StayOnTop& keeper);
        ~Ordinary();
        Ordinary(const Ordinary&) = delete;
        Ordinary& operator=(const Ordinary&) = delete;

    private:
        StayOnTop& keeper_;
        bool wasTopMost_;
        bool timerWasActive_;
    };

private:
    PlayerActions& actions_;
    TControlForm& controlForm_;
    QTimer& timer_;
};

} // namespace velmora
