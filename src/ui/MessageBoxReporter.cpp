/*
 * Reports errors as message boxes that do not wait, plus one stderr line each; while held, they
 * queue in waiting_ until release shows them in arrival order.
 */
#include "ui/MessageBoxReporter.h"

#include <QMessageBox>

#include <cstdio>

namespace velmora {

void MessageBoxReporter::showError(const QString& caption, const QString& text)
{
    if (held_) {
        waiting_.append({caption, text});
        return;
    }
    show(caption, text);
}

void MessageBoxReporter::release()
{
    held_ = false;
    // held_ is cleared first and the queue is taken out whole, so a showError during the loop
    // shows at once instead of joining the list being walked.
    const auto waiting = std::exchange(waiting_, {});
    for (const auto& [caption, text] : waiting) {
        show(caption, text);
    }
}

void MessageBoxReporter::show(const QString& caption, const QString& text)
{
    // Carriage returns break lines in these texts; Qt breaks lines at line feeds.
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    auto* box = new QMessageBox(QMessageBox::Critical, caption, shown, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();

    QString line = text;
    // A carriage return is written as backslash-r, so each message stays on one stderr line.
    line.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    std::fprintf(stderr, "message box [%s]: %s\n", qUtf8Printable(caption), qUtf8Printable(line));
    std::fflush(stderr);
}

} // namespace velmora
