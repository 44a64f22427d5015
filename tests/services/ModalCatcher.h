#pragma once
// Answers the message boxes a window raises while a test drives it, and remembers them.

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <vector>

namespace velmora::test {

struct CaughtBox
{
    QMessageBox::Icon icon;
    QString caption;
    QString text;
};

class ModalCatcher
{
public:
    ModalCatcher()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box != nullptr && box->isVisible()) {
                boxes.push_back({box->icon(), box->windowTitle(), box->text()});
                box->accept();
            }
        });
        timer_.start();
    }

    std::vector<CaughtBox> boxes;

private:
    QTimer timer_;
};

} // namespace velmora::test
