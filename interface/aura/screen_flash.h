// The white flash over the whole screen: a box in the design frame that
// fades in, holds and fades out, running on its scene's advance and removing
// itself at the end; and the flash form of an effect request.
#pragma once

#include "effect/engine/effect_dispatcher.h"

namespace vessik::core {
class core_t;
}

namespace vessik::Interface {

// Fade-in and hold: 0 slow (0.1 s, 0.3 s), 1 normal (0.1 s, 0.1 s), 2 at once.
enum ScreenFlashSpeed : int { kFlashSlow = 0, kFlashNormal = 1, kFlashAtOnce = 2 };

// Starts a flash in `core` and lets go of it: the core's suicide list keeps it
// until its fade-out of `fade_out` seconds has ended.
void playScreenFlash(core::core_t& core, ScreenFlashSpeed speed, double fade_out);

// The flash a request stands for: speed 0 when its value (as a float) is
// below -0.01, 2 above 0.01, else 1; its height word as the fade-out seconds.
void flash_from_block(core::core_t& core, const EffectRequest& block);

// The speed flash_from_block takes from a value.
ScreenFlashSpeed flash_speed_of(float value);

}  // namespace vessik::Interface
