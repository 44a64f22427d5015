#pragma once
// The program's message reporter: a message box with the error icon that does not wait for the
// user, so the player (a tray program) goes on meanwhile. Each message is also written to the
// standard error stream, one line, so that a run without a screen still shows what happened.
// UI thread only.

#include "playback/MessageReporter.h"

#include <QList>
#include <utility>

namespace velmora {

class MessageBoxReporter : public playback::MessageReporter
{
public:
    void showError(const QString& caption, const QString& text) override;

    // While held, messages wait, in order, until release(): a track started before the control
    // window is up reports above the window, as one started after it does.
    void hold() { held_ = true; }
    void release();

private:
    void show(const QString& caption, const QString& text);

    bool held_ = false;
    QList<std::pair<QString, QString>> waiting_;
};

} // namespace velmora
