#pragma once
// Where the playback engine's failures go: a message box in the program, a list in tests.

#include <QString>

namespace velmora::playback {

// UI thread only. Must not block: the player goes on (and its timers keep ticking) while the
// user has not yet dismissed a message.
class MessageReporter
{
public:
    virtual ~MessageReporter() = default;
    // An error with the error icon under `caption`.
    virtual void showError(const QString& caption, const QString& text) = 0;
};

} // namespace velmora::playback
