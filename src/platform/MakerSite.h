#pragma once
// The maker's web host and the pages on it. Any thread; reads the environment only.

#include <QString>

namespace velmora {

// VELMORA_SERVICE_HOST when set (a host name, optionally with ":port"), else the compiled-in
// default, a reserved name that resolves nowhere: nothing leaves the machine until a
// distributor sets the real host.
QString makerServiceHost();

// "https://" + host + path: the maker's pages opened in the browser.
QString makerPage(const QString& path);
QString makerHomePage();
QString makerAcknowledgementsPage();
QString makerUninstallPage();

} // namespace velmora
