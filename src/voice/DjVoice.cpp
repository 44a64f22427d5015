/*
 * Connects the DJ menu to the speech engine and the settings store. The constructor starts the
 * engine's worker. The one-shot timer builds the voice items and preloads the stored voice. Clicks
 * choose, store and sample a voice, or switch announcements off.
 */
#include "voice/DjVoice.h"

#include "library/FileFormats.h"
#include "settings/SettingsStore.h"
#include "voice/Announcement.h"

namespace velmora::voice {

namespace {
const QString kDjKey = QStringLiteral("DJ");
}

DjVoice::DjVoice(DjHost& host, SettingsStore& settings, const std::string& dataFolder)
    : host_(host), settings_(settings), engine_(dataFolder)
{
    engine_.start();
}

void DjVoice::TimerVoicesInitializeTimer()
{
    // This is -1 when the setting is absent. A value that matches no voice's index checks nothing
    // and leaves chosen_ at 0.
    const int stored = settings_.readInteger(kDjKey, -1);
    // A failure ends the building quietly: the items made so far stay.
    try {
        const auto& voices = engine_.voices();
        for (size_t i = 0; i < voices.size(); ++i) {
            const int tag = int(i);
            host_.addVoiceItem(QString::fromStdString(voices[i].description), tag);
            if (tag == stored) {
                chosen_ = tag;
                host_.checkVoiceItem(tag);
                engine_.prepare(tag);
            }
        }
    } catch (const std::exception&) {
    }
}

bool DjVoice::voiceStored() const
{
    return settings_.readInteger(kDjKey, -1) >= 0;
}

void DjVoice::DJVoiceItemClick(int tag)
{
    host_.checkVoiceItem(tag);
    chosen_ = tag;
    settings_.writeInteger(kDjKey, tag);
    settings_.save();
    // The sample goes through DjAnonsYap, so a voice the engine rejects throws here after the
    // choice is already stored and saved.
    DjAnonsYap(library::baseNamePart(host_.currentFileName()));
}

void DjVoice::DjNone1Click()
{
    host_.checkNone();
    settings_.writeString(kDjKey, QStringLiteral("OFF"));
    settings_.save();
}

void DjVoice::DjAnonsYap(const QString& anons)
{
    engine_.setVoice(chosen_);
    engine_.speak(announcementMarkup(anons).toStdString());
}

void DjVoice::SpVoiceDurdur()
{
    engine_.silenceAll();
}

} // namespace velmora::voice
