#pragma once
// Every key of the settings file, with the text a reader gets while the key is absent.

#include <QString>

#include <optional>

namespace velmora::settings {

struct Default
{
    const char* key;
    const char* value;
};

// Switches that only one exact text turns over ("Shuffle": only "OFF"; "Loop": only "ON") carry
// the text that leaves them as they are. "LimitDateValue" has no fixed default: while absent
// it means today, which its reader supplies. "DJ" and "Engine" are not numbers: read them as text.
inline constexpr Default kDefaults[] = {
    {"SourceDirectory", ""},
    {"Shuffle", "ON"},
    {"Loop", "OFF"},
    {"LastPlayedFilename", ""},
    {"LastPlayedTime", "0"},
    {"LimitDateValue", ""},
    {"Engine", "Bass"},
    {"PlaybackSpeed", "1"},
    {"PlaybackTempo", "0"},
    {"PlaybackPitch", "0"},
    {"PlaybackFrequency", "0"},
    {"Equalizer1", "15"},
    {"Equalizer2", "15"},
    {"Equalizer3", "15"},
    {"Equalizer4", "20"},
    {"PeakLevelNormalization", "OFF"},
    {"PeakLevelNormalizationMaxFileSizeMB", "100"},
    {"PeakLevelNormalizationMaxBoostRatio", "3"},
    {"LoudInterval", "10"},
    {"LoudThreshold", "10"},
    {"PlayNotifications", "OFF"},
    {"ScreenSnap", "ON"},
    {"Left", "0"},
    {"Top", "0"},
    {"Width", "0"},
    {"Height", "0"},
    {"WindowState", "Normal"},
    {"Settings-VCL", "28"},
    {"DJ", "OFF"},
};

// The table's text for key (letter case ignored), or nothing for a key outside the table.
std::optional<QString> defaultFor(const QString& key);

} // namespace velmora::settings
