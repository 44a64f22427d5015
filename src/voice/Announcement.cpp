#include "voice/Announcement.h"

namespace velmora::voice {

QString announcementMarkup(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (c == u'&') {
            escaped += QLatin1String("&amp;");
        } else if (c == u'<') {
            escaped += QLatin1String("&lt;");
        } else {
            escaped += c;
        }
    }
    // volume="100" is the loudest SSML level and espeak-ng's own undistorted level; rate="1.0"
    // and pitch="+0%" leave the voice's rate and pitch as they are.
    return QLatin1String(R"(<speak><prosody volume="100" rate="1.0" pitch="+0%">)") + escaped +
           QLatin1String("</prosody></speak>");
}

} // namespace velmora::voice
