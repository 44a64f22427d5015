#pragma once
// A drawing surface that keeps what was drawn on it: an image the size of the widget, which
// painting shows unscaled. Whoever draws into canvas() calls update() to show it.
//
// User-interface thread only.

#include <QImage>
#include <QWidget>

namespace velmora {

class PaintBox : public QWidget
{
    Q_OBJECT
public:
    explicit PaintBox(QWidget* parent = nullptr);

    // 32-bit, the widget's size; black where nothing has been drawn since the last resize.
    QImage& canvas() { return canvas_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage canvas_;
};

} // namespace velmora
