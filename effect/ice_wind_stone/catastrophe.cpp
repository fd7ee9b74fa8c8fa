/*
 * Runs three independent timetables off one clock: Update turns each step into a number of ticks
 * per timetable and calls RaiseStone, Burst or the rumble that often. What these spawn are effects
 * of their own, with random lives and places, and the spell does not track them. Between updates
 * only the clock and burstCount carry over. A stone lives 2.4 to 3.6 s, so one raised just before
 * 4.4 s can outlast the spell's own end at 7.5 s.
 */
#include "effect/ice_wind_stone/catastrophe.h"

#include <algorithm>
#include <cmath>

#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_class_kit.h"
#include "effect/engine/sound_effect.h"
#include "effect/fire/fire_hits.h"
#include "effect/ice_wind_stone/catas_stone.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/screen_fades.h"

using namespace particle_recipe;

namespace {

constexpr double kStoneTick = 0.03;
constexpr double kStonesUntil = 4.4;
constexpr double kBurstTick = 0.1;
constexpr double kBurstsFrom = 0.55;
constexpr double kBurstsUntil = 6.0;
constexpr double kRumbleTick = 2.0;
constexpr double kRumbleUntil = 4.5;
constexpr double kEnd = 7.5;
constexpr float kReach = 45;     // the spell's radius in units of S
// A fixed height, not multiplied by S as kReach is.
constexpr float kClimb = 112.5;  // how high above the centre the stones end

}  // namespace

namespace efEffect {

CCatastrophe::CCatastrophe(const float* position_, float size_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      size(size_) {
    std::copy_n(position_, 3, position.begin());
    LoadTextureList(resources, {"explo_16"});
    // Has to stay paired, one for one, with ReleaseCameraTrackHold in the destructor, since the
    // track counts its holders.
    ++GetEffectCameraTrack().useCount;
}

CCatastrophe::~CCatastrophe() {
    ReleaseCameraTrackHold();
    CFieldFade::Create(1.0, 1.0f, 0.0);
    resources.Clear();
}

bool CCatastrophe::Update(double dt) {
    if (time < kStonesUntil) {
        for (std::int64_t k = EmissionTicks(time, dt, kStoneTick); k > 0; --k) RaiseStone();
    }
    if (time >= kBurstsFrom && time < kBurstsUntil) {
        for (std::int64_t k = EmissionTicks(time, dt, kBurstTick); k > 0; --k) Burst();
    }
    // Tests the start of the step, where the two blocks above test its end: a slow frame from 3.9
    // s to 4.6 s still plays the rumble due at 4 s.
    if (time - dt < kRumbleUntil) {
        for (std::int64_t k = EmissionTicks(time, dt, kRumbleTick); k > 0; --k)
            for (const char* sound : {"ef077b", "ef147", "ef148"}) PlaySoundEffect(sound, 100, 0);
    }
    return time < kEnd;
}

void CCatastrophe::RaiseStone() {
    const double life = (0.8 + 0.4 * Unit()) * 3;
    const float s1 = (1.2f + 0.6f * U()) * size;
    const float s2 = (0.7f + 0.7f * U()) * s1;
    // A taller stone starts deeper, and the same depth is added to its climb: s2 = 1 starts 22.5
    // below the centre, climbs 135 and ends 112.5 above it.
    const float sunk = 22.5f * s2;
    const float a = U() * kTwoPi;
    const float r = std::sqrt(U()) * kReach * size;  // uniform over the disc
    const float start[3] = {position[0] + std::cos(a) * r, position[1] - sunk,
                            position[2] + std::sin(a) * r};
    const float spin = U() * 7.539823f - 3.7699115f;  // -1.2 pi to 1.2 pi
    const float scale[3] = {s1, s2, s1};
    const char* mesh = RawBit() ? "effect\\space_stone02" : "effect\\space_stone01";
    new CCatasStone(mesh, scale, start, sunk + kClimb, spin, life);
    PlaySoundEffect(RawBit() ? "ef060" : "ef073", 100, 0);
}

void CCatastrophe::Burst() {
    const double life = 0.5 + 0.4 * Unit();
    const float sizeA = (0.2f + 0.2f * U()) * kReach * size;
    const float sizeB = (0.4f + 0.4f * U()) * kReach * size;
    const float a = U() * kTwoPi;
    const float r = U() * kReach * size;  // not square-rooted: crowding the centre
    const float at[3] = {position[0] + std::cos(a) * r, position[1], position[2] + std::sin(a) * r};
    SpawnFireHit(at, /*big=*/burstCount % 2 != 0, life, sizeA, /*spread=*/sizeB, /*depthTest=*/1);
    for (int sprite = 0; sprite < 3; ++sprite) {
        const float b = U() * kTwoPi;
        // 54 is 1.2 times kReach, so the sprites reach past the disc of the bursts; the square
        // root spreads them evenly over it.
        const float reach = std::sqrt(U()) * 54.000004f * size;
        const float point[3] = {position[0] + std::cos(b) * reach, position[1],
                                position[2] + std::sin(b) * reach};
        const float spriteSize = (0.2f + 0.2f * U()) * kReach * size;
        SpawnExplosionSprites(point, /*depthTest=*/1, 1.0, spriteSize, 0);
    }
    // Counted after its use above, so the first burst has number 0 and is not a big one.
    ++burstCount;
    PlaySoundEffect(RawBit() ? "ef803" : "ef061", 100, 0);
}

}  // namespace efEffect
