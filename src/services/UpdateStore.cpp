/*
 * Holds the update settings as an INI document under one section, "Settings". The constructor
 * loads the file as UTF-8, and a missing or unreadable file leaves the document empty. Reads and
 * writes touch only the document in memory. save() creates the folder and replaces the file
 * through QSaveFile.
 */
#include "services/UpdateStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

namespace velmora::services {
namespace {

const QString kSection = QStringLiteral("Settings");

} // namespace

UpdateStore::UpdateStore(QString filePath) : filePath_(std::move(filePath))
{
    QFile file(filePath_);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(file.readAll());
    // Text that is not valid UTF-8 is not parsed, so the next save() writes a fresh document over
    // the file.
    if (!decoder.hasError()) {
        document_ = IniDocument::parse(text);
    }
}

QString UpdateStore::defaultPath(const QString& companyName, const QString& productName)
{
    // The path is the generic config folder followed by company, product and update.ini.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
           companyName + u'/' + productName + QStringLiteral("/update.ini");
}

int UpdateStore::readInteger(const QString& name, int defaultValue) const
{
    const std::optional<QString> text = document_.value(kSection, name);
    if (!text) {
        return defaultValue;
    }
    bool ok = false;
    // Whitespace around the number is ignored; "12abc" or an empty value returns defaultValue.
    const int value = text->trimmed().toInt(&ok, 10);
    return ok ? value : defaultValue;
}

QString UpdateStore::readString(const QString& name, const QString& defaultValue) const
{
    return document_.value(kSection, name).value_or(defaultValue);
}

void UpdateStore::writeInteger(const QString& name, int value)
{
    document_.setValue(kSection, name, QString::number(value));
}

void UpdateStore::writeString(const QString& name, const QString& value)
{
    document_.setValue(kSection, name, value);
}

bool UpdateStore::save()
{
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(document_.toUtf8());
    // QSaveFile replaces the old file only on a successful commit, so a failed save leaves it
    // unchanged and returns false.
    return file.commit();
}

} // namespace velmora::services
