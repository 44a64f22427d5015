/*
 * Provides a test double for ui::ListWindowHost and file helpers for the list and statistics
 * window tests. ListHost answers the host's queries from plain public lists that a test fills in,
 * and passes every favourite operation to a real library::Favorites bound to a file path. It
 * records each song-start request in played, making that entry current and adding it to history,
 * as playing would. The free functions write silent WAV files and files with a chosen modification
 * time, read files back, and find or close visible message boxes.
 */
#pragma once
// Shared pieces of the list and statistics window tests: a host over real lists (the
// favourites are the real favorites.txt), generated audio files, and message-box lookups.

#include "library/Favorites.h"
#include "playback/length/SongLength.h"
#include "ui/ListWindowHost.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

#include <memory>

namespace velmora::test {

struct ListHost : ui::ListWindowHost
{
    explicit ListHost(const QString& favoritesPath) : favorites(favoritesPath) {}

    QStringList MusicList() const override { return music; }
    QStringList PlayHistoryList() const override { return history; }
    QStringList FavoritesList() const override { return favorites.FavoritesList(); }
    QStringList ErrorList() const override { return errors; }
    QString CurrentFile() const override { return current; }
    qint64 musicListIndexOf(const QString& path) const override { return music.indexOf(path); }
    // SiraNo must be a valid index into music, because at() is used. Each call appends to both
    // played and history, so a repeated index shows up twice.
    void SiradakiSarkiCal(qint64 SiraNo) override
    {
        played.append(SiraNo);
        current = music.at(SiraNo);
        history.append(current);
    }
    void removeFavorite(const QString& path) override { favorites.removeAll(path); }
    void saveFavorites() override { favorites.save(); }
    void reloadFavorites() override { favorites.reload(); }
    QString favoritesFilePath() const override { return favorites.filePath(); }
    void setFavoriteButtonCaption(const QString& caption) override { buttonCaption = caption; }
    // The shared_ptr keeps the calculator alive inside each copy of the returned lambda. Each call
    // to songLengthFunction makes a new calculator.
    std::function<double(const QString&)> songLengthFunction() const override
    {
        auto lengths = std::make_shared<playback::SongLengthCalculator>(QString());
        return [lengths](const QString& file) { return lengths->CalculateSongLength(file); };
    }

    QStringList music;
    QStringList history;
    QStringList errors;
    QString current;
    library::Favorites favorites;
    QList<qint64> played;
    QString buttonCaption;
};

// A 16-bit stereo PCM WAV file of `seconds` of silence at 44100 Hz.
inline bool writeWav(const QString& path, double seconds)
{
    // Frames are truncated. For example, 1.5 s gives 66150 frames and 264600 data bytes, at 4
    // bytes per frame for 2 channels of 16 bits.
    const quint32 frames = quint32(seconds * 44100);
    const quint32 dataBytes = frames * 4;
    QByteArray header;
    auto u32 = [&header](quint32 v) {
        for (int i = 0; i < 4; ++i) {
            header.append(char((v >> (8 * i)) & 0xFF));
        }
    };
    auto u16 = [&header](quint16 v) {
        header.append(char(v & 0xFF));
        header.append(char(v >> 8));
    };
    header += "RIFF";
    // The RIFF size counts everything after its own 8-byte header: the 36 header bytes that follow
    // plus the data.
    u32(36 + dataBytes);
    header += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(2);
    u32(44100);
    // The byte rate of 44100 * 4 and the block align of 4 both follow from stereo 16-bit samples.
    u32(44100 * 4);
    u16(4);
    u16(16);
    header += "data";
    u32(dataBytes);
    QFile file(path);
    // The data chunk is written as zero bytes, which 16-bit PCM plays as silence.
    return file.open(QIODevice::WriteOnly) && file.write(header) == header.size() &&
           file.write(QByteArray(int(dataBytes), '\0')) == dataBytes;
}

// Creates a file with the given content and modification time.
inline bool writeFile(const QString& path, const QByteArray& content,
                      const QDateTime& modified = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        return false;
    }
    // Written out first: a later flush would set the time anew.
    return file.flush() &&
           (!modified.isValid() || file.setFileTime(modified, QFileDevice::FileModificationTime));
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The visible message boxes, oldest first.
inline QList<QMessageBox*> messageBoxes()
{
    QList<QMessageBox*> boxes;
    // Only visible QMessageBox instances among the top-level widgets count, so boxes already
    // closed are left out.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible()) {
            boxes.append(box);
        }
    }
    return boxes;
}

inline void closeMessageBoxes()
{
    for (QMessageBox* box : messageBoxes()) {
        box->close();
    }
    // For a box set to delete itself on close, close() only schedules the deletion. Delivering the
    // posted DeferredDelete events here destroys such boxes before the test goes on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace velmora::test
