/*
 * Runs a throwaway pulseaudio server in a temporary folder and points this process at it for the
 * object's lifetime. The constructor starts the server with null sinks and polls it with pactl
 * until it answers. It then saves and replaces XDG_RUNTIME_DIR and PULSE_SERVER, which the
 * destructor restores after stopping the server. pactl and Recording children get the server's
 * environment, and Recording captures a source with parec into a raw file read by stop() or
 * takeNew().
 */
#include "PrivatePulse.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QThread>
#include <cstdlib>
#include <cstring>

namespace velmora::test {

namespace {

// The server, pactl and parec all get this environment, so the server creates its socket under dir
// and the clients find it there.
QProcessEnvironment serverEnvironment(const QString& dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", dir);
    env.insert("HOME", dir);
    env.insert("PULSE_SERVER", "unix:" + dir + "/pulse/native");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    return env;
}

} // namespace

PrivatePulse::PrivatePulse(const std::vector<std::pair<QString, QString>>& sinks)
{
    const QString dir = dir_.path();
    // -n skips the default startup script, so only the modules loaded below exist; --daemonize=no
    // keeps the server a child that QProcess can watch and stop.
    QStringList args{"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no"};
    for (const auto& [name, description] : sinks) {
        args << QString(
                    "--load=module-null-sink sink_name=%1 sink_properties=device.description=%2")
                    .arg(name, description);
    }
    args << "--load=module-native-protocol-unix auth-anonymous=1";
    server_.setProcessEnvironment(serverEnvironment(dir));
    server_.setProcessChannelMode(QProcess::MergedChannels);
    server_.start("pulseaudio", args);
    if (!server_.waitForStarted(5000)) {
        error_ = "pulseaudio could not be started: " + server_.errorString();
        return;
    }
    // This makes up to 50 tries 100 ms apart, about 5 s, and gives up early if the server exits.
    for (int i = 0; i < 50 && server_.state() == QProcess::Running; ++i) {
        if (pactl({"info"}).exitCode == 0) {
            running_ = true;
            break;
        }
        QThread::msleep(100);
    }
    if (!running_) {
        error_ = "pulseaudio did not answer: " + QString::fromLocal8Bit(server_.readAll());
        return;
    }
    // This process's own libpulse clients go to the private server.
    hadRuntime_ = std::getenv("XDG_RUNTIME_DIR") != nullptr;
    oldRuntime_ = qgetenv("XDG_RUNTIME_DIR");
    hadServer_ = std::getenv("PULSE_SERVER") != nullptr;
    oldServer_ = qgetenv("PULSE_SERVER");
    qputenv("XDG_RUNTIME_DIR", dir.toLocal8Bit());
    qputenv("PULSE_SERVER", ("unix:" + dir + "/pulse/native").toLocal8Bit());
}

PrivatePulse::~PrivatePulse()
{
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(3000)) {
            server_.kill();
            server_.waitForFinished(1000);
        }
    }
    // Only a running server changed the environment, so only then is it restored.
    if (running_) {
        hadRuntime_ ? qputenv("XDG_RUNTIME_DIR", oldRuntime_) : qunsetenv("XDG_RUNTIME_DIR");
        hadServer_ ? qputenv("PULSE_SERVER", oldServer_) : qunsetenv("PULSE_SERVER");
    }
}

ToolResult PrivatePulse::pactl(const QStringList& args) const
{
    ToolResult result;
    QProcess process;
    process.setProcessEnvironment(serverEnvironment(dir_.path()));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("pactl", args);
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.output = process.readAll();
    // A crash reads as -1; a timeout above returns the default-built result with no output.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

PrivatePulse::Recording::Recording(const PrivatePulse& server, const QString& source)
    : file_(server.dir_.filePath(QString("rec_%1_%2.raw").arg(source).arg(quintptr(this))))
{
    process_.setProcessEnvironment(serverEnvironment(server.dir_.path()));
    process_.setStandardOutputFile(file_);
    process_.start("parec", {"--device=" + source, "--format=s16le", "--rate=44100", "--channels=2",
                             "--raw", "--latency-msec=20"});
    process_.waitForStarted(3000);
}

PrivatePulse::Recording::~Recording()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(1000);
    }
}

Pcm PrivatePulse::Recording::stop()
{
    // SIGTERM lets parec end on its own; the file is then read whole as 16-bit samples, and an odd
    // trailing byte is dropped.
    process_.terminate();
    process_.waitForFinished(3000);
    Pcm pcm;
    pcm.rate = 44100;
    pcm.channels = 2;
    QFile file(file_);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray data = file.readAll();
        pcm.samples.resize(size_t(data.size() / 2));
        if (!pcm.samples.empty()) {
            std::memcpy(pcm.samples.data(), data.constData(), pcm.samples.size() * 2);
        }
    }
    return pcm;
}

std::vector<int16_t> PrivatePulse::Recording::takeNew()
{
    std::vector<int16_t> samples;
    QFile file(file_);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(taken_)) {
        return samples;
    }
    // Rounding down to 4 bytes, one stereo frame, leaves a half-written frame in the file for the
    // next call; taken_ grows only by the bytes returned.
    const qint64 whole = (file.size() - taken_) / 4 * 4; // whole stereo frames only
    if (whole <= 0) {
        return samples;
    }
    const QByteArray data = file.read(whole);
    const qint64 got = data.size() / 4 * 4;
    samples.resize(size_t(got / 2));
    std::memcpy(samples.data(), data.constData(), size_t(got));
    taken_ += got;
    return samples;
}

std::unique_ptr<PrivatePulse::Recording> PrivatePulse::record(const QString& source) const
{
    auto recording = std::make_unique<Recording>(*this, source);
    QThread::msleep(150); // let parec connect before the sound starts
    return recording;
}

} // namespace velmora::test
