#include "app/TAppForm.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora Music Player"));
    QApplication::setQuitOnLastWindowClosed(false);
    TAppForm appForm;
    return QApplication::exec();
}
