/*
 * Places groups of ice spikes and times everything that goes with them. The cluster function works
 * out a foot and an axis for each of nine spikes, hands the crystal to SpawnIceSpike and adds
 * glows, a flash and optional swirls around the same foot. The tower calls it once per level with
 * a growing delay and adds swirls and closing sounds of its own. A delay reaches models and
 * billboards as a negative starting time, and flashes and sounds as an argument.
 */
#include "effect/ice_wind_stone/ice_spike_clusters.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "effect/engine/sound_effect.h"
#include "effect/healing/cross_flash.h"
#include "effect/ice_wind_stone/ice_spikes.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/spray_spawners.h"
#include "platform/gpu/math.h"

namespace {

using namespace particle_recipe;

constexpr std::int32_t kLayer = 5;
constexpr std::int32_t kSwirlLayer = 2;
constexpr std::uint32_t kSwirlColour = 0xc8ffffff;
// Equals the life of the centre spike, the longest of the nine, so the closing sounds fall on its
// shattering.
constexpr double kClosingTime = 0.8;

// A swirl pair at `at`: one growing from 0.4 to 1 of `size`, one from 0.2
// to 0.7, both waiting `delay`.
void SwirlPair(const float* at, double life, float size, double delay) {
    for (CBillboard* swirl :
         {SpawnWindSwirl(life, at, 0.4f * size, size, kSwirlColour, kSwirlLayer),
          SpawnWindSwirl(life, at, 0.2f * size, 0.7f * size, kSwirlColour, kSwirlLayer)})
        if (swirl != nullptr) swirl->time = -delay;
}

// A "ball_02" glow without depth test that fades in and out.
void Glow(const float* at, float size, std::uint32_t colour, double life, double delay) {
    CBillboard* glow = NewBillboard("ball_02", life, Start(at, size, 0, colour), kLayer);
    if (glow == nullptr) return;
    Envelope(*glow, 0.1f, 0.9f);
    glow->time = -delay;
}

// The spike's axis: straight up pushed outwards by `lean` along its offset,
// the push turned by `tilt` about the vertical.
std::array<float, 3> SpikeAxis(const std::array<float, 3>& offset, float lean, float tilt) {
    // The fixed 14 upwards sets how far a lean tips: offset (4, 0, 0) with lean 1 gives (4, 14,
    // 0), about 16 degrees off vertical, and with lean 2.5 about 36. The centre spike, with a zero
    // offset, stays upright.
    gpu::Vector3 axis{lean * offset[0], 14 + lean * offset[1], lean * offset[2]};
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    axis = {axis.x / length, axis.y / length, axis.z / length};
    // Only the direction turns; the foot stays where `offset` puts it, so a tilted ring leans past
    // the centre line like a twist.
    if (tilt != 0) axis = gpu::Vec3TransformNormal(axis, gpu::MatrixRotationY(tilt));
    return {axis.x, axis.y, axis.z};
}

}  // namespace

double SpawnIceSpikeCluster(const float* position, float size, float windSize, float tilt,
                            float lean, float radius, double delay) {
    // The diagonal feet use h on both x and z, so they stand h * sqrt(2) from the centre: 2.83 for
    // a radius of 4.
    const float q = radius, h = radius / 2;
    const std::array<float, 3> offsets[9] = {{0, 0, 0},  {0, 0, q},   {0, 0, -q},
                                             {q, 0, 0},  {-q, 0, 0},  {h, 0, -h},
                                             {-h, 0, h}, {-h, 0, -h}, {h, 0, h}};
    const float length = 24 * size;
    for (int k = 0; k < 9; ++k) {
        const std::array<float, 3>& offset = offsets[k];
        const float foot[3] = {position[0] + offset[0], position[1] + offset[1],
                               position[2] + offset[2]};
        // Lives fall from 0.8 to 0.72 s, so the spikes shatter one after another, the centre last.
        const double life = 0.8 - 0.01 * k;
        const float thickness = (0.9f + 0.2f * U()) * 4 * size;

        const std::array<float, 3> axis = SpikeAxis(offset, lean, tilt);
        IceSpike spike;
        spike.base = {foot[0], foot[1], foot[2]};
        spike.life = life;
        spike.segments = 3 + (RawBit() ? 1u : 0u);
        // Points at a local array, which is enough because SpawnIceSpike copies the three floats
        // before it returns.
        spike.axis = axis.data();
        spike.shardValue = 17 * size;
        spike.startScale = {thickness, 0, thickness};
        spike.slideTexture = true;
        spike.finalScale = {thickness, length, thickness};
        spike.uvRect = {0, 0, 2, 3};
        // A spike that fails to build loses only its crystal; the effects below still appear. The
        // delay moves growth and shattering together, as both follow the model's time.
        if (CEffectModel* crystal = SpawnIceSpike(spike)) crystal->time = -delay;

        if (windSize > 0) {
            for (int pair = 0; pair < 2; ++pair) {
                const float swirl = (0.8f + 0.4f * U()) * 7 * windSize;
                SwirlPair(foot, 0.7 + 0.20000000000000007 * Unit(), swirl, delay);
            }
        }
        Glow(foot, 1.2f * thickness, 0x406464c8, life, delay);
        for (const std::uint32_t colour : {0xa0643296u, 0xa03232c8u}) {
            // The height is taken straight up from the foot, not along the leaning axis.
            const float at[3] = {foot[0], foot[1] + U() * length, foot[2]};
            Glow(at, 0.8f * thickness, colour, life, delay);
        }
        const float at[3] = {foot[0], foot[1] + U() * length, foot[2]};
        const double flashLife = 1.5 + 0.7000000000000002 * Unit();
        SpawnCrossFlash(at, 0xff6464c8, flashLife, (4 + 4 * U()) * size, kPi / 4, delay);
    }
    PlaySoundEffect("ef376", 100, delay);
    PlaySoundEffect("ef051", 100, delay);
    PlaySoundEffect("ef095", 100, delay + kClosingTime);
    PlaySoundEffect("ef376", 100, delay + kClosingTime);
    // Counted from the end of `delay`, so a caller has to add its own delay, as the tower does.
    return kClosingTime;
}

void SpawnIceSpikeTower(const float* position, float size, double delay) {
    const float half = size / 2;
    const float swirlSize = 23.8f * half;
    // The step of 4 and the radius of 4 stay fixed whatever `size` is; only spikes and swirls
    // scale. At size 2 the lowest spikes are 24 * 1.5 = 36 long and those above 24.
    for (int level = 0; level < 5; ++level) {
        const float at[3] = {position[0], position[1] + 4.0f * level, position[2]};
        const double levelDelay = delay + 0.1 * level;
        const bool base = level == 0;
        const double closing = SpawnIceSpikeCluster(at, base ? 1.5f * half : half, 0, kPi / 4,
                                                    base ? 2.5f : 1.0f, 4.0f, levelDelay);
        for (int pair = 0; pair < 2; ++pair) {
            const double life = 0.7 + 0.19999998807907104 * U();
            const float swirl = (0.8f + 0.4f * U()) * swirlSize;
            // The second pair waits 0.1 s more, which is just when the next level up begins.
            SwirlPair(at, life, swirl, levelDelay + 0.1 * pair);
        }
        // The two extra sounds play once, timed to the lowest level's closing.
        if (!base) continue;
        PlaySoundEffect("ef806", 100, closing + levelDelay);
        PlaySoundEffect("ef803", 100, closing + levelDelay);
    }
}
