/*
 * Builds and checks the parts of a feedback message without any window: blank trimming, a
 * whole-text e-mail match, the form fields to send and the test of the service's reply.
 * feedbackFields puts a mark line ending in a carriage return in front of the message.
 * feedbackAccepted splits the reply on any line-break style, drops one trailing empty line, joins
 * the rest with CR LF and compares the trimmed result with "OK".
 */
#include "services/FeedbackRules.h"

#include <QRegularExpression>
#include <QStringList>

namespace velmora::services {

QString trimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Anything at or below U+0020 counts as a blank, so tabs, line breaks and other control
    // characters go too; on an all-blank text begin reaches end and the result is empty.
    while (begin < end && text[begin].unicode() <= 0x20) {
        ++begin;
    }
    while (end > begin && text[end - 1].unicode() <= 0x20) {
        --end;
    }
    return text.mid(begin, end - begin);
}

bool isValidEmail(const QString& trimmedText)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\\.[a-zA-Z0-9-.]*[a-zA-Z0-9]+$"));
    // "$" would also match before a final line feed; the text must end where the match ends.
    const QRegularExpressionMatch match = pattern.match(trimmedText);
    return !trimmedText.isEmpty() && match.hasMatch() && match.capturedEnd() == trimmedText.size();
}

FormFields feedbackFields(const QString& appCaption, const QString& versionText, FeedbackMark mark,
                          const QString& message, const QString& email)
{
    QString feedback;
    if (mark == FeedbackMark::Like) {
        feedback = QStringLiteral("I like it!\r");
    } else if (mark == FeedbackMark::Dislike) {
        feedback = QStringLiteral("I dislike it!\r");
    }
    // With FeedbackMark::None no mark line is added and the feedback is the message alone.
    feedback += message;
    FormFields fields{{QStringLiteral("cmd"), QStringLiteral("feedback")},
                      {QStringLiteral("appname"), appCaption},
                      {QStringLiteral("version"), versionText},
                      {QStringLiteral("feedback"), feedback}};
    if (!email.isEmpty()) {
        fields.append({QStringLiteral("email"), email});
    }
    return fields;
}

bool feedbackAccepted(const QString& reply)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = reply.split(lineBreak);
    // A text ending in a line break has no empty line after it.
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    // Example: "OK\r\n" splits into "OK" and "", the empty last line is dropped, and the join
    // gives "OK"; "OK\n\nmore" joins to "OK\r\n\r\nmore" and fails.
    return trimBlanks(lines.join(QStringLiteral("\r\n"))) == u"OK";
}

} // namespace velmora::services
