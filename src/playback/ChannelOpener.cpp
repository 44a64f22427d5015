/*
 * Maps a file's extension to a decoder family and flags, and opens the file as a decoding channel
 * through the audio library. For MIDI files the program's sound font is installed as the default
 * first, with the caller's midiSoundFont handle tracking the font in force. freeChannel releases a
 * handle without knowing which kind it is.
 */
#include "playback/ChannelOpener.h"

#include "library/FileNames.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace velmora::playback {

using audio::DecoderFamily;

OpenPlan openPlanFor(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The extension keeps its dot and is lowered: "Song.FLAC" gives ".flac"; a name without a dot
    // gives an empty string, which matches nothing and leaves the general decoder.
    const QString ext = dot < 0 ? QString() : name.mid(dot).toLower();

    // The library's loop flag is left out on purpose: a looping channel starts over before
    // the end notice reaches the user-interface thread, and the start of the old track would
    // be heard before the next one. "Loop" reopens the file instead.
    OpenPlan plan;
    plan.flags = audio::kDecode;
    if (ext == QLatin1String(".flac")) {
        plan.family = DecoderFamily::Flac;
    } else if (ext == QLatin1String(".wv")) {
        plan.family = DecoderFamily::WavPack;
    } else if (ext == QLatin1String(".mod") || ext == QLatin1String(".s3m")) {
        plan.family = DecoderFamily::Module;
        plan.flags |= audio::kMusicRamp;
    } else if (ext == QLatin1String(".wma")) {
        plan.family = DecoderFamily::Wma;
    } else if (ext == QLatin1String(".ogg") || ext == QLatin1String(".opus")) {
        plan.family = DecoderFamily::Opus;
    } else if (ext == QLatin1String(".webm")) {
        plan.family = DecoderFamily::WebM;
    } else if (ext == QLatin1String(".mid") || ext == QLatin1String(".midi")) {
        plan.family = DecoderFamily::Midi;
        plan.midi = true;
    }
    return plan;
}

void applySoundFont(const QString& fontPath, audio::Handle& midiSoundFont)
{
    audio::FontRecord current;
    // Read before anything else, so `midiSoundFont` holds the font in force even when the file
    // below is missing or fails to load.
    if (audio::getFonts(0, &current, 1) >= 1) {
        midiSoundFont = current.font;
    }
    if (!QFileInfo::exists(fontPath)) {
        return;
    }
    const audio::Handle font = audio::loadFont(QFile::encodeName(fontPath).toStdString());
    if (font == 0) {
        return;
    }
    const audio::FontRecord record{font, -1, 0};
    // The handle read above is freed, and the new font becomes the single entry of the default
    // list.
    audio::freeFont(midiSoundFont);
    audio::setFonts(0, &record, 1);
    midiSoundFont = font;
}

QString programSoundFontPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/midisoundfont.sf2");
}

OpenedChannel openChannel(const QString& path, audio::Handle& midiSoundFont)
{
    const OpenPlan plan = openPlanFor(path);
    if (plan.midi) {
        // Runs on every MIDI open, so a replaced sound-font file is picked up the next time a MIDI
        // file is opened.
        applySoundFont(programSoundFontPath(), midiSoundFont);
    }
    OpenedChannel opened;
    opened.channel =
        audio::openFile(library::encodeFileName(path).toStdString(), plan.family, plan.flags);
    // The error is read right after the failing open, before another library call can overwrite
    // it.
    opened.error = opened.channel ? 0 : int(audio::lastError());
    return opened;
}

void freeChannel(audio::Handle channel)
{
    // Both calls are always made, since the handle's kind is not recorded.
    audio::freeMusic(channel);
    audio::freeStream(channel);
}

} // namespace velmora::playback
