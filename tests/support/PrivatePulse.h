#pragma once
// A private PulseAudio server for a test: null sinks only, a socket in a private runtime
// folder, and this process pointed at it (XDG_RUNTIME_DIR, PULSE_SERVER). Stopped, and the
// environment put back, when the object goes.

#include "AudioAnalysis.h"
#include "Tools.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <utility>
#include <vector>

namespace velmora::test {

class PrivatePulse
{
public:
    // Sinks as (name, description). Waits up to 5 s for the server to answer.
    explicit PrivatePulse(const std::vector<std::pair<QString, QString>>& sinks);
    ~PrivatePulse();
    PrivatePulse(const PrivatePulse&) = delete;
    PrivatePulse& operator=(const PrivatePulse&) = delete;

    // False, with the reason in error(), when pulseaudio could not start.
    bool running() const { return running_; }
    QString error() const { return error_; }

    // Runs pactl against this server.
    ToolResult pactl(const QStringList& args) const;

    // Records a source (e.g. "null.monitor") as 44100 Hz stereo 16-bit until stopped.
    class Recording
    {
    public:
        Recording(const PrivatePulse& server, const QString& source);
        ~Recording();
        Pcm stop();
        // While recording: the samples (interleaved stereo) recorded since the last call, as
        // far as they have reached the file; parec writes them as they come.
        std::vector<int16_t> takeNew();

    private:
        QString file_;
        QProcess process_;
        qint64 taken_ = 0; // bytes handed out by takeNew()
    };
    std::unique_ptr<Recording> record(const QString& source) const;

private:
    QTemporaryDir dir_;
    QProcess server_;
    bool running_ = false;
    QString error_;
    QByteArray oldRuntime_;
    QByteArray oldServer_;
    bool hadRuntime_ = false;
    bool hadServer_ = false;
};

} // namespace velmora::test
