/*
 * Raises a block of ice spikes along a line, timed by one clock. Update counts the 0.01 s marks
 * passed since the last call and runs BuildStep once for each until six steps stand, then waits
 * for the end, plays the closing sounds and returns false. BuildStep places three lanes per step
 * and gives whatever it makes the time remaining, so early and late spikes end together. The step
 * and pattern counters carry over from call to call.
 */
#include "effect/ice_wind_stone/ice_line.h"

#include <algorithm>
#include <cmath>

#include "effect/engine/sound_effect.h"
#include "effect/healing/cross_flash.h"
#include "effect/ice_wind_stone/glaciation.h"
#include "effect/ice_wind_stone/ice_spikes.h"
#include "effect/toolkit/particle_recipe.h"

namespace efEffect {

namespace {

using namespace particle_recipe;

constexpr double kMark = 0.01;
// The side offsets of the three outer spikes of a lane, used in turn.
constexpr std::array<float, 3> kSideOffsets[4] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}};
constexpr float kLanes[3] = {0, 1, -1};

void LaneGlow(const float* at, float half, std::uint32_t colour, double life) {
    if (CBillboard* glow = NewBillboard("ball_02", life, Start(at, half, 0, colour), 5))
        Envelope(*glow, 0.1f, 0.9f);
}

}  // namespace

CIce::CIce(const float* origin_, const float* direction_, float size_, float spacing_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      size(size_),
      spacing(spacing_) {
    std::copy_n(origin_, 3, origin.begin());
    std::copy_n(direction_, 3, direction.begin());
    // For the direction (0, 0, 1) this is (1, 0, 0). The two are at right angles only while the
    // direction's y is 0.
    side = {direction[2], direction[1], -direction[0]};
    HoldIceTextures(resources);
    PlaySoundEffect("ef376", 100, 0);
    PlaySoundEffect("ef051", 100, 0);
}

bool CIce::Update(double dt) {
    const double t = time;
    if (step < kSteps) {
        // Counts marks crossed, not time elapsed: going from 0.005 to 0.025 crosses 0.01 and 0.02,
        // so two steps are built.
        const std::int64_t marks = static_cast<std::int64_t>(std::floor(t / kMark)) -
                                   static_cast<std::int64_t>(std::floor((t - dt) / kMark));
        if (marks <= 0) return true;
        for (std::int64_t n = 0; n < marks && step < kSteps; ++n) BuildStep(t);
    }
    if (step >= kSteps && t >= kLife) {
        PlaySoundEffect("ef095", 100, 0);
        PlaySoundEffect("ef376", 100, 0);
        // Larger lines end with more sounds: a size of 0.6 adds this one but not the next.
        if (size >= 0.5f) PlaySoundEffect("ef806", 100, 0);
        if (size >= 0.7f) PlaySoundEffect("ef803", 100, 0);
        return false;
    }
    return true;
}

void CIce::BuildStep(double t) {
    // Raised before use, so the first row stands one spacing ahead of the origin, not on it.
    ++step;
    const float height = 24 * size;
    for (const float lane : kLanes) {
        const double life = kLife - t;
        const float radius = 4 * size * (0.9f + 0.2f * U());
        std::array<float, 3> q;
        // With spacing 2 and direction (0, 0, 1), step 3 in lane -1 lies at the origin plus (-2,
        // 0, 6).
        for (std::size_t n = 0; n < 3; ++n)
            q[n] = origin[n] + float(step) * spacing * direction[n] + lane * spacing * side[n];
        for (int i = 0; i < 4; ++i) {
            std::array<float, 3> base = q;
            std::array<float, 3> axis = {0, 1, 0};
            if (i != 0) {
                // Three of the four offsets are used per lane, so the missing side changes: the
                // first lane takes entries 0, 1, 2 and the next 3, 0, 1.
                const std::array<float, 3>& d = kSideOffsets[patternCounter % 4];
                ++patternCounter;
                for (std::size_t n = 0; n < 3; ++n) base[n] += 0.7f * d[n];
                // Leaves out d[1], which is 0 in all four offsets. The length is then the root of
                // 29, and the axis leans about 22 degrees outwards.
                const float length = std::sqrt(4 * d[0] * d[0] + 25 + 4 * d[2] * d[2]);
                axis = {2 * d[0] / length, (2 * d[1] + 5) / length, 2 * d[2] / length};
            }
            IceSpike spike;
            spike.base = base;
            spike.life = life;
            spike.segments = 3 + (RawBit() ? 1u : 0u);
            // Points at the local axis, which lasts until the end of this pass, after the spawn
            // call.
            spike.axis = axis.data();
            spike.shardValue = 17 * size;
            spike.startScale = {radius, 0, radius};
            spike.slideTexture = true;
            spike.finalScale = {radius, height, radius};
            SpawnIceSpike(spike);
            SpawnIceSwirls(base.data(), 7 * size, 0xa0ffffff, 0);
        }
        LaneGlow(q.data(), 1.2f * radius, 0x406464c8, life);
        for (const std::uint32_t colour : {0xa0643296u, 0xa03232c8u}) {
            const float at[3] = {q[0], q[1] + U() * height, q[2]};
            LaneGlow(at, 0.8f * radius, colour, life);
        }
        const float at[3] = {q[0], q[1] + U() * height, q[2]};
        const double flashLife = 1.5 + 0.7 * Unit();
        SpawnCrossFlash(at, 0xff6464c8, flashLife, (4 + 4 * U()) * size, kPi / 4, 0);
    }
}

}  // namespace efEffect

void SpawnEffect535(const float* position, float angle, float size, float spacing) {
    const float direction[3] = {std::sin(angle), 0, std::cos(angle)};
    new efEffect::CIce(position, direction, size, spacing);
}
