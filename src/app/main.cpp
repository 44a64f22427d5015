#include "app/TAppForm.h"
#include "audio/Decoder.h"
#include "platform/SingleInstanceLock.h"
#include "ui/Themes.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // The player places its own windows, which Wayland does not allow: it runs on X11
    // (XWayland) unless the user chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }

    // 1. The named mutex, never examined: a second instance runs as a player of its own.
    const velmora::SingleInstanceLock mutex(QStringLiteral("ORVANTE_Velmora_Music_Player"));

    // 2. The application; its main object is never shown and closing a window does not end it.
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    // 3. The look "TabletDark", before the first window; the stored theme follows at start-up.
    velmora::Themes::SetStyle(QStringLiteral("TabletDark"));
    // FFmpeg's decoding libraries load on a worker while start-up goes on: the stored track is
    // most likely one of its files, and it is the first thing played. Not earlier: the
    // application loads its platform plug-in and the look its style, and while one load runs
    // every other waits.
    velmora::audio::prepareDecoder(velmora::audio::DecoderFamily::General);

    // 4. The application title. Set as the application name, not the display name: Qt appends a
    //    display name to every window title, and the control window's caption is the playing
    //    time and file name alone.
    QApplication::setApplicationName(QStringLiteral("Velmora Music Player"));
    // The installed menu entry: desktops match the program's windows to its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(VELMORA_APP_ID));

    // 5. The main object; its creation runs the start-up.
    TAppForm appForm;

    // 6. The message loop, unless start-up already asked to end (Qt forgets such a request).
    if (appForm.endRequested()) {
        return 0;
    }
    return QApplication::exec();
}
