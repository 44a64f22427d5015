#pragma once
// The whole player in this process, as the program builds it: the main object on a copy of the
// program folder, a music folder made of generated files, and the sound written to a WAV file
// (or sent to the sound server the test names). For tests that drive the menu entries and
// windows and listen to the result.

#include "app/PlayerSession.h"
#include "app/SoundCommands.h"
#include "app/TAppForm.h"
#include "library/TrackSelection.h"
#include "playback/Playback.h"
#include "ui/PlayerActions.h"

#include "AudioAnalysis.h"
#include "Tools.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <functional>
#include <memory>

namespace velmora::test {

inline bool processEventsUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return done();
}

inline void processEventsFor(int ms)
{
    processEventsUntil([] { return false; }, ms);
}

class PlayerFixture
{
public:
    PlayerFixture()
    {
        QFile::copy(programFolder() + "/empty.db", program.filePath("empty.db"));
        QDir(program.path()).mkpath("music");
        wav = program.filePath("heard.wav");
    }
    ~PlayerFixture() { stop(); }

    QString musicFolder() const { return program.filePath("music"); }
    QString music(const QString& name) const { return musicFolder() + "/" + name; }

    // Starts the player with these settings lines (under [Settings]; SourceDirectory, Shuffle
    // and the sound output are added unless given). `output`: the VELMORA_AUDIO_OUTPUT value,
    // the WAV file by default.
    void start(QStringList lines = {}, const QString& output = QString())
    {
        auto has = [&lines](const char* key) {
            for (const QString& l : lines) {
                if (l.startsWith(QLatin1String(key) + '=')) {
                    return true;
                }
            }
            return false;
        };
        if (!has("SourceDirectory")) {
            lines << "SourceDirectory=" + musicFolder();
        }
        if (!has("Shuffle")) {
            lines << "Shuffle=OFF";
        }
        QFile f(program.filePath("settings.ini"));
        if (f.open(QIODevice::WriteOnly)) {
            f.write("[Settings]\r\n");
            for (const QString& l : lines) {
                f.write(l.toUtf8() + "\r\n");
            }
            f.close();
        }
        qputenv("VELMORA_AUDIO_OUTPUT", (output.isEmpty() ? "wav:" + wav : output).toUtf8());
        app = std::make_unique<TAppForm>(TAppForm::Paths{program.path(), "/bin/true"});
    }
    void stop() { app.reset(); }

    // Waits until a track has started playing (the first one after the scan).
    bool waitForTrack(const QString& name, int timeoutMs = 5000)
    {
        return processEventsUntil(
            [&] { return selection().CurrentFileName() == name && channel() != 0; }, timeoutMs);
    }

    PlayerActions& actions() { return app->actions(); }
    playback::PlayerSession& player() { return app->player(); }
    playback::Playback& playback() { return app->player().playback(); }
    library::TrackSelection& selection() { return app->player().selection(); }
    playback::SoundCommands& sound() { return app->soundCommands(); }
    audio::Handle channel() { return playback().CurrentChannel(); }

    // The WAV output so far.
    Pcm heard() const
    {
        Pcm pcm;
        readWav(wav, pcm);
        return pcm;
    }
    // Frames written so far (16-bit stereo after the 44-byte header), without reading them.
    int64_t heardFrames() const { return std::max<int64_t>(0, (QFileInfo(wav).size() - 44) / 4); }
    // Runs the event loop until the output holds `frames` more frames than now.
    bool hearMore(int64_t frames, int timeoutMs = 10000)
    {
        const int64_t target = heardFrames() + frames;
        return processEventsUntil([&] { return heardFrames() >= target; }, timeoutMs);
    }

    QTemporaryDir program;
    QString wav;
    std::unique_ptr<TAppForm> app;
};

} // namespace velmora::test
