#pragma once
// A host for the playback engine in tests: plays the part of the play queue and the windows,
// and records what the engine asked of them.

#include "playback/MessageReporter.h"
#include "playback/PlaybackHost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>
#include <vector>

namespace velmora::test {

struct RecordingHost : playback::PlaybackHost, playback::MessageReporter
{
    QString file;
    qint64 index = 0;
    bool loop = false;

    int sliderResets = 0;
    std::vector<bool> playStates;
    std::vector<qint64> playRequests;
    QStringList finishes;
    QStringList captions;
    QStringList messages;

    QString currentFile() const override { return file; }
    QString currentFileName() const override { return file.mid(file.lastIndexOf('/') + 1); }
    qint64 currentIndex() const override { return index; }
    bool loopChecked() const override { return loop; }
    void resetPositionSlider() override { ++sliderResets; }
    void showPlayState(bool playing) override { playStates.push_back(playing); }
    void playTrack(qint64 i) override { playRequests.push_back(i); }
    void recordFinish(const QString& name) override { finishes << name; }
    void showError(const QString& caption, const QString& text) override
    {
        captions << caption;
        messages << text;
    }
};

// Runs the event loop until `done` holds or `timeoutMs` passes; returns `done()`.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return done();
}

inline void runEventsFor(int ms)
{
    waitUntil([] { return false; }, ms);
}

} // namespace velmora::test
