/*
 * Hands web addresses to the browser after a scheme check, and files to xdg-open.
 */
#include "platform/DesktopOpen.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace velmora {

bool openWebAddress(const QUrl& address)
{
    // Lowered first, so an upper-case scheme like HTTPS still passes.
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != u"http" && scheme != u"https")) {
        return false;
    }
    return QDesktopServices::openUrl(address);
}

bool openInTextEditor(const QString& filePath)
{
    return QProcess::startDetached(QStringLiteral("xdg-open"), {filePath});
}

} // namespace velmora
