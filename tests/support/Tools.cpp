/*
 * Runs external tools to completion under a time limit and uses ffmpeg through that runner to
 * generate sine-tone fixtures from the lavfi aevalsrc source. runTool starts the process with
 * merged output channels, waits separately for it to start and to finish, and kills a tool that
 * runs too long. makeTone and makeTwoTones build the ffmpeg argument list and report a nonzero
 * exit as a failed test expectation. programFolder returns a path fixed when the test binary is
 * compiled.
 */
#include "Tools.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace velmora::test {

ToolResult runTool(const QString& program, const QStringList& args, int timeoutMs)
{
    ToolResult result;
    QProcess process;
    // Merged channels let one readAll collect standard output and standard error together.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    // A program that never starts leaves exitCode at -1 and output empty.
    if (!process.waitForStarted(timeoutMs)) {
        return result;
    }
    // The finish wait gets the full timeout again, so a run can take up to twice timeoutMs. On
    // overrun the tool is killed and reaped, and whatever it printed is kept, but exitCode stays
    // -1.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.output = process.readAll();
        return result;
    }
    result.output = process.readAll();
    // A crash is also reported as -1, so callers cannot tell it from a timeout by the code alone.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

bool makeTone(const QString& path, double frequencyHz, double seconds, int rate, int channels,
              const QStringList& extraArgs, double amplitude)
{
    // One expression per channel: letting ffmpeg upmix mono would lower the level by 3 dB.
    const QString wave =
        QStringLiteral("%1*sin(2*PI*%2*t)").arg(amplitude, 0, 'f', 6).arg(frequencyHz, 0, 'f', 3);
    QStringList perChannel;
    // For example, with 2 channels this gives two copies of "0.500000*sin(2*PI*440.000*t)", which
    // are later joined with '|'.
    for (int c = 0; c < channels; ++c) {
        perChannel << wave;
    }
    // s is the sample rate and d the duration. For example, 1 s at 44100 Hz in stereo gives
    // aevalsrc=<wave>|<wave>:s=44100:d=1.000.
    const QString source = QStringLiteral("aevalsrc=%1:s=%2:d=%3")
                               .arg(perChannel.join('|'))
                               .arg(rate)
                               .arg(seconds, 0, 'f', 3);
    // -y overwrites an existing file. extraArgs come after the input and before the output path,
    // so they act as output options such as a codec or container.
    QStringList args{
        "-v", "error", "-y", "-f", "lavfi", "-i", source, "-ac", QString::number(channels)};
    args += extraArgs;
    args << path;
    const ToolResult result = runTool(QStringLiteral("ffmpeg"), args);
    // EXPECT rather than ASSERT, so the test goes on and the caller decides from the returned
    // bool.
    EXPECT_EQ(result.exitCode, 0) << "ffmpeg failed for " << path.toStdString() << ": "
                                  << result.output.toStdString();
    return result.exitCode == 0;
}

bool makeTwoTones(const QString& path)
{
    // The backslashes escape the commas inside if() so the filter parser does not split the
    // expression there. lt(t,1.5) picks 440 Hz before 1.5 s and 880 Hz after.
    const QString wave = QStringLiteral("0.5*sin(2*PI*if(lt(t\\,1.5)\\,440\\,880)*t)");
    const ToolResult result =
        runTool(QStringLiteral("ffmpeg"),
                {"-v", "error", "-y", "-f", "lavfi", "-i",
                 QStringLiteral("aevalsrc=%1|%1:s=44100:d=3").arg(wave), "-ac", "2", path});
    EXPECT_EQ(result.exitCode, 0) << "ffmpeg failed for " << path.toStdString() << ": "
                                  << result.output.toStdString();
    return result.exitCode == 0;
}

QString programFolder()
{
    // VELMORA_BIN_DIR is a compile-time definition, so the path is fixed when the test is built.
    return QStringLiteral(VELMORA_BIN_DIR);
}

} // namespace velmora::test
