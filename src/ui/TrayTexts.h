#pragma once
// The texts the tray icon hands to the desktop: its hint and its balloons.

#include <QString>

namespace velmora {

// The hint passes at most this many characters, the balloon text at most this many.
constexpr int kTrayHintLimit = 127;
constexpr int kBalloonTextLimit = 255;

// The current file's full path with every "&" shown as the full-width ampersand (so no
// letter of it reads as a mnemonic), then " - " and the product name; cut to the limit.
QString trayHint(const QString& currentFile, const QString& productName);

// A balloon text as the desktop gets it: cut to the limit, each carriage return a line break.
QString balloonText(const QString& text);

// text cut to at most limit characters, never inside a surrogate pair.
QString cutTo(const QString& text, int limit);

} // namespace velmora
