#pragma once
// Runs the real program for end-to-end tests: a private copy of the program folder, a private
// home and runtime folder, no display, no sound server and no desktop buses.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <optional>

namespace velmora::test {

// Not thread-safe; one test thread drives it. Every wait polls and gives up after its timeout.
class ProgramRunner
{
public:
    // Copies the build's program folder into a fresh temporary folder and prepares the
    // environment: QT_QPA_PLATFORM=offscreen, VELMORA_AUDIO_OUTPUT=null, HOME and the XDG
    // folders inside the temporary folder, and bus addresses that lead nowhere.
    ProgramRunner();
    // Kills the program if it still runs.
    ~ProgramRunner();

    ProgramRunner(const ProgramRunner&) = delete;
    ProgramRunner& operator=(const ProgramRunner&) = delete;

    bool isValid() const { return valid_; } // false when the copy failed
    QString programFolder() const;          // the copy; velmora runs from here
    QString homeFolder() const;
    QString runtimeFolder() const;
    // Where the program keeps its data when its own folder takes no new file.
    QString perUserDataFolder() const;

    // Changes the program's environment; takes effect at the next start().
    void setEnvironment(const QString& name, const QString& value);
    void unsetEnvironment(const QString& name);

    // Runs `program` with `leadingArguments` before start()'s instead of the copy's velmora
    // (an installed program, or velmora under another user); takes effect at the next start().
    void setProgram(const QString& program, const QStringList& leadingArguments = {});

    bool start(const QStringList& arguments = {});
    qint64 processId() const { return process_.processId(); }
    // Polls condition until it holds; false when the time runs out or the program ended first.
    bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000);
    bool waitForFile(const QString& path, int timeoutMs = 10000);
    bool sendSignal(int signalNumber);
    // The exit code of a normal exit; nothing after a crash, a kill or when the time runs out.
    std::optional<int> waitForExit(int timeoutMs = 10000);
    // Standard output and standard error so far, merged.
    QByteArray output();

private:
    QTemporaryDir root_;
    QProcessEnvironment environment_;
    QProcess process_;
    QString program_;
    QStringList leadingArguments_;
    QByteArray output_;
    bool valid_ = false;
};

} // namespace velmora::test
