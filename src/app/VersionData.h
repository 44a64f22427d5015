#pragma once
// The program's identity: its version data, compiled in from the build's version and names.

#include <QString>
#include <QtGlobal>

namespace velmora {

// The version block's twelve strings, in their customary order; a string the block lacks is empty.
struct TEXEVersionData
{
    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString InternalName;
    QString LegalCopyright;
    QString LegalTrademarks;
    QString OriginalFileName;
    QString ProductName;
    QString ProductVersion;
    QString Comments;
    QString PrivateBuild;
    QString SpecialBuild;
};

struct FileVersion
{
    quint16 major = 0;
    quint16 minor = 0;
    quint16 release = 0;
    quint16 build = 0;
};

// The identity texts the rest of the program reads.
struct AppIdentity
{
    QString CompanyName;
    QString ProductName;
    QString VersionText; // major "." minor of the file version
    QString AppCaption;  // CompanyName " - " ProductName

    static AppIdentity from(const TEXEVersionData& data, const FileVersion& version);
};

// This program's own version data and file version. Any thread.
TEXEVersionData readVersionData();
FileVersion readFileVersion();

} // namespace velmora
