/*
 * Builds a one-button message box, shows it and returns it at once without waiting for an answer;
 * the box manages its own lifetime from then on.
 */
#include "ui/OpenMessage.h"

#include <QApplication>

namespace velmora::ui {

QMessageBox* openMessage(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                         const QString& text, bool modal)
{
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    auto* box =
        new QMessageBox(icon, caption.isEmpty() ? QApplication::applicationDisplayName() : caption,
                        shown, QMessageBox::Ok, parent);
    // Qt deletes the box when it is closed, so a caller must not keep the returned pointer past
    // that.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    box->show();
    return box;
}

} // namespace velmora::ui
