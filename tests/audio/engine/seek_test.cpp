// A seek heard through the mixer, with this test as both the update thread and the output, on
// a clock counted in output frames: the update thread runs a turn when a control call wakes it
// and again once the nap it asked for has passed in output frames, as the engine's thread
// does. Nothing depends on how loaded the machine is, so the test can say exactly at which
// output frame the new place is heard.
#include "AudioAnalysis.h"
#include "Tools.h"
#include "audio/Decoder.h"
#include "audio/engine/Mixer.h"
#include "audio/engine/Source.h"
#include "audio/engine/Voice.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace velmora::audio;
using namespace velmora::test;

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 441;        // the output mixes in 10 ms blocks
constexpr int64_t kTurn = 22050;   // what one turn of the update thread may make (0.5 s)
constexpr int kRamp = kRate / 200; // the declick ramp, 5 ms

// One voice on the mixer, driven by hand.
class Rig
{
public:
    explicit Rig(const QString& path)
    {
        OpenResult opened = openDecoder(path.toStdString(), DecoderFamily::General);
        if (!opened.decoder) {
            return;
        }
        auto source = std::make_shared<engine::Source>(std::move(opened.decoder), nullptr, false);
        // A tempo stream, as the player plays every file.
        voice = std::make_unique<engine::Voice>(source, true, false, kRate);
        mixer.attach(voice.get());
    }
    ~Rig()
    {
        if (voice) {
            mixer.detach(voice.get());
        }
    }

    // A turn of the update thread: it makes sound while there is room, then naps for as long
    // as the voice asks (within the engine's 2 ms to 0.5 s).
    void turn()
    {
        while (voice->wantsData() && voice->produce(kTurn) > 0) {
        }
        const double nap = std::clamp(voice->secondsUntilWanted(0.5), 0.002, 0.5);
        wakeAt = mixer.mixedFrames() + int64_t(nap * kRate);
    }
    // A control call: its change, then the update thread it wakes.
    template <typename F> void control(F&& change)
    {
        change();
        turn();
    }
    // The output plays `frames` more frames; the update thread's naps end on its clock.
    void output(int64_t frames)
    {
        std::vector<int16_t> block(size_t(kBlock * 2));
        for (int64_t done = 0; done < frames; done += kBlock) {
            if (mixer.mixedFrames() >= wakeAt) {
                turn();
            }
            mixer.mix(block.data(), kBlock);
            heard.samples.insert(heard.samples.end(), block.begin(), block.end());
        }
    }
    // An output that queued far ahead replaces the part not heard yet: the mixing steps back
    // to `frame`, and what was written from there is dropped.
    void rewindTo(int64_t frame)
    {
        mixer.rewindTo(frame);
        heard.samples.resize(size_t(mixer.mixedFrames() * 2));
    }

    std::unique_ptr<engine::Voice> voice;
    engine::Mixer mixer{kRate};
    Pcm heard{kRate, 2, {}};
    int64_t wakeAt = 0;
};

struct SeekCase
{
    const char* name;
    double start;  // where playing starts (s)
    double played; // output played before the seek (s)
    bool refilled; // a turn of the update thread tops the ring up just before the seek
    double rewind; // the output replaces this much of what it queued, at the seek (s)
    int seeks;     // seeks in a row before the output mixes again (a dragged slider)
    double target; // the last seek's place (s)
    float pitch;   // semitones (0: the neutral path, straight into the ring)
};

void PrintTo(const SeekCase& c, std::ostream* os)
{
    *os << c.name;
}

class SeekTest : public ::testing::TestWithParam<SeekCase>
{};

// The stale sound decoded ahead of the old place is dropped at the seek, and the new place's
// sound is made in the turn that the seek wakes: it is heard right behind the old sound's
// ramp out, without a gap, and the position runs on from the target.
TEST_P(SeekTest, TheNewPlaceIsHeardRightBehindTheRampOut)
{
    const SeekCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("two.wav");
    ASSERT_TRUE(makeTwoTones(path));
    Rig rig(path);
    ASSERT_TRUE(rig.voice);
    engine::Voice& voice = *rig.voice;
    const double shift = std::exp2(c.pitch / 12.0);

    rig.control([&] {
        voice.setTempo(0.0f, c.pitch, 0.0f);
        voice.requestSeek(int64_t(c.start * kRate));
        voice.play();
    });
    rig.output(int64_t(c.played * kRate));
    if (c.refilled) {
        rig.turn();
    }
    if (c.rewind > 0) {
        rig.rewindTo(rig.mixer.mixedFrames() - int64_t(c.rewind * kRate));
    }
    int64_t seekAt = 0;
    for (int i = c.seeks; i > 0; --i) {
        if (i < c.seeks) {
            rig.output(kBlock); // each call of a drag is mixed at once (the pulse output)
        }
        // Earlier seeks of a drag go to the other tone, so their sound would show.
        const double place = i == 1 ? c.target : (c.target < 1.5 ? 2.2 : 0.4);
        seekAt = rig.mixer.mixedFrames();
        rig.control([&] { voice.requestSeek(int64_t(place * kRate)); });
    }
    rig.output(kRate / 2);

    // From the end of the ramps on, every 10 ms is the target's tone, loud, for 0.4 s.
    const double tone = (c.target < 1.5 ? 440 : 880) * shift;
    const int64_t from = seekAt + 2 * kRamp;
    for (int64_t at = from; at < from + kRate * 2 / 5; at += kBlock) {
        const std::vector<double> part = extract(rig.heard, -1, at, kBlock);
        ASSERT_GT(rmsDb(part), -15) << "a gap " << at - seekAt << " frames after the seek";
        ASSERT_GT(bandDb(part, kRate, tone * 0.8, tone * 1.2) - rmsDb(part), -1.5)
            << "not the new place's tone " << at - seekAt << " frames after the seek";
    }
    // The position follows the sound heard: the target, plus what was played from it after
    // the ramp out (through the stretcher, as near as its own delay is known).
    const int64_t heardSince = rig.mixer.mixedFrames() - seekAt - kRamp;
    EXPECT_NEAR(double(voice.positionFrames()), c.target * kRate + double(heardSince),
                c.pitch == 0 ? kRamp : kRate / 50);
}

INSTANTIATE_TEST_SUITE_P(
    Seeks, SeekTest,
    ::testing::Values(
        // The start-up's resume: the file plays from its start, its first turn fills the ring,
        // then the stored place is set before the output has mixed anything.
        SeekCase{"ResumeAtAStoredPlace", 0.0, 0.0, false, 0.0, 1, 2.0, 0.0f},
        SeekCase{"BackJustAfterARefill", 1.7, 0.5, true, 0.0, 1, 0.3, 0.0f},
        SeekCase{"ThroughTheTempoStage", 0.0, 0.3, true, 0.0, 1, 2.0, 12.0f},
        // The pulse output steps its queue back to just ahead of what is heard and mixes it
        // again: the ring's read index goes back with it.
        SeekCase{"WhileTheOutputReplacesItsQueue", 0.0, 0.9, true, 0.45, 1, 2.0, 0.0f},
        SeekCase{"ADraggedSlider", 0.0, 0.3, true, 0.3, 4, 2.0, 0.0f}),
    [](const ::testing::TestParamInfo<SeekCase>& info) { return std::string(info.param.name); });

} // namespace
