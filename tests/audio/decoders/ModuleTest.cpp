// The FFmpeg decoders' module, loaded at run time: a file that is not this build's module is
// refused with a reason and never called; the built one decodes.

#include "DecoderTestSupport.h"
#include "Tools.h"
#include "audio/decoders/FfmpegModule.h"

#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using velmora::audio::DecoderFamily;
using velmora::audio::detail::FfmpegModule;
using velmora::audio::detail::ffmpegModule;
using velmora::audio::detail::loadFfmpegModule;

namespace {

TEST(FfmpegModuleLoad, AFileThatIsNotThisBuildsModuleIsRefusedWithItsReason)
{
    // Every case's files live in this directory, which QTemporaryDir removes when it goes out of
    // scope.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString garbage = dir.filePath("velmora-ffmpeg.so");
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));
    }
    // Each case pairs a file with the text its refusal reason must contain: the file's own name
    // when it cannot be opened or loaded at all, otherwise the module mismatch message.
    const struct
    {
        const char* what;
        std::string file;
        std::string reason;
    } cases[] = {
        {"missing", dir.filePath("gone.so").toStdString(), "gone.so"},
        {"not a library", garbage.toStdString(), "velmora-ffmpeg.so"},
        {"another library", "libz.so.1", "not this program's FFmpeg module"},
        {"another build's module", VELMORA_STALE_MODULE, "not this program's FFmpeg module"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string reason;
        // A refused file must yield a null module and also fill in the reason.
        EXPECT_EQ(loadFfmpegModule(c.file, reason), nullptr);
        EXPECT_THAT(reason, ::testing::HasSubstr(c.reason));
    }
}

TEST(FfmpegModuleLoad, TheBuiltModuleIsTheOneTheDecodersUseAndItDecodes)
{
    std::string reason;
    const FfmpegModule* module = loadFfmpegModule(VELMORA_BIN_DIR "/velmora-ffmpeg.so", reason);
    ASSERT_NE(module, nullptr) << reason;
    // The test expects the explicitly loaded module to be the very table the decoders already use,
    // not a second copy.
    EXPECT_EQ(module, ffmpegModule());

    const QString path = velmora::test::fixtureDir() + "/module-tone.flac";
    ASSERT_TRUE(velmora::test::makeTone(path, 440, 0.5, 22050, 1));
    // The module's own open entry is called directly, without going through openDecoder.
    auto opened = module->open(path.toStdString(), DecoderFamily::Flac);
    ASSERT_NE(opened.decoder, nullptr) << int(opened.error);
    EXPECT_EQ(opened.decoder->rate(), 22050);
    EXPECT_EQ(opened.decoder->channels(), 1);
    // 0.5 s at 22050 Hz is 11025 frames, and the lossless FLAC must report it exactly.
    EXPECT_EQ(opened.decoder->lengthFrames(), 11025);
}

} // namespace
