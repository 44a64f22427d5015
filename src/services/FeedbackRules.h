#pragma once
// The rules of a feedback message, apart from its window: what is trimmed, which e-mail
// addresses pass, which fields go out, which reply means "received". Any thread.

#include "services/FormPost.h"

#include <QString>

namespace velmora::services {

enum class FeedbackMark
{
    None,
    Like,
    Dislike,
};

// Removes leading and trailing blanks and control characters (everything up to U+0020).
QString trimBlanks(const QString& text);

// Whether the whole of a trimmed, non-empty text is an e-mail address by the program's pattern.
bool isValidEmail(const QString& trimmedText);

// cmd, appname, version, feedback (the mark line, then the message) and, only when the e-mail
// text is not empty, email.
FormFields feedbackFields(const QString& appCaption, const QString& versionText, FeedbackMark mark,
                          const QString& message, const QString& email);

// The service received the message when its reply, lines joined again and trimmed, is "OK".
bool feedbackAccepted(const QString& reply);

} // namespace velmora::services
