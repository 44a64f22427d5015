/*
 * Keeps a black RGB32 image the size of the widget and copies only the repainted part of it to the
 * screen on each paint.
 */
#include "ui/PaintBox.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace velmora {

PaintBox::PaintBox(QWidget* parent) : QWidget(parent), canvas_(1, 1, QImage::Format_RGB32)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    canvas_.fill(Qt::black);
}

void PaintBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Source mode copies the pixels as they are, which suits a widget that declares its paint
    // opaque.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(event->rect().topLeft(), canvas_, event->rect());
}

void PaintBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Clamped to 1×1 so a zero-sized widget never gets a null image; a resize to the same size
    // keeps the drawing.
    const QSize size(std::max(1, width()), std::max(1, height()));
    if (canvas_.size() != size) {
        canvas_ = QImage(size, QImage::Format_RGB32);
        canvas_.fill(Qt::black);
    }
}

} // namespace velmora
