/*
 * Converts interleaved float audio of any rate and channel count into interleaved stereo float at
 * the output rate, into one fixed buffer that output() exposes. The constructor decides once
 * whether the source can skip libswresample: equal rates with one or two channels take a copy
 * path, and everything else goes through an SwrContext opened by open(). process() fills out_ on
 * either path and returns the frames written. pendingInputFrames() and clear() only touch the
 * resampler on the converting path.
 */
#include "Resampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace velmora::audio::engine {

Resampler::Resampler(int inRate, int channels, int outRate)
    : inRate_(inRate), channels_(channels), outRate_(outRate),
      direct_(inRate == outRate && channels <= 2)
{
    // Room for 65536 stereo frames; both paths cap one call's output at this size / 2.
    out_.resize(size_t(2 * 65536));
    if (!direct_) {
        ok_ = open();
    }
}

Resampler::~Resampler()
{
    swr_free(&swr_);
}

bool Resampler::open()
{
    AVChannelLayout in{};
    av_channel_layout_default(&in, channels_);
    // The output layout is always stereo, whatever the input layout.
    AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
    if (channels_ == 1) {
        // Mono plays at full level on both sides, not 3 dB down.
        in = AV_CHANNEL_LAYOUT_MONO;
    }
    if (swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_FLT, outRate_, &in, AV_SAMPLE_FMT_FLT,
                            inRate_, 0, nullptr) < 0) {
        return false;
    }
    if (channels_ == 1) {
        // With stride 1 and one input channel, each of the two output rows takes the mono input at
        // gain 1.0.
        const double matrix[2] = {1.0, 1.0};
        swr_set_matrix(swr_, matrix, 1);
    }
    return swr_init(swr_) >= 0;
}

int64_t Resampler::process(const float* in, int64_t frames)
{
    if (direct_) {
        // Input past 65536 frames is not copied here; the smaller return value tells the caller
        // how many were taken.
        frames = std::min<int64_t>(frames, int64_t(out_.size()) / 2);
        if (channels_ == 2) {
            std::copy_n(in, size_t(frames * 2), out_.data());
        } else {
            for (int64_t i = 0; i < frames; ++i) {
                out_[size_t(2 * i)] = in[i];
                out_[size_t(2 * i + 1)] = in[i];
            }
        }
        return frames;
    }
    if (!ok_) {
        return 0;
    }
    uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(out_.data())};
    const uint8_t* inPlanes[1] = {reinterpret_cast<const uint8_t*>(in)};
    // The sample format is packed float, so one plane carries all interleaved channels; a null
    // input makes swr_convert flush its buffered samples.
    const int got =
        swr_convert(swr_, outPlanes, int(out_.size() / 2), in ? inPlanes : nullptr, int(frames));
    // A negative error code becomes zero frames.
    return std::max(got, 0);
}

double Resampler::pendingInputFrames() const
{
    if (direct_ || !swr_) {
        return 0.0;
    }
    // With the input rate as the time base, the delay comes back in input frames.
    return double(swr_get_delay(swr_, inRate_));
}

void Resampler::clear()
{
    if (!direct_ && swr_) {
        // Closing and re-initialising drops the buffered samples, and ok_ follows the result of
        // the re-init.
        swr_close(swr_);
        ok_ = swr_init(swr_) >= 0;
    }
}

} // namespace velmora::audio::engine
