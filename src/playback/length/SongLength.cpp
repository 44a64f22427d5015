/*
 * Measures a file's length in seconds with a decoder of its own, chosen by the path's extension.
 * For MIDI, the options carry the sound font beside the program when one exists. The length is the
 * decoder's frame count divided by its sample rate.
 */
#include "playback/length/SongLength.h"

#include "library/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace velmora::playback {

SongLengthCalculator::SongLengthCalculator(QString programFolder)
    : programFolder_(std::move(programFolder))
{}

std::string SongLengthCalculator::midiSoundFont(const QString& programFolder)
{
    const QString font = QDir(programFolder).filePath(QStringLiteral("midisoundfont.sf2"));
    const QFileInfo info(font);
    // A directory or other non-file with that name counts as no font; the path is returned in the
    // local 8-bit file-name encoding.
    return info.isFile() ? QFile::encodeName(font).toStdString() : std::string();
}

audio::DecoderOptions SongLengthCalculator::optionsFor(const QString& path,
                                                       const QString& programFolder)
{
    audio::DecoderOptions options;
    if (audio::familyForPath(library::encodeFileName(path).toStdString()) ==
        audio::DecoderFamily::Midi) {
        options.soundFontPath = midiSoundFont(programFolder);
    }
    return options;
}

double SongLengthCalculator::CalculateSongLength(const QString& filename) const
{
    const std::string path = library::encodeFileName(filename).toStdString();
    const audio::DecoderFamily family = audio::familyForPath(path);
    // A font beside the program that does not load leaves the default font in charge: the
    // decoder falls back to it.
    const audio::OpenResult opened =
        audio::openDecoder(path, family, optionsFor(filename, programFolder_));
    // Any failure to open the file gives -1, so callers can tell it apart from a real length of
    // zero.
    if (!opened.decoder) {
        return -1.0;
    }
    const int64_t frames = opened.decoder->lengthFrames();
    const int rate = opened.decoder->rate();
    // A negative frame count means the length is unknown, and a rate of zero or below would make
    // the division meaningless. Example: 2646000 frames at 44100 give 60.0.
    if (frames < 0 || rate <= 0) {
        return -1.0;
    }
    return double(frames) / double(rate);
}

} // namespace velmora::playback
