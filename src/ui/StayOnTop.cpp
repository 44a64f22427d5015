/*
 * Keeps the control window above covering windows. The StayOnTop action starts or stops the shared
 * timer. Each tick shows a hidden control window again and lifts it into the top-most band once
 * the program's rectangle is wholly covered. Ordinary suspends this for its lifetime and restores
 * it on destruction.
 */
#include "ui/StayOnTop.h"

#include "ui/PlayerActions.h"
#include "ui/TControlForm.h"
#include "ui/X11Desktop.h"

#include <QAction>
#include <QApplication>
#include <QRegion>
#include <QTimer>

namespace velmora {

StayOnTop::StayOnTop(PlayerActions& actions, TControlForm& controlForm, QTimer& TimerStayOnTop,
                     QObject* parent)
    : QObject(parent), actions_(actions), controlForm_(controlForm), timer_(TimerStayOnTop)
{
    timer_.setInterval(500);
    connect(actions_.StayOnTop, &QAction::triggered, this, &StayOnTop::StayOnTopExecute);
    connect(&timer_, &QTimer::timeout, this, &StayOnTop::TimerStayOnTopTimer);
}

void StayOnTop::StayOnTopExecute()
{
    QApplication::beep();
    if (actions_.StayonTop1->isChecked()) {
        timer_.start();
    } else {
        timer_.stop();
        controlForm_.setTopMost(false);
    }
}

void StayOnTop::TimerStayOnTopTimer()
{
    if (controlForm_.isHidden()) {
        controlForm_.show();
    }
    if (programCovered()) {
        controlForm_.setTopMost(true);
    }
}

bool StayOnTop::isCovered(const QRect& bounds, const QList<QRect>& windowsAbove)
{
    QRegion left(bounds);
    for (const QRect& window : windowsAbove) {
        // Once nothing is left, later windows cannot change the answer, so the loop stops early.
        if (left.isEmpty()) {
            break;
        }
        left -= QRegion(window);
    }
    return left.isEmpty();
}

bool StayOnTop::programCovered() const
{
    const auto windows = x11::visibleWindowsDownTo(controlForm_.winId());
    // With no readable stacking order nothing counts as covered, so ticks only show the window
    // again.
    if (!windows) {
        return false;
    }
    // The hidden main window's frame is taken to be the control window's.
    const QRect frame = controlForm_.frameGeometry();
    const QRect client = controlForm_.geometry();
    // Designed client size plus the control window's frame: a frame adding 8 by 30 gives 400 x
    // 324.
    const QSize outer = kMainWindowClientSize + (frame.size() - client.size());
    return isCovered(QRect(QPoint(0, 0), outer), *windows);
}

StayOnTop::Ordinary::Ordinary(StayOnTop& keeper)
    : keeper_(keeper), wasTopMost_(keeper.controlForm_.isTopMost()),
      timerWasActive_(keeper.timer_.isActive())
{
    keeper_.timer_.stop();
    keeper_.controlForm_.setTopMost(false);
}

StayOnTop::Ordinary::~Ordinary()
{
    // Unless the entry was switched off meanwhile.
    if (!keeper_.actions_.StayonTop1->isChecked()) {
        return;
    }
    // Restores the band saved at construction, which may be the normal one.
    keeper_.controlForm_.setTopMost(wasTopMost_);
    if (timerWasActive_) {
        keeper_.timer_.start();
    }
}

} // namespace velmora
