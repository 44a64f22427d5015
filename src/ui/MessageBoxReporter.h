#pragma once
// The program's message reporter: a message box with the error icon that does not wait for the
// user, so the player (a tray program) goes on meanwhile. Each message is also written to the
// standard error stream, one line, so that a run without a screen still shows what happened.
// UI thread only.

#include "playback/MessageReporter.h"

namespace velmora {

class MessageBoxReporter : public playback::MessageReporter
{
public:
    void showError(const QString& caption, const QString& text) override;
};

} // namespace velmora
