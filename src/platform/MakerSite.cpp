/*
 * Builds the addresses of the maker's web pages from one host name, taken from the environment
 * when set and a fixed default otherwise; every page function goes through makerPage.
 */
#include "platform/MakerSite.h"

#include <QtGlobal>

namespace velmora {

QString makerServiceHost()
{
    // Trimmed first, so a value of only spaces counts as unset.
    const QString host = qEnvironmentVariable("VELMORA_SERVICE_HOST").trimmed();
    return host.isEmpty() ? QStringLiteral("orvante.example") : host;
}

QString makerPage(const QString& path)
{
    return QStringLiteral("https://") + makerServiceHost() + path;
}

QString makerHomePage()
{
    return makerPage(QStringLiteral("/"));
}

QString makerAcknowledgementsPage()
{
    return makerPage(QStringLiteral("/acknowledgements/"));
}

QString makerUninstallPage()
{
    return makerPage(QStringLiteral("/uninstall/"));
}

} // namespace velmora
