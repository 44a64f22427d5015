#pragma once
// The DJ: speaks the name of each file as it starts with the voice chosen in the "DJ" submenu,
// and keeps that choice in the setting DJ (the voice's index, or "OFF" for "None"; anything
// that is not an integer means "None").
//
// Threads: user-interface thread only. Speaking never waits: the speech engine synthesises on
// its own worker into a stream of the audio library.

#include "voice/SpeechEngine.h"

#include <QString>

namespace velmora {
class SettingsStore;
}

namespace velmora::voice {

// What the DJ needs from the menu and the player; the wiring above implements it.
class DjHost
{
public:
    virtual ~DjHost() = default;
    // Appends a radio item to the "DJ" submenu after the items already there, unchecked.
    virtual void addVoiceItem(const QString& caption, int tag) = 0;
    // Checks the voice item with `tag`; the radio group unchecks "None" and the others.
    virtual void checkVoiceItem(int tag) = 0;
    // Checks "None".
    virtual void checkNone() = 0;
    // CurrentFileName of the track selection: the name of the file chosen last, empty before
    // the first one.
    virtual QString currentFileName() const = 0;
};

class DjVoice
{
public:
    // Starts setting the synthesizer up on its worker at once, so that the voice menu and the
    // first announcement find it ready. `dataFolder`: espeak-ng's data, empty for the
    // installed one.
    DjVoice(DjHost& host, SettingsStore& settings, const std::string& dataFolder = {});

    // Builds the voice items (once, from the one-shot timer): one radio item per installed
    // voice, and the stored voice checked when it is one of them. Waits for the voice list if
    // the worker has not finished it (tens of ms at most).
    void TimerVoicesInitializeTimer();
    // True when the settings name a voice, which the voice menu chooses once it is built.
    bool voiceStored() const;
    // A click on the voice item `tag`: chooses it, stores it and speaks the current file's
    // name with it as a sample. Throws SpeechError when the voice cannot speak (the caller
    // shows it).
    void DJVoiceItemClick(int tag);
    // A click on "None": announcements off; an announcement already sounding finishes.
    void DjNone1Click();
    // Speaks `anons` with the chosen voice; returns at once and cuts off the announcement
    // before it. Throws SpeechError when the chosen voice is no longer installed.
    void DjAnonsYap(const QString& anons);
    // Silences the voice at once (the "Exit" command).
    void SpVoiceDurdur();

    // The position of the chosen voice among the installed voices (0 at start).
    int chosenVoiceIndex() const { return chosen_; }
    SpeechEngine& engine() { return engine_; }

private:
    DjHost& host_;
    SettingsStore& settings_;
    SpeechEngine engine_;
    int chosen_ = 0;
};

} // namespace velmora::voice
