#pragma once
// The sound shaping's view of the menu: the effect switches' check marks and the library
// engine's entry. User-interface thread only.

#include "playback/SoundShaping.h"

namespace velmora {

class PlayerActions;

class EffectSwitches : public playback::SoundShapingHost
{
public:
    // The actions must outlive this object.
    explicit EffectSwitches(PlayerActions& actions) : actions_(actions) {}

    bool effectChecked(playback::DspEffects::Kind kind) const override;
    void switchToLibraryEngine() override;

private:
    PlayerActions& actions_;
};

} // namespace velmora
