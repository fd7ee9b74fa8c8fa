/*
 * Starts whole columns of level rings and rising motes in a single call and keeps no state
 * afterwards. The staggering comes from negative start times: all particles are registered at
 * once, and one whose time is -0.3 begins 0.3 s later. SpawnRingColumnCircle combines the other
 * two functions, placing the columns first and then sending motes up through the middle one in
 * waves.
 */
#include "effect/marks/ring_columns.h"

#include <cmath>
#include <cstdint>

#include "effect/engine/sound_effect.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"

namespace {

using namespace particle_recipe;

constexpr std::int32_t kLayer = 5;
constexpr float kUp[3] = {0, 1, 0};

}  // namespace

void SpawnRingColumn(const float* position, const char* texture, float size, float height) {
    for (int i = 0; i < 10; ++i) {
        const float at[3] = {position[0], position[1] + float(i) / 10 * height, position[2]};
        const float angle = 0.06f * float(i);
        // Both switches off: the ring lies level and turns about the up axis.
        CPrimitive* ring = Register(
            texture, new CPrimitive(Start(at, size, angle, 0x502828c8), kLayer, 0, kUp, 1.4));
        if (ring == nullptr) continue;
        SetChannel(ring->angleChannel, TweenFloatTo, EaseLinear, {angle + 0.4f});
        Envelope(*ring, 0.1f, 0.7f);
        ring->zEnable = 1;
        // Ring 9 waits 0.54 s and then lives 1.4 s, so the column is gone after about 1.94 s.
        ring->time = -0.06 * i;
    }
}

void SpawnColumnMote(const float* position, float radius, float height, float moteSize,
                     double delay) {
    const double life = 0.8 + 0.3999999999999999 * RandomUnit();
    const float a = kTwoPi * U();
    // Stretches the disc by up to a fifth, so some motes rise just outside the given radius.
    const float k = 1.0f + 0.20000005f * U();
    // The square root spreads the motes evenly over the disc.
    const float rho = std::sqrt(U()) * k * radius;
    const float at[3] = {position[0] + rho * std::cos(a), position[1] + height / 5,
                         position[2] + rho * std::sin(a)};
    CBillboard* mote =
        Register("ball_02", new CBillboard(life, Start(at, 0, 0, 0x646464c8), kLayer));
    if (mote == nullptr) return;
    SetChannel(mote->sizeChannel, TweenVec2To, EaseLinear, {moteSize, 4 * moteSize});
    // Starting at a fifth of the height and rising at least 0.8 of it, each mote gets to the
    // column's top or beyond: for height 9, from 1.8 to between 9 and 16.2.
    const float rise = (0.8f + 0.8f * U()) * height;
    SetChannel(mote->positionChannel, TweenVec3To, EaseLinear, {at[0], at[1] + rise, at[2]});
    Envelope(*mote, 0.1f, 0.8f);
    mote->zEnable = 1;
    mote->time = -delay;
}

void SpawnRingColumnCircle(const float* position, float size) {
    for (int i = 0; i < 5; ++i) {
        // A fifth of a full turn, 72 degrees, in radians; column 0 stands on the +z side.
        const float a = float(i) * 1.2566371f;
        const float at[3] = {position[0] + 0.6f * size * std::sin(a), position[1],
                             position[2] + 0.6f * size * std::cos(a)};
        SpawnRingColumn(at, "s_ring0", 0.4f * size, 9.0f);
    }
    SpawnRingColumn(position, "circle_04", size, 9.0f);
    // Ten waves of three motes, the last one 0.45 s after the first.
    for (int j = 0; j < 10; ++j)
        for (int n = 0; n < 3; ++n) SpawnColumnMote(position, size, 9.0f, size / 6, 0.05 * j);
    for (const char* sound : {"ef805", "ef071", "ef108", "ef107"}) PlaySoundEffect(sound, 100, 0);
}
