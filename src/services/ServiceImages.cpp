#include "services/ServiceImages.h"

// The resource file lives in a static library: its initialiser has to be referenced.
static void initServiceImages()
{
    Q_INIT_RESOURCE(services);
}

namespace velmora::services {

QPixmap servicePicture(const QString& name, qreal devicePixelRatio)
{
    static const bool initialised = (initServiceImages(), true);
    Q_UNUSED(initialised);
    const bool large = devicePixelRatio > 1.0;
    QPixmap picture(QStringLiteral(":/services/%1%2.png").arg(name, large ? "@2x" : ""));
    if (large && !picture.isNull()) {
        picture.setDevicePixelRatio(2.0);
    }
    return picture;
}

} // namespace velmora::services
