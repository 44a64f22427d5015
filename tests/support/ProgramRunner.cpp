/*
 * Runs the program under test in isolation. The constructor copies the built program folder into a
 * temporary root, makes home and runtime folders there, and prepares an environment with no
 * display and dead bus addresses. Callers may adjust that environment or the program before
 * start(). They can then poll with waitFor, signal the process, and collect its exit code and
 * merged output.
 */
#include "ProgramRunner.h"

#include "Tools.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>

namespace velmora::test {
namespace {

bool copyFolder(const QString& from, const QString& to)
{
    // The copy is recursive and includes hidden entries; the first folder or file that fails to
    // copy stops the whole copy with false.
    if (!QDir().mkpath(to)) {
        return false;
    }
    const QDir source(from);
    for (const QFileInfo& entry :
         source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        const bool copied = entry.isDir() ? copyFolder(entry.filePath(), target)
                                          : QFile::copy(entry.filePath(), target);
        if (!copied) {
            return false;
        }
    }
    return true;
}

} // namespace

ProgramRunner::ProgramRunner() : environment_(QProcessEnvironment::systemEnvironment())
{
    const QString root = root_.path();
    // Each step runs only if the ones before it succeeded, and start() refuses to run when any
    // failed. The runtime folder is owner-only, as XDG_RUNTIME_DIR requires.
    valid_ = root_.isValid() && copyFolder(velmora::test::programFolder(), this->programFolder()) &&
             QDir().mkpath(homeFolder()) && QDir().mkpath(runtimeFolder()) &&
             QFile::setPermissions(runtimeFolder(),
                                   QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Removing these leaves the program no display, and its XDG folders fall back to defaults
    // under the fake home.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                             "XDG_CACHE_HOME", "XDG_STATE_HOME", "SESSION_MANAGER"}) {
        environment_.remove(QString::fromLatin1(name));
    }
    environment_.insert("QT_QPA_PLATFORM", "offscreen");
    environment_.insert("VELMORA_AUDIO_OUTPUT", "null");
    environment_.insert("HOME", homeFolder());
    environment_.insert("XDG_RUNTIME_DIR", runtimeFolder());
    // Both buses point at paths in the root that nothing here creates.
    environment_.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root + "/no-session-bus");
    environment_.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + root + "/no-system-bus");
    process_.setProcessChannelMode(QProcess::MergedChannels);
}

ProgramRunner::~ProgramRunner()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString ProgramRunner::programFolder() const
{
    return root_.filePath("bin");
}

QString ProgramRunner::homeFolder() const
{
    return root_.filePath("home");
}

QString ProgramRunner::runtimeFolder() const
{
    return root_.filePath("runtime");
}

QString ProgramRunner::perUserDataFolder() const
{
    return homeFolder() + "/.local/share/Orvante/Velmora Music Player/";
}

void ProgramRunner::setEnvironment(const QString& name, const QString& value)
{
    environment_.insert(name, value);
}

void ProgramRunner::unsetEnvironment(const QString& name)
{
    environment_.remove(name);
}

void ProgramRunner::setProgram(const QString& program, const QStringList& leadingArguments)
{
    program_ = program;
    leadingArguments_ = leadingArguments;
}

bool ProgramRunner::start(const QStringList& arguments)
{
    if (!valid_) {
        return false;
    }
    output_.clear();
    // The environment is copied at each start, so setEnvironment after start() only affects the
    // next run.
    process_.setProcessEnvironment(environment_);
    process_.setWorkingDirectory(root_.path());
    // With no program set, the copied velmora binary runs; otherwise the set program runs with its
    // leading arguments ahead of these.
    if (program_.isEmpty()) {
        process_.start(programFolder() + "/velmora", arguments);
    } else {
        process_.start(program_, leadingArguments_ + arguments);
    }
    return process_.waitForStarted(10000);
}

bool ProgramRunner::waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired() || process_.state() == QProcess::NotRunning) {
            // The condition is checked once more, so one that came true at the deadline or at exit
            // still counts.
            return condition();
        }
        // Sleeps a little and notices an early end of the program.
        process_.waitForFinished(20);
    }
    return true;
}

bool ProgramRunner::waitForFile(const QString& path, int timeoutMs)
{
    return waitFor([&] { return QFileInfo::exists(path); }, timeoutMs);
}

bool ProgramRunner::sendSignal(int signalNumber)
{
    const qint64 pid = process_.processId();
    // processId() is 0 when no process runs, so the call returns false instead of sending a
    // signal.
    return pid > 0 && ::kill(pid_t(pid), signalNumber) == 0;
}

std::optional<int> ProgramRunner::waitForExit(int timeoutMs)
{
    // There is no value on a timeout or when the process crashed.
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(timeoutMs)) {
        return std::nullopt;
    }
    if (process_.exitStatus() != QProcess::NormalExit) {
        return std::nullopt;
    }
    return process_.exitCode();
}

QByteArray ProgramRunner::output()
{
    // readAll drains the buffer, so output_ keeps everything read since start().
    output_ += process_.readAll();
    return output_;
}

} // namespace velmora::test
