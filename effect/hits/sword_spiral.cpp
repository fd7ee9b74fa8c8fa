/*
 * Winds two smoke trails outwards from opposite sides of a target and surrounds them with flashes,
 * a spinning attack, waves and sounds. The free function starts everything in one call; the effect
 * object it creates then lays the trails update by update until its duration is over.
 */
#include "effect/hits/sword_spiral.h"

#include <algorithm>
#include <cmath>

#include "effect/engine/effect_class_kit.h"
#include "effect/engine/sound_effect.h"
#include "effect/fire/fire_and_smoke.h"
#include "effect/hits/rotate_attack.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/wave_models.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

}  // namespace

namespace efEffect {

CSwordSkill05::CSwordSkill05(const float* position_, float size_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      size(size_),
      smokeSize(0.2f * size_) {
    std::copy_n(position_, 3, position.begin());
}

bool CSwordSkill05::Update(double dt) {
    const double step = 0.01 / turns;
    for (std::int64_t n = step > 0 ? EmissionTicks(time, dt, step) : 0; n > 0; --n) {
        // Progress comes from the step count, not the clock, so puffs made in one long frame still
        // spread along the curve. With two turns a step is 0.005 s; step 100 gives v = 0.5, one
        // full turn and a radius of 0.75 size.
        const auto v = static_cast<float>(stepsMade * step / duration);
        const float radius = (0.5f + 0.5f * v) * size;
        const float a = turns * kTwoPi * v;
        const float dx = radius * std::sin(a);
        const float dz = radius * std::cos(a);
        for (const float sign : {1.0f, -1.0f}) {
            const float at[3] = {position[0] + sign * dx, position[1], position[2] + sign * dz};
            SpawnThrownSmoke(at, 0xc8c85032, 0.5, smokeSize, 0, 0, 5.0f, 5);
        }
        ++stepsMade;
    }
    return duration > time;
}

}  // namespace efEffect

void SpawnSwordSkill05(const float* position, float size) {
    SpawnPrimitivePuff("circle_11", position, 0.4, 2 * size, 0x64c86432, nullptr);
    if (CBillboard* late =
            SpawnPrimitivePuff("circle_11", position, 0.4, 2 * size, 0x64c86432, nullptr))
        late->time = -0.08;
    SpawnPrimitivePuff("circle_04", position, 0.4, 4 * size, 0x64ffffff, nullptr);
    new efEffect::CRotateAttack(position, size, size / 3, 0xc8c83232, 0xc8c84132, 0xc8c83232, 1.3);
    new efEffect::CSwordSkill05(position, size);
    // All six waves are requested now; their clocks start at 0, -0.2 and so on down to -1, so each
    // waits its turn.
    for (int i = 0; i < 6; ++i)
        if (CEffectModel* wave =
                SpawnWaveModel(position, 0x64969632, 4 * size, 0x64c83232, 1.0f, 0.5))
            wave->time = -0.2 * i;
    for (const char* name : {"ef060", "ef073", "ef704", "ef810"}) PlaySoundEffect(name, 100, 0);
    PlaySoundEffect("ef810", 100, 0.3);
    PlaySoundEffect("ef810", 100, 0.6);
    for (const char* name : {"ef933", "ef063", "ef064", "ef072"}) PlaySoundEffect(name, 100, 0);
}
