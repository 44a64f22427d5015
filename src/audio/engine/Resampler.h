#pragma once
// Turns a channel's float samples (any rate, 1..8 channels) into stereo at the output rate,
// with libswresample. A stereo or mono source already at the output rate is copied (mono
// doubled), bit for bit. Used by the update thread only.

#include <cstdint>
#include <vector>

struct SwrContext;

namespace velmora::audio::engine {

class Resampler
{
public:
    Resampler(int inRate, int channels, int outRate);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    bool valid() const { return ok_; }
    // Stereo in at the output rate: process() would only copy.
    bool passesStereo() const { return direct_ && channels_ == 2; }
    // Converts `frames` frames (nullptr, 0 drains); the stereo result is in output().
    int64_t process(const float* in, int64_t frames);
    const float* output() const { return out_.data(); }
    // Input frames held inside the resampler.
    double pendingInputFrames() const;
    void clear();

private:
    bool open();

    int inRate_;
    int channels_;
    int outRate_;
    bool direct_;
    bool ok_ = true;
    SwrContext* swr_ = nullptr;
    std::vector<float> out_;
};

} // namespace velmora::audio::engine
