/*
 * Builds the program's message boxes on QMessageBox. The modal ones block in exec(). A single
 * non-blocking notice is reused for later texts. Each notice is also written as one line to
 * stderr.
 */
#include "app/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <cstdio>

namespace velmora {

void showPlainMessage(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, parent);
    box.exec();
}

void showPlainNotice(const QString& text)
{
    // A guarded pointer: it becomes null once the box closes and deletes itself, so the next
    // notice makes a new box.
    static QPointer<QMessageBox> shown;
    const QString title = QApplication::applicationDisplayName();
    logMessageLine(title, text);
    if (shown) {
        // An open notice only takes the new text; the earlier text leaves the screen, but it was
        // already logged.
        shown->setText(text);
        return;
    }
    shown = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::Ok);
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->open();
}

void logMessageLine(const QString& caption, const QString& text)
{
    QString line = text;
    // Escaping carriage returns keeps them from moving the log line's start, e.g. "a\rb" prints as
    // a\rb.
    line.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    std::fprintf(stderr, "message box [%s]: %s\n", qUtf8Printable(caption), qUtf8Printable(line));
    std::fflush(stderr);
}

bool confirmYesNo(QWidget* parent, const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent);
    // One role for both keeps them in this order whatever the desktop's button layout.
    QPushButton* yes = box.addButton(QStringLiteral("Yes"), QMessageBox::ActionRole);
    QPushButton* no = box.addButton(QStringLiteral("No"), QMessageBox::ActionRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    // Escape counts as No, and any way out other than clicking Yes returns false.
    return box.clickedButton() == yes;
}

} // namespace velmora
