#pragma once
// What the maker's windows show and send of the program's identity; the main object fills it
// from the version data.

#include <QIcon>
#include <QString>

namespace velmora::services {

struct ServiceIdentity
{
    QString ProductName;
    QString VersionText; // "%d.%d" of the file version
    QString AppCaption;  // CompanyName " - " ProductName
    QIcon programIcon;
};

} // namespace velmora::services
