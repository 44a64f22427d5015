/*
 * Keeps settings.ini in memory as an IniDocument. The constructor reads the file once through
 * readFileText and parse. Reads and writes then touch only document_, and write() serialises the
 * whole document through QSaveFile. Numbers are parsed strictly by parseInteger, and dates go
 * through the locale's short format with a century correction. While holding_ is set, saveQuietly
 * only sets behind_; releaseQuietSaves, the destructor and move assignment then perform that
 * pending write. save() writes at once whatever the hold and passes a failure's text to the
 * reporter.
 */
#include "settings/SettingsStore.h"

#include "settings/SettingDefaults.h"

#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

namespace velmora {
namespace {

int digitValue(QChar c, unsigned base)
{
    const char16_t u = c.unicode();
    int d = -1;
    if (u >= u'0' && u <= u'9') {
        d = u - u'0';
    } else if (u >= u'a' && u <= u'f') {
        d = u - u'a' + 10;
    } else if (u >= u'A' && u <= u'F') {
        d = u - u'A' + 10;
    }
    return d >= 0 && unsigned(d) < base ? d : -1;
}

// Strict: an optional sign, then decimal digits or "0x" and hex digits, nothing else.
template <typename T> std::optional<T> parseInteger(QStringView s)
{
    using U = std::make_unsigned_t<T>;
    bool negative = false;
    if (!s.isEmpty() && (s.front() == u'-' || s.front() == u'+')) {
        negative = s.front() == u'-';
        s = s.mid(1);
    }
    // The "0x" prefix is looked for after the sign, so "-0x10" reads as -16; "0x" or a lone sign
    // leaves nothing and fails at the empty check.
    const bool hex = s.size() >= 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X');
    if (hex) {
        s = s.mid(2);
    }
    if (s.isEmpty()) {
        return std::nullopt;
    }
    const unsigned base = hex ? 16 : 10;
    const U tMax = U(std::numeric_limits<T>::max());
    // In decimal a negative number may reach one more than the positive limit: for int, 2147483647
    // when positive and 2147483648 when negative, so "-2147483648" is accepted. Hex allows the
    // full unsigned range and reinterprets the bits, so "0xFFFFFFFF" read as int gives -1.
    const U limit = hex ? std::numeric_limits<U>::max() : (negative ? tMax + 1 : tMax);
    U v = 0;
    for (QChar c : s) {
        const int d = digitValue(c, base);
        // Checks before multiplying, so v never wraps: for int, "2147483648" stops at v=214748364
        // with d=8, because (2147483647-8)/10 = 214748363 is smaller.
        if (d < 0 || v > (limit - U(d)) / base) {
            return std::nullopt;
        }
        v = v * base + U(d);
    }
    return negative ? T(U(0) - v) : T(v);
}

// Qt reads a two-digit year as 19xx. The writer meant the century that lies nearest today.
QDate fromShortDate(const QString& text)
{
    const QLocale locale;
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QDate date = locale.toDate(text, format);
    // Only a format with a two-digit year is corrected; four-digit formats and failed parses are
    // returned unchanged.
    if (!date.isValid() || format.contains(QLatin1String("yyyy")) ||
        !format.contains(QLatin1String("yy"))) {
        return date;
    }
    const int thisYear = QDate::currentDate().year();
    int year = date.year();
    // Moves the year up by whole centuries until it is no more than 50 years before the current
    // one.
    while (year < thisYear - 50) {
        year += 100;
    }
    return QDate(year, date.month(), date.day());
}

std::optional<QString> readFileText(const QString& path, bool& unreadable)
{
    unreadable = false;
    // Without O_NONBLOCK a FIFO in the file's place would hold the start-up forever. Anything
    // but a regular file is left alone and the store starts empty; a save replaces it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A missing file simply gives an empty store; any other open error marks the file
        // unreadable.
        unreadable = errno != ENOENT;
        return std::nullopt;
    }
    struct stat st
    {};
    QFile file;
    // A FIFO, device or folder returns nothing without being marked unreadable, so the constructor
    // leaves it in place. Once QFile::open succeeds, file owns the descriptor and closes it.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        unreadable = true;
        return std::nullopt;
    }
    // Stateless makes a multibyte sequence cut off at the end an error instead of holding it back.
    // Because ConvertInitialBom is not set, the leading byte-order mark that toUtf8 writes is
    // skipped.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) {
        unreadable = true;
        return std::nullopt;
    }
    return text;
}

} // namespace

SettingsStore::SettingsStore(const QString& filePath) : filePath_(filePath)
{
    bool unreadable = false;
    if (const auto text = readFileText(filePath_, unreadable)) {
        document_ = IniDocument::parse(*text);
    } else if (unreadable) {
        QFile::remove(filePath_);
    }
}

bool SettingsStore::valueExists(const QString& key, const QString& section) const
{
    return document_.contains(section, key);
}

