#pragma once
// The program's own pictures: the program icon and the images of the control window's
// buttons and of the tray menu entries, embedded in the library.

#include <QIcon>

namespace velmora {

enum class Picture
{
    Star,
    Folder,
    Play,
    Pause,
    Stop,
    FastBackward,
    Fast,
    Previous,
    Next,
    Help,
    Feedback,
    About,
    Exit,
};

// Every size the picture was drawn at; Qt picks the nearest and scales smoothly.
// User-interface thread only (QIcon).
QIcon picture(Picture which);
QIcon programIcon();

} // namespace velmora
