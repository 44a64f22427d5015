// settings.ini as the program reads it: the store's loading (UTF-8 check, line rules) and its
// number and date readers; then the document must be stable once written out and read back.
#include "FuzzFile.h"
#include "settings/IniDocument.h"
#include "settings/SettingsStore.h"

#include <QDate>
#include <QStringDecoder>

#include <cstdlib>

using velmora::IniDocument;
using velmora::SettingsStore;

namespace {

QByteArray normalised(const QByteArray& bytes, bool& valid)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    valid = !decoder.hasError();
    return IniDocument::parse(text).toUtf8();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = velmora::fuzz::writeInput(data, size, ".ini");
    {
        const SettingsStore store(QString::fromStdString(path));
        const QString section = QStringLiteral("Settings");
        for (const char* key : {"Shuffle", "Equalizer4", "LastPlayedTime", "SourceDirectory"}) {
            const QString name = QString::fromLatin1(key);
            (void)store.readString(name, QString(), section);
            (void)store.readInteger(name, -7, section);
            (void)store.readInt64(name, -7, section);
            (void)store.readDate(name, QDate(2000, 1, 1), section);
        }
    }

    bool valid = false;
    const QByteArray once =
        normalised(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), valid);
    if (valid) {
        bool again = false;
        if (normalised(once, again) != once || !again) {
            std::abort(); // what the program writes must read back the same
        }
    }
    return 0;
}
