/*
 * Keeps an ordered list of favourite paths in memory, with a set beside it for quick membership
 * tests, and stores the list as a text file. load() and reload() open the file without blocking,
 * accept only a regular file, and parse its bytes. They replace both containers through assign()
 * only when the read succeeds. serialize() and parse() define the file format, and save() rewrites
 * the whole file from the list. The toggle and removal change the list and the set together, then
 * save and ignore the save's result.
 */
#include "library/Favorites.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::library {

QByteArray Favorites::serialize(const QStringList& entries)
{
    QByteArray out("\xEF\xBB\xBF");
    // Every entry, the last one included, ends with CR LF, so an empty list writes only the
    // three-byte mark.
    for (const QString& entry : entries) {
        out += entry.toUtf8();
        out += "\r\n";
    }
    return out;
}

std::optional<QStringList> Favorites::parse(const QByteArray& bytes)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    // One mark is the file's; a second one belongs to the first entry's name.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder(view);
    if (decoder.hasError())
        return std::nullopt;

    QStringList lines;
    qsizetype start = 0;
    // A CR LF pair ends one line, and a lone CR or LF each ends one. For example "a\r\nb\n\nc"
    // gives a, b, "" and c, while a text ending in a line break adds no empty last line.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

void Favorites::assign(QStringList entries)
{
    list_ = std::move(entries);
    // Duplicates in the file stay in the list but collapse to one entry in the set, which
    // contains() relies on.
    members_ = QSet<QString>(list_.cbegin(), list_.cend());
}

bool Favorites::load()
{
    // reload() assigns only when it succeeds, so clearing first is what makes a failed start leave
    // the list empty.
    assign({});
    return reload();
}

bool Favorites::reload()
{
    // O_NONBLOCK: a FIFO in the file's place must not hold the start-up; only a regular file
    // is read.
    const int fd =
        ::open(QFile::encodeName(filePath_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st
    {};
    QFile file;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    auto entries = parse(bytes);
    if (!entries)
        return false;
    assign(std::move(*entries));
    return true;
}

bool Favorites::save() const
{
    // Written aside and renamed, so a failed write never leaves half a file behind.
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = serialize(list_);
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

void Favorites::removeAll(const QString& path)
{
    list_.removeAll(path);
    members_.remove(path);
    save();
}

std::optional<QString> Favorites::ButtonFavClick(const QString& currentFile,
                                                 const QString& buttonFavCaption)
{
    if (currentFile.isEmpty())
        return std::nullopt;
    if (buttonFavCaption == kAddCaption) {
        if (!contains(currentFile)) {
            list_.append(currentFile);
            members_.insert(currentFile);
            save();
        }
        return kRemoveCaption;
    }
    // Any caption other than kAddCaption removes the path, and removeAll() saves even when the
    // path was not in the list.
    removeAll(currentFile);
    return kAddCaption;
}

} // namespace velmora::library
