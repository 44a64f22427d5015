// The equaliser and reverb formulas, tempo, and the DSP effects' load and unload, on real
// channels of the audio library.
#include "audio/AudioLibrary.h"
#include "playback/DspEffects.h"
#include "playback/Equalizer.h"
#include "playback/Tempo.h"
#include "settings/SettingsStore.h"

#include "Tools.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

using namespace velmora;
using namespace velmora::playback;

namespace {

TEST(EqualizerFormulas, BandGainAndReverbMixForSliderPositions)
{
    const struct
    {
        int position;
        float gain;
    } bands[] = {{0, 15.0f}, {7, 8.0f}, {15, 0.0f}, {30, -15.0f}};
    for (const auto& b : bands) {
        EXPECT_EQ(bandGainDb(b.position), b.gain) << b.position;
    }
    const struct
    {
        int position;
        float mix;
    } reverbs[] = {{0, 0.0f}, {5, -1.5f}, {10, -12.0f}, {15, -40.5f}, {20, -96.0f}};
    for (const auto& r : reverbs) {
        EXPECT_FLOAT_EQ(reverbMixDb(r.position), r.mix) << r.position;
    }
}

class OnChannels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        tone = dir.filePath("tone.wav");
        ASSERT_TRUE(test::makeTone(tone, 440, 1.0));
        source = audio::openFile(QFile::encodeName(tone).toStdString(),
                                 audio::DecoderFamily::General, audio::kDecode);
        ASSERT_NE(source, 0u);
    }
    void TearDown() override
    {
        audio::freeStream(source);
        audio::free();
    }

    // The next `frames` frames of the decoding source, through its chain, as 16-bit samples.
    std::vector<int16_t> decode(int frames)
    {
        std::vector<int16_t> out(size_t(frames) * 2);
        const int64_t got = audio::getData(source, out.data(), uint32_t(out.size() * 2));
        out.resize(got > 0 ? size_t(got / 2) : 0);
        return out;
    }
    static double level(const std::vector<int16_t>& s)
    {
        double sum = 0;
        for (int16_t v : s) {
            sum += double(v) * v;
        }
        return std::sqrt(sum / double(s.size())) / 32768.0;
    }

    QTemporaryDir dir;
    QString tone;
    audio::Handle source = 0;
};

TEST_F(OnChannels, EqualizerGuncellePutsTheStoredSlidersOnTheEffectsAndKeepsTheRest)
{
    SettingsStore settings(dir.filePath("settings.ini"));
    settings.writeInteger("Equalizer1", 0);
    settings.writeInteger("Equalizer2", 30);
    settings.writeInteger("Equalizer4", 10); // Equalizer3 absent: 15

    EffectHandles fx;
    const float centres[3] = {125.0f, 1000.0f, 8000.0f};
    for (int i = 0; i < 3; ++i) {
        fx.bands[i] = audio::setFx(source, audio::FxType::PeakingEq, 1);
        ASSERT_TRUE(
            audio::setFxParameters(fx.bands[i], audio::PeakingEqParameters{centres[i], 18, 0}));
    }
    fx.reverb = audio::setFx(source, audio::FxType::Reverb, 1);
    ASSERT_TRUE(audio::setFxParameters(fx.reverb, audio::ReverbParameters{0, -96, 1200, 0.1f}));

    EqualizerGuncelle(settings, fx);

    const float gains[3] = {15.0f, -15.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        audio::PeakingEqParameters band;
        ASSERT_TRUE(audio::getFxParameters(fx.bands[i], band));
        EXPECT_FLOAT_EQ(band.gain, gains[i]) << i;
        EXPECT_FLOAT_EQ(band.center, centres[i]) << i;
        EXPECT_FLOAT_EQ(band.bandwidth, 18.0f) << i;
    }
    audio::ReverbParameters reverb;
    ASSERT_TRUE(audio::getFxParameters(fx.reverb, reverb));
    EXPECT_FLOAT_EQ(reverb.reverbMix, -12.0f);
    EXPECT_FLOAT_EQ(reverb.reverbTime, 1200.0f);
    EXPECT_FLOAT_EQ(reverb.highFreqRtRatio, 0.1f);
    EXPECT_FLOAT_EQ(reverb.inGain, 0.0f);

    // Effects of a channel that is gone are passed over.
    audio::freeStream(source);
    source = 0;
    EqualizerGuncelle(settings, fx);
}

TEST_F(OnChannels, BassTempoDegistirSetsTempoPitchAndRateOnTheTempoStream)
{
    ASSERT_TRUE(audio::init(0, 44100)); // "No sound"
    const audio::Handle tempo = audio::createTempoStream(source, audio::kFreeSource);
    ASSERT_NE(tempo, 0u);
    source = 0; // the tempo stream owns it now
    BassTempoDegistir(tempo, TempoState{-30, 4, 22000});
    float value = 0;
    ASSERT_TRUE(audio::getAttribute(tempo, audio::Attribute::Tempo, value));
    EXPECT_EQ(value, -30.0f);
    ASSERT_TRUE(audio::getAttribute(tempo, audio::Attribute::TempoPitch, value));
    EXPECT_EQ(value, 4.0f);
    ASSERT_TRUE(audio::getAttribute(tempo, audio::Attribute::TempoFreq, value));
    EXPECT_EQ(value, 22000.0f);
    audio::freeStream(tempo);
}

// Rotation scales the sides by sin a and cos a: together by 0.707, whatever the angle. One
// instance gives -3 dB; two would give -6 dB near the start (pi/4). 2205 frames are 22 whole
// periods of the tone.
TEST_F(OnChannels, AnEffectLoadedTwiceRunsOnceAndUnloadingTakesItOut)
{
    ASSERT_TRUE(audio::init(0, 44100)); // "No sound"
    const double dry = level(decode(2205));
    DspEffects effects;
    ASSERT_TRUE(effects.RotateLoad(source));
    ASSERT_TRUE(effects.RotateLoad(source));
    EXPECT_TRUE(effects.attached(DspEffects::Kind::Rotate));
    EXPECT_NEAR(level(decode(2205)) / dry, std::sqrt(0.5), 0.01);
    effects.RotateUnload();
    EXPECT_FALSE(effects.attached(DspEffects::Kind::Rotate));
    EXPECT_NEAR(level(decode(2205)) / dry, 1.0, 0.01);

    // Once wrapped, the player knows the channel by its tempo stream; freeing it takes the
    // effects with it, and unloading afterwards is harmless.
    const audio::Handle tempo = audio::createTempoStream(source, audio::kFreeSource);
    ASSERT_NE(tempo, 0u);
    source = 0;
    ASSERT_TRUE(effects.EchoLoad(tempo));
    ASSERT_TRUE(effects.FlangerLoad(tempo));
    EXPECT_TRUE(effects.attached(DspEffects::Kind::Echo));
    effects.EchoUnload();
    EXPECT_FALSE(effects.attached(DspEffects::Kind::Echo));
    audio::freeStream(tempo);
    EXPECT_FALSE(effects.attached(DspEffects::Kind::Flanger));
    effects.FlangerUnload();
    EXPECT_FALSE(effects.RotateLoad(tempo));
}

} // namespace
