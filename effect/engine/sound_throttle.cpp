// The effect sounds' volume percent and repeat block.
#include "effect/engine/sound_throttle.h"

#include <iterator>

// Each name maps to the seconds left of its block, so a name may start only while it has no entry
// here.
std::int32_t g_volumePercent = 100;
std::map<std::string, double> g_soundThrottle;

bool SoundThrottle(const std::string& name) {
    // try_emplace leaves an existing entry as it is, so a refused repeat does not lengthen the
    // block.
    return g_soundThrottle.try_emplace(name, kSoundRepeatBlock).second;
}

void AgeSoundThrottle(double dt) {
    for (auto it = g_soundThrottle.begin(); it != g_soundThrottle.end();)
        it = (it->second -= dt) <= 0 ? g_soundThrottle.erase(it) : std::next(it);
}

void ResetEffectSounds() {
    g_soundThrottle.clear();
    g_volumePercent = 100;
}
