#pragma once
// The "DJ" submenu joined to the DJ voice: the voice items that TimerVoicesInitialize builds,
// their clicks, "None", and the announcements of the track selection. User-interface thread
// only.

#include "voice/DjVoice.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QTimer;

namespace velmora {
class PlayerActions;
class SettingsStore;
namespace playback {
class MessageReporter;
}

class DjVoiceMenu : public QObject, private voice::DjHost
{
    Q_OBJECT
public:
    struct Parts
    {
        PlayerActions& actions;
        SettingsStore& settings;
        playback::MessageReporter& reporter; // the standard error box
        QTimer& timerVoicesInitialize;       // one-shot, builds the voice items
        std::function<QString()> currentFileName;
        std::string dataFolder = {}; // espeak-ng's data; empty for the installed one
    };
    explicit DjVoiceMenu(const Parts& parts, QObject* parent = nullptr);
    ~DjVoiceMenu() override;

    voice::DjVoice& dj() { return *dj_; }

private:
    // voice::DjHost
    void addVoiceItem(const QString& caption, int tag) override;
    void checkVoiceItem(int tag) override;
    void checkNone() override;
    QString currentFileName() const override;

    void voiceItemClicked(int tag);

    Parts parts_;
    std::unique_ptr<voice::DjVoice> dj_;
};

} // namespace velmora
