#pragma once
// The texts and addresses of the current-file commands: the information box, the web searches
// and the help page. Any thread.

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace velmora::ui {

// The file's size in bytes, or -1 when there is no file at the path. Blocks on the file system.
qint64 fileSize(const QString& path);

// The size as "#.00" in GB, MB, KB or bytes (the larger unit only once the size exceeds it):
// no digit before the decimal separator when the whole part is 0, always two after it.
QString sizeText(qint64 n, const QLocale& locale = QLocale());

// What the information box shows about the current file.
struct FileFacts
{
    QString path;
    qint64 size = -1;
    // Track, title, artist, album, genre, year, comments.
    QStringList tags;
    // The open channel's sample rate and channel count, when there is a live channel.
    std::optional<int> frequency;
    std::optional<int> channels;
    int peakLevel = 0;
    float volumeBoostLevel = 1.0f;
};

// The tag formats read for FileFacts::tags, in its order.
QStringList informationTagFormats();

// The box's text, lines broken by carriage returns.
QString informationText(const FileFacts& facts, const QLocale& locale = QLocale());

// The name without its extension (the text from the last dot on), encoded for a query: letters,
// digits and @ ! $ ' ( ) * - . _ stay, a blank becomes "+", anything else %XX per UTF-8 byte.
QString searchText(const QString& fileName);

// The search engine's address for the name; `lyrics` adds "+lyrics" to the query.
QUrl searchUrl(const QString& fileName, bool lyrics);

// The path of the product's help page on the maker's host: /help/<product name in lower case,
// blanks as "-">/.
QString helpPagePath(const QString& productName);

} // namespace velmora::ui
