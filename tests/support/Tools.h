#pragma once
// Small helpers for tests: running command-line tools and making fixtures at test time.

#include <QString>
#include <QStringList>

namespace velmora::test {

struct ToolResult
{
    int exitCode = -1; // -1 when the tool could not be started or timed out
    QByteArray output; // standard output and standard error, merged
};

// Runs a program with an argument list (never a shell string) and waits for it.
ToolResult runTool(const QString& program, const QStringList& args, int timeoutMs = 120000);

// Writes a sine tone with the ffmpeg tool. The container and codec follow the file's
// extension unless extraArgs name them. Amplitude is a linear factor of full scale.
// Fails the current test (and returns false) when ffmpeg fails.
bool makeTone(const QString& path, double frequencyHz, double seconds, int rate = 44100,
              int channels = 2, const QStringList& extraArgs = {}, double amplitude = 0.5);

// Writes a 3 s stereo WAV at 44.1 kHz: 440 Hz for 1.5 s, then 880 Hz (whole cycles at the
// change, so the wave runs on). Tells a seek's old place from its new one by ear.
bool makeTwoTones(const QString& path);

// The program folder the build made (build/bin).
QString programFolder();

} // namespace velmora::test
