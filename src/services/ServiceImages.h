#pragma once
// The pictures of the maker's windows, drawn by resources/images/draw_images.py and embedded
// in the library. User-interface thread only.

#include <QPixmap>
#include <QString>

namespace velmora::services {

// The picture "name" for a device pixel ratio: the 2x drawing from a ratio above 1, else 1x.
// Its logical size is that of the 1x drawing.
QPixmap servicePicture(const QString& name, qreal devicePixelRatio = 1.0);

} // namespace velmora::services
