/*
 * Reads the effect switches' check marks for the sound shaping, and reaches the library engine by
 * triggering its menu entry.
 */
#include "app/EffectSwitches.h"

#include "ui/PlayerActions.h"

#include <QAction>

namespace velmora {

bool EffectSwitches::effectChecked(playback::DspEffects::Kind kind) const
{
    switch (kind) {
    case playback::DspEffects::Kind::Rotate:
        return actions_.Rotate1->isChecked();
    case playback::DspEffects::Kind::Echo:
        return actions_.Echo1->isChecked();
    case playback::DspEffects::Kind::Flanger:
        // Flanger, and any value outside the listed cases, reads the flanger's mark after the
        // switch.
        break;
    }
    return actions_.Flanger1->isChecked();
}

void EffectSwitches::switchToLibraryEngine()
{
    actions_.Bass1->trigger();
}

} // namespace velmora
