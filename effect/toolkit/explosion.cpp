/*
 * Emits fire puffs around a point for a set time and combines that emitter with waves, smoke and
 * sound into one explosion. Each update turns the elapsed step into emission ticks and spawns four
 * puffs per tick; Direction gives the heading, and the radius mode decides the distance. Puffs are
 * separate billboards with their own lives, so the emitter keeps only a count of them.
 */
#include "effect/toolkit/explosion.h"

#include <algorithm>
#include <cmath>

#include "core/random_engine.h"
#include "effect/engine/effect_class_kit.h"
#include "effect/engine/sound_effect.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/smoke_effects.h"
#include "effect/toolkit/wave_models.h"

namespace efEffect {

using namespace particle_recipe;

namespace {

constexpr std::int32_t kPuffLayer = 5;

}  // namespace

CExplode::CExplode(const float* position_, float puffScale_, float innerRadius_, float outerRadius_,
                   std::uint8_t ball_, std::uint32_t colour_, std::int32_t group_,
                   std::uint8_t depthTest_, double duration_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      duration(duration_),
      puffScale(puffScale_),
      innerRadius(innerRadius_),
      outerRadius(outerRadius_),
      ball(ball_),
      colour(colour_),
      group(group_),
      interval(ball_ != 0 ? 0.05 : 0.1),
      depthTest(depthTest_) {
    std::copy_n(position_, 3, position.begin());
    LoadTextureList(textures, {"explo_00"});
}

void CExplode::SpawnPuff(const float* point) {
    ++puffCount;
    const std::uint32_t w = vessik::core::random_u32();
    const float angle = U() * kTwoPi;
    const double life = 0.6 + 0.3 * Unit();
    const float rise = U() * 0.4f * puffScale;
    const float k = (0.7f + 0.7f * U()) * puffScale;
    // Scales the colour's alpha by 100/255 to 199/255, so puffs vary in density: an alpha of 200
    // gives 78 at the least and 156 at the most.
    const std::uint32_t alpha = (colour >> 24) * (100 + w % 100) / 255;
    auto* puff = Register(
        "explo_00",
        new CBillboard(life, Start(point, 0, 0, angle, WithAlpha(colour, alpha)), kPuffLayer));
    if (puff == nullptr) return;
    puff->colour &= 0x00FFFFFFu;  // shown once the envelope runs
    SetChannel(puff->positionChannel, TweenVec3By, EaseLinear, {0, rise, 0});
    SetChannel(puff->sizeChannel, TweenVec2To, EaseRoot4, {k, k});
    Envelope(*puff, 0, 0.6f);
    // While g_effectHold is nonzero the puff keeps the update mask it was built with; the draw
    // mask follows `group` either way.
    if (g_effectHold == 0) puff->updateMask = static_cast<std::uint32_t>(group);
    puff->drawMask = static_cast<std::uint32_t>(group);
    puff->zEnable = depthTest;
}

void CExplode::Direction(float out[3]) {
    if (ball != 0) {
        RandomDirection(out);
        return;
    }
    const float bearing = U() * kTwoPi;
    out[0] = std::cos(bearing);
    out[1] = 0;
    out[2] = std::sin(bearing);
}

bool CExplode::Update(double dt) {
    // Leaving here also keeps a zero duration out of the division in the growing mode.
    if (duration == 0) return false;
    const std::int64_t due = EmissionTicks(time, dt, interval);
    if (outerRadius == kFixedRadius) {
        for (std::int64_t n = 0; n < 4 * due; ++n) {
            // The square root spreads puffs evenly over a disc's area: a draw of 0.25 lands at
            // half the radius, which encloses a quarter of the disc.
            const float distance = std::sqrt(U()) * innerRadius;
            float dir[3];
            Direction(dir);
            const float at[3] = {position[0] + dir[0] * distance, position[1] + dir[1] * distance,
                                 position[2] + dir[2] * distance};
            SpawnPuff(at);
        }
    } else {
        for (std::int64_t i = 0; i < due; ++i) {
            // Uses each tick's own moment, not the end of the step. With time 0.3, dt 0.1 and
            // duration 0.5, tick 0 gives 0.4, so radii 0 to 5 yield a ring at 2.
            const auto grown = static_cast<float>((time - dt + double(i) * interval) / duration);
            const float rho = innerRadius + (outerRadius - innerRadius) * grown;
            for (int puff = 0; puff < 4; ++puff) {
                float dir[3];
                Direction(dir);
                const float distance = (1.2f - 0.4f * U()) * rho;
                const float at[3] = {position[0] + dir[0] * distance,
                                     position[1] + dir[1] * distance,
                                     position[2] + dir[2] * distance};
                SpawnPuff(at);
            }
        }
    }
    // The emitter outlasts its duration until a first puff was attempted, so a short one still
    // shows something.
    if (puffCount == 0) return true;
    return duration > time;
}

}  // namespace efEffect

void SpawnExplosion(const float* position, std::uint32_t colour, float size) {
    SpawnWaveModel(position, 0x506464c8, 2.4f * size, 0x64c85032, 1.0f, 0.6);
    if (CEffectModel* late =
            SpawnWaveModel(position, 0x506464c8, 2.4f * size, 0x64c85032, 1.0f, 0.6))
        late->time = -0.07;
    const float smokeAt[3] = {position[0], position[1] + size / 8, position[2]};
    for (int i = 0; i < 2; ++i) {
        auto* smoke =
            new efEffect::CSmoke(smokeAt, 1.0f, 0, 1.2f * size, 0x78f0f0f0, nullptr, 0.012);
        smoke->time = 0.2;
    }
    // Puff scale stays within 3.8 to 6.5 and the duration stops at 0.8 s: size 5 gives 3.8 (from
    // 3.5) and 0.5 s, size 10 gives 6.5 and 0.8 s.
    new efEffect::CExplode(position, std::max(3.8f, std::min(6.5f, 0.7f * size)), 0, size, 0,
                           colour, -1, 0, std::min(0.8, 0.1 * double(size)));
    PlaySoundEffect("ef060", 100, 0);
    PlaySoundEffect("ef061", 100, 0);
}
