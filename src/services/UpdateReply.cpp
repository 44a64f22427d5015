/*
 * Implements the plain helpers of the update check. parseUpdateReply reads a line-based reply, and
 * versionReadsAsNumber tests whether a version text is numeric. obscureAddress and revealAddress
 * XOR each UTF-8 byte with one key and wrap the result in base64. Applying the XOR twice restores
 * the text. The rest build the system texts for the request and a machine identifier keyed to this
 * program.
 */
#include "services/UpdateReply.h"

#include <QFile>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QSysInfo>

namespace velmora::services {
namespace {

constexpr char kObscureKey = 0x5A;

// Fixed for this program: the same machine gives another program another identifier.
const QByteArray kAppId = QByteArray::fromHex("6f1c2a9e4b7d43c8a05e9d2b71f3c4e8");

} // namespace

QString elementValue(const QString& line, const QString& name)
{
    const QString open = u'<' + name + u'>';
    const QString close = QStringLiteral("</") + name + u'>';
    // Matching is exact, with no whitespace allowed. "<version>2.4</version>" gives "2.4", while "
    // <version>2.4</version>" gives empty. The length check stops the opening and closing tags
    // from overlapping, as in "<a>" tested for name "a".
    if (line.size() < open.size() + close.size() || !line.startsWith(open) ||
        !line.endsWith(close)) {
        return {};
    }
    return line.mid(open.size(), line.size() - open.size() - close.size());
}

UpdateReply parseUpdateReply(const QString& text)
{
    UpdateReply reply;
    if (text.startsWith(QLatin1String("ERROR"))) {
        return reply;
    }
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    // Lines split on CR LF, CR or LF. A final line break leaves one empty entry, which is dropped
    // so it does not count as a line.
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    if (lines.size() < 4) {
        return reply;
    }
    // Index 3 is the fourth line; the third line is not read.
    const QString result = elementValue(lines[3], QStringLiteral("result"));
    if (result != u"0" && result != u"1") {
        return reply;
    }
    reply.valid = true;
    // The reply counts as valid from the result line alone, so the version or the address may
    // still come back empty.
    reply.version = elementValue(lines[0], QStringLiteral("version"));
    reply.url = elementValue(lines[1], QStringLiteral("url"));
    return reply;
}

// "2.4" becomes "24" and passes, and "1.2.3" becomes "123" and passes. "2.4b" and an empty text
// fail the pattern, and "99999999999" fails because toInt overflows.
bool versionReadsAsNumber(const QString& version)
{
    QString digits = version;
    digits.remove(u'.');
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    if (!integer.match(digits).hasMatch()) {
        return false;
    }
    bool ok = false;
    digits.toInt(&ok, 10);
    return ok;
}

QString obscureAddress(const QString& address)
{
    QByteArray bytes = address.toUtf8();
    for (char& c : bytes) {
        c = char(c ^ kObscureKey);
    }
    // Base64 output is ASCII only, so Latin-1 converts it without loss.
    return QString::fromLatin1(bytes.toBase64());
}

QString revealAddress(const QString& stored)
{
    // Any base64 error yields an empty address instead of partly decoded bytes.
    const auto decoded =
        QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return {};
    }
    QByteArray bytes = *decoded;
    for (char& c : bytes) {
        c = char(c ^ kObscureKey);
    }
    return QString::fromUtf8(bytes);
}

QString operatingSystemText()
{
    return QSysInfo::prettyProductName() + u' ' + QSysInfo::kernelVersion() + u' ' +
           QSysInfo::currentCpuArchitecture();
}

QString localeNameText()
{
    const QLocale locale = QLocale::system();
    // The C and AnyLanguage locales give "xx", as does an empty BCP 47 name.
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage) {
        return QStringLiteral("xx");
    }
    const QString name = locale.bcp47Name();
    return name.isEmpty() ? QStringLiteral("xx") : name;
}

QString appSpecificMachineId(const QString& machineIdPath)
{
    QFile file(machineIdPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // At most 64 bytes are read. Trimming removes a trailing newline, and exactly 32 hex digits
    // must remain.
    const QByteArray text = file.read(64).trimmed();
    static const QRegularExpression hex32(QStringLiteral("^[0-9a-fA-F]{32}$"));
    if (!hex32.match(QString::fromLatin1(text)).hasMatch()) {
        return {};
    }
    // The 16 raw id bytes are hashed with HMAC-SHA256 under kAppId, and the first 16 bytes of the
    // digest are kept.
    QByteArray id = QMessageAuthenticationCode::hash(kAppId, QByteArray::fromHex(text),
                                                     QCryptographicHash::Sha256)
                        .left(16);
    // A random-style (version 4, RFC 4122 variant) identifier.
    id[6] = char((id[6] & 0x0F) | 0x40);
    // Keeps the top two bits of byte 8 at binary 10.
    id[8] = char((id[8] & 0x3F) | 0x80);
    const QString h = QString::fromLatin1(id.toHex());
    // The 32 hex digits are grouped 8-4-4-4-12.
    return h.mid(0, 8) + u'-' + h.mid(8, 4) + u'-' + h.mid(12, 4) + u'-' + h.mid(16, 4) + u'-' +
           h.mid(20, 12);
}

} // namespace velmora::services
