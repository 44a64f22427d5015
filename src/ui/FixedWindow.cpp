#include "ui/FixedWindow.h"

#include "ui/UiImages.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace velmora {

int captionFitWidth(const QWidget* window)
{
    QFont title = QApplication::font();
    title.setBold(true);
    const int text = QFontMetrics(title).horizontalAdvance(window->windowTitle());
    // Icon, minimise and close boxes, each about a title bar's height square, and the frame.
    const int box = std::max(24, window->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    return text + 3 * box + 24;
}

void makeFixedWindow(QWidget* window, QSize size)
{
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    window->setWindowIcon(programIcon());
    window->setFixedSize(size);
}

} // namespace velmora