QString SettingsStore::tableDefault(const QString& key) const
{
    const auto value = settings::defaultFor(key);
    // A key outside the table stops a debug build here; a release build falls back to an empty
    // default.
    Q_ASSERT_X(value.has_value(), "SettingsStore", "key without a default in SettingDefaults.h");
    return value.value_or(QString());
}

QString SettingsStore::readString(const QString& key) const
{
    return readString(key, tableDefault(key));
}

QString SettingsStore::readString(const QString& key, const QString& defaultValue,
                                  const QString& section) const
{
    return document_.value(section, key).value_or(defaultValue);
}

int SettingsStore::readInteger(const QString& key) const
{
    // The table's text goes through the same strict parser, so a non-numeric default such as "ON"
    // for Shuffle or "Bass" for Engine yields 0.
    return readInteger(key, parseInteger<int>(tableDefault(key)).value_or(0));
}

int SettingsStore::readInteger(const QString& key, int defaultValue, const QString& section) const
{
    const auto text = document_.value(section, key);
    return text ? parseInteger<int>(*text).value_or(defaultValue) : defaultValue;
}

qint64 SettingsStore::readInt64(const QString& key) const
{
    return readInt64(key, parseInteger<qint64>(tableDefault(key)).value_or(0));
}

qint64 SettingsStore::readInt64(const QString& key, qint64 defaultValue,
                                const QString& section) const
{
    const auto text = document_.value(section, key);
    return text ? parseInteger<qint64>(*text).value_or(defaultValue) : defaultValue;
}

QDate SettingsStore::readDate(const QString& key, const QDate& defaultValue,
                              const QString& section) const
{
    const auto text = document_.value(section, key);
    if (!text) {
        return defaultValue;
    }
    const QDate date = fromShortDate(*text);
    return date.isValid() ? date : defaultValue;
}

void SettingsStore::writeString(const QString& key, const QString& value, const QString& section)
{
    document_.setValue(section, key, value);
}

void SettingsStore::writeInteger(const QString& key, int value, const QString& section)
{
    document_.setValue(section, key, QString::number(value));
}

void SettingsStore::writeInt64(const QString& key, qint64 value, const QString& section)
{
    document_.setValue(section, key, QString::number(value));
}

void SettingsStore::writeDate(const QString& key, const QDate& value, const QString& section)
{
    // Written in the locale's short format, the same format readDate parses, so the value reads
    // back.
    document_.setValue(section, key, QLocale().toString(value, QLocale::ShortFormat));
}

SettingsStore::~SettingsStore()
{
    releaseQuietSaves();
}

SettingsStore::SettingsStore(SettingsStore&& other) noexcept
    : filePath_(std::move(other.filePath_)), document_(std::move(other.document_)),
      lastError_(std::move(other.lastError_)), reporter_(std::move(other.reporter_)),
      holding_(std::exchange(other.holding_, false)), behind_(std::exchange(other.behind_, false))
{}

SettingsStore& SettingsStore::operator=(SettingsStore&& other) noexcept
{
    if (this != &other) {
        // Writes this store's held-back save to its own file before its path and document are
        // replaced.
        releaseQuietSaves();
        filePath_ = std::move(other.filePath_);
        document_ = std::move(other.document_);
        lastError_ = std::move(other.lastError_);
        reporter_ = std::move(other.reporter_);
        holding_ = std::exchange(other.holding_, false);
        behind_ = std::exchange(other.behind_, false);
    }
    return *this;
}

void SettingsStore::releaseQuietSaves()
{
    holding_ = false;
    if (behind_) {
        saveQuietly();
    }
}

bool SettingsStore::saveQuietly()
{
    if (holding_) {
        behind_ = true;
        return true;
    }
    return write();
}

bool SettingsStore::write()
{
    // Cleared before writing, so a failed write is not retried by a later release or by the
    // destructor.
    behind_ = false;
    // Written beside the old file and renamed over it, so a crash or a full disk mid-save
    // never leaves a truncated settings.ini. Unbuffered, because a buffered QSaveFile loses a
    // failed final flush and would commit a short file.
    QSaveFile file(filePath_);
    const QByteArray bytes = document_.toUtf8();
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    for (qint64 done = 0; written && done < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        // A result of 0 or -1 ends the loop and fails the save.
        written = n > 0;
        done += n;
    }
    if (written && file.commit()) {
        lastError_.clear();
        return true;
    }
    // The error text is read before cancelWriting, which discards the temporary file and sets its
    // own cancellation error.
    lastError_ = QStringLiteral("Cannot save \"%1\": %2").arg(filePath_, file.errorString());
    file.cancelWriting();
    return false;
}

bool SettingsStore::save()
{
    if (write()) {
        return true;
    }
    // With no reporter set, a failure is only kept in lastError_.
    if (reporter_) {
        reporter_(lastError_);
    }
    return false;
}

} // namespace velmora
