#pragma once
// What the benchmarks time with: one clock, and the reference decode every speed figure of a
// decoding step is compared against (the ffmpeg tool decoding the whole file to nothing).

#include <QProcess>
#include <QString>

#include <chrono>

namespace velmora::bench {

using Clock = std::chrono::steady_clock;

inline double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

inline double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// `ffmpeg -v error -i PATH -f null -`; true when it decoded the file without an error.
inline bool ffmpegDecodesToNull(const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-f", "null", "-"});
    return ffmpeg.waitForFinished(600000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

} // namespace velmora::bench
