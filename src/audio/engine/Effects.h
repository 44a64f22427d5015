#pragma once
// The library's effects (peaking EQ band, reverb) as members of a channel's processing
// chain. Parameters are set and read under the chain's mutex, on whatever thread asks;
// processing runs on the thread that reads the source.

#include "audio/AudioLibrary.h"
#include "audio/dsp/PeakingEq.h"
#include "audio/dsp/Reverb.h"

#include <memory>
#include <variant>

namespace velmora::audio::engine {

class Effect
{
public:
    Effect(FxType type, int rate, int channels);

    FxType type() const { return type_; }
    void process(float* interleaved, size_t frames);
    void reset();

    bool get(PeakingEqParameters& out) const;
    bool set(const PeakingEqParameters& in);
    bool get(ReverbParameters& out) const;
    bool set(const ReverbParameters& in);

private:
    FxType type_;
    std::unique_ptr<dsp::PeakingEq> eq_;
    std::unique_ptr<dsp::Reverb> reverb_;
};

} // namespace velmora::audio::engine
