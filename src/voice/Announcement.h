#pragma once
// The words the DJ speaks, as the speech engine's SSML. Pure functions; any thread.

#include <QString>

namespace velmora::voice {

// `text` as SSML character data wrapped in prosody of full volume, normal rate and normal
// pitch. "&" and "<" become entities, so a file name is always spoken as text and never
// changes the markup.
QString announcementMarkup(const QString& text);

} // namespace velmora::voice
