// The effect sounds and their repeat block.
#include "effect/engine/sound_effect.h"

#include <algorithm>

#include "app/volume_scale.h"
#include "audio_input/direct_sound.h"
#include "vlib/path_table.h"

namespace {

constexpr std::uint32_t kEffectSoundFlags = 0xC0;
constexpr std::int32_t kLayerNone = 16;  // draws nothing
constexpr std::int32_t kModeFreeSlot = 1;

std::int32_t ScaledEffectVolume() {
    return ScaleSoundVolume(effective_volumes().sound);
}

// Plays `name` now at percent x g_volumePercent of the scaled volume; the
// callers have tested the block and the volumes.
std::int32_t PlayNow(const std::string& name, std::int32_t percent, std::int32_t scaled) {
    const std::int64_t share = std::int64_t{percent} * g_volumePercent / 100;
    const auto volume = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{scaled} * share / 100, 0, 10000));
    return CreateSoundByName(CPathTable::Get(path_category::kSound, name.c_str()), volume - 10000,
                             kEffectSoundFlags, /*gain=*/1.0f);
}

}  // namespace

std::int32_t PlaySoundEffect(const char* name, std::int32_t volumePercent, double delay) {
    if (name == nullptr) return 1;
    if (delay > 0) {
        // Owned by the effect list from here on.
        new CSoundEffect(name, volumePercent, delay);
        return 1;
    }
    // Nothing plays, and the answer is still true: callers never told the
    // cases apart.
    if (!SoundThrottle(name)) return 1;
    const std::int32_t scaled = ScaledEffectVolume();
    if (scaled == 0 || g_volumePercent == 0) return 1;
    return PlayNow(name, volumePercent, scaled);
}

CSoundEffect::CSoundEffect(const char* name, std::int32_t soundPercent, double delay)
    : CEffect(kLayerNone, /*updateMask=*/1, /*drawMask=*/1, -delay, kModeFreeSlot),
      name(name),
      soundPercent(soundPercent) {}

bool CSoundEffect::Update(double) {
    if (!SoundThrottle(name)) return false;
    const std::int32_t scaled = ScaledEffectVolume();
    // A g_volumePercent of 0 is not tested here: it plays at the lowest
    // level, as the delayed sounds always have.
    if (scaled != 0) PlayNow(name, soundPercent, scaled);
    return false;
}
