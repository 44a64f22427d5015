#pragma once
// One run of the real program for the end-to-end tests: a folder of tones, a
// settings.ini written before the start, the wav output to listen to, and readers for what the
// run left behind (the tones heard, settings.ini, stats.db).

#include "AudioAnalysis.h"
#include "ProgramRunner.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velmora::test {

struct Heard
{
    double start = 0;   // seconds into the recording
    double seconds = 0; // how long it sounded
    double frequency = 0;
};

struct StatsRow
{
    qint64 start = 0;
    qint64 finish = 0;
};

class PlayerRun
{
public:
    PlayerRun();

    bool isValid() const { return runner_.isValid(); }
    ProgramRunner& runner() { return runner_; }
    QString musicFolder() const { return runner_.homeFolder() + "/Music"; }
    QString dataFolder() const { return runner_.programFolder() + "/"; }

    // A tone file in the music folder (any extension ffmpeg knows); returns its path.
    QString addTone(const QString& name, double frequency, double seconds);
    // A file of the given bytes in the music folder.
    QString addFile(const QString& name, const QByteArray& bytes);
    // settings.ini with these "Key=Value" lines under [Settings].
    void writeSettings(const QStringList& lines);

    bool start() { return runner_.start(); }
    // The recording of the wav output.
    QString wavPath() const { return wav_; }
    // Waits until `count` tones have been heard to their end (a quiet stretch or the next pitch
    // after each), or the time runs out.
    bool waitForTones(int count, int timeoutMs);
    // SIGTERM, the road of "Exit"; true when the program ended with code 0.
    bool stop();

    // The tones of the recording so far, in order.
    std::vector<Heard> heard() const;
    // Seconds of the recording so far.
    double recordedSeconds() const;
    // A value of settings.ini as the program left it.
    QString setting(const QString& key) const;
    // The row of stats.db for a file name, if there is one.
    std::optional<StatsRow> stats(const QString& fileName) const;
    qint64 statsRowCount() const;
    QString output() { return QString::fromUtf8(runner_.output()); }

private:
    ProgramRunner runner_;
    QString wav_;
};

// The frequencies of the tones heard, each rounded to the nearest of `known` (0 when none is
// within 3 %).
std::vector<int> toneOrder(const std::vector<Heard>& heard, const std::vector<int>& known);

// "400Hz@1.234+0.50 ..." for a failure message.
std::string describe(const std::vector<Heard>& heard);

} // namespace velmora::test
