#pragma once
// Which files the player plays: the extension test used by the scan, drops and pickers.
// Pure functions; any thread.

#include <QByteArrayView>
#include <QString>

namespace velmora::library {

// The picker's filter: the supported set first, then any file.
inline constexpr const char* kAudioFilesFilter =
    "Audio Files|*.mp4;*.mp3;*.mp2;*.mp1;*.aac;*.m4a;*.ogg;*.opus;*.mid;*.midi;*.aiff;*.wav;"
    "*.flac;*.wv;*.mod;*.s3m;*.wma;*.webm|Any File|*.*";

// True when the name's extension (the text after the last "." of the last path component),
// with ASCII letters lowered, is one of the 18 supported ones. Takes a path or a bare name.
bool Destekleniyormu(const QString& dosyaadi);

// The same test on a raw file-system name, so the scan can reject a file before decoding it.
bool isSupportedName(QByteArrayView name);

// True for a MIDI file's name (".mid" or ".midi", any letter case).
bool isMidiName(const QString& path);

// The last path component: the file name with its extension.
QString fileNamePart(const QString& path);

// The file name without its extension (for the DJ announcement).
QString baseNamePart(const QString& path);

} // namespace velmora::library
