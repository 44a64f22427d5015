/*
 * Builds the program's identity from values fixed at build time. readVersionData fills the version
 * strings and readFileVersion the four numbers, and AppIdentity::from joins both. Fields with no
 * build value, such as LegalCopyright or Comments, stay empty.
 */
#include "app/VersionData.h"

#include "app/VersionConfig.h"

namespace velmora {

AppIdentity AppIdentity::from(const TEXEVersionData& data, const FileVersion& version)
{
    AppIdentity identity;
    identity.CompanyName = data.CompanyName;
    identity.ProductName = data.ProductName;
    identity.VersionText = QString::asprintf("%d.%d", int(version.major), int(version.minor));
    identity.AppCaption = identity.CompanyName + QStringLiteral(" - ") + identity.ProductName;
    return identity;
}

TEXEVersionData readVersionData()
{
    TEXEVersionData data;
    data.CompanyName = QStringLiteral(VELMORA_COMPANY_NAME);
    data.FileDescription = QStringLiteral(VELMORA_PRODUCT_NAME);
    data.FileVersion = QStringLiteral(VELMORA_VERSION_TEXT);
    data.InternalName = QStringLiteral("velmora");
    data.OriginalFileName = QStringLiteral("velmora");
    data.ProductName = QStringLiteral(VELMORA_PRODUCT_NAME);
    data.ProductVersion = QStringLiteral(VELMORA_VERSION_TEXT);
    return data;
}

FileVersion readFileVersion()
{
    // Fills the fields in declaration order, so the patch number lands in release and the tweak
    // number in build.
    return FileVersion{VELMORA_VERSION_MAJOR, VELMORA_VERSION_MINOR, VELMORA_VERSION_PATCH,
                       VELMORA_VERSION_TWEAK};
}

} // namespace velmora
