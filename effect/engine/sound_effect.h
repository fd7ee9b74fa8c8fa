// The effect sounds: played at once or after a delay through a one-shot
// effect, at the volume of the effect that started them, with a repeat block
// that keeps one sound name from starting twice within 0.05 s. Main thread
// only.
#pragma once

#include <cstdint>
#include <string>

#include "effect/engine/effect_list.h"
#include "effect/engine/sound_throttle.h"

// Plays the effect sound `name` (resource category 8) at `volumePercent` of
// g_volumePercent of the scaled sound-effect volume. A delay above 0 leaves
// it to a CSoundEffect: the result says whether one was made. Otherwise the
// result is 1 when nothing plays (blocked name, silent sound effects or a
// volume percent of 0), else the sound creation's status (negative on
// failure).
std::int32_t PlaySoundEffect(const char* name, std::int32_t volumePercent, double delay);

// A sound that plays when its delay runs out, then finishes.
class CSoundEffect final : public CEffect {
public:
    CSoundEffect(const char* name, std::int32_t soundPercent, double delay);
    bool Update(double dt) override;

    std::string name;
    std::int32_t soundPercent;
};
