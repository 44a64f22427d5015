#pragma once
// Handing addresses and files to the desktop's own programs. User-interface thread; neither
// call waits for the program it starts.

#include <QString>

class QUrl;

namespace velmora {

// Opens a web address in the default browser. Only http and https addresses are opened;
// false for any other scheme or when the desktop refuses.
bool openWebAddress(const QUrl& address);

// Opens a file in the desktop's default text editor (xdg-open, started with an argument
// list, never through a shell). False when the helper could not be started.
bool openInTextEditor(const QString& filePath);

} // namespace velmora
