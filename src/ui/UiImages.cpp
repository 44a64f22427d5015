#include "ui/UiImages.h"

#include <QImageReader>
#include <QPixmap>
#include <QString>

// The resource file lives in a static library: its initialiser has to be referenced.
static void initImages()
{
    Q_INIT_RESOURCE(images);
}

namespace velmora {
namespace {

QString baseName(Picture which)
{
    switch (which) {
    case Picture::Star:
        return QStringLiteral("star");
    case Picture::Folder:
        return QStringLiteral("folder");
    case Picture::Play:
        return QStringLiteral("play");
    case Picture::Pause:
        return QStringLiteral("pause");
    case Picture::Stop:
        return QStringLiteral("stop");
    case Picture::FastBackward:
        return QStringLiteral("fast-backward");
    case Picture::Fast:
        return QStringLiteral("fast");
    case Picture::Previous:
        return QStringLiteral("previous");
    case Picture::Next:
        return QStringLiteral("next");
    case Picture::Help:
        return QStringLiteral("help");
    case Picture::Feedback:
        return QStringLiteral("feedback");
    case Picture::About:
        return QStringLiteral("about");
    case Picture::Exit:
        return QStringLiteral("exit");
    }
    return {};
}

QIcon loadIcon(const QString& name, std::initializer_list<int> sizes)
{
    static const bool initialised = (initImages(), true);
    Q_UNUSED(initialised);
    QIcon icon;
    for (int size : sizes) {
        // Read as PNG by name: a file whose format Qt has to guess from its content first loads
        // every image plug-in (GIF, ICO, JPEG), which cost the start-up its time.
        QImageReader reader(QStringLiteral(":/images/%1-%2.png").arg(name).arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

} // namespace

QIcon picture(Picture which)
{
    return loadIcon(baseName(which), {16, 32, 96});
}

QIcon programIcon()
{
    return loadIcon(QStringLiteral("velmora"), {16, 32, 64, 128});
}

} // namespace velmora
