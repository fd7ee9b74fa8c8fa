/*
 * Turns elapsed time into whole 0.01 s ticks and throws streaks and a flake for each as separate
 * short-lived sprites, so the storm keeps no list of particles. Update does the counting and hands
 * the same tick count to both emitters. The carrier, which only an unregistered storm has, also
 * decides the cloud's shape: without it the spread widens towards the middle height.
 */
#include "effect/ice_wind_stone/blizzard.h"

#include <algorithm>
#include <cmath>

#include "core/random_engine.h"
#include "effect/engine/sound_effect.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"

void CollectCarrierRect(const CBillboard* carrier, std::vector<SEffectRect>& records) {
    if (carrier == nullptr) return;
    SEffectRect rect;
    carrier->GetRect(&rect.x0);
    records.push_back(rect);
}

namespace efEffect {

namespace {

using namespace particle_recipe;

constexpr std::int32_t kPartLayer = 5;
constexpr double kTick = 0.01;
constexpr std::int64_t kStreaksPerTick = 4;
// The wind blows from the right, slanted 20 degrees below the horizontal.
constexpr float kWindAngle = -1.9198622f;
// 70 degrees, half a turn from the -110 degrees of kWindAngle, so the streaks of both sides lie
// along one slanted line and point opposite ways.
constexpr float kLeftAngle = 1.2217305f;

// White with an alpha byte of 160 to 239.
std::uint32_t SnowColour() {
    return (160 + vessik::core::random_u32() % 80) << 24 | 0xffffff;
}

}  // namespace

CBlizzard::CBlizzard(const float* position_, float size_, float reach_, bool registered,
                     bool noRing, double duration_, double startTime)
    : CEffect(registered ? 16 : kPartLayer, /*updateMask=*/1, /*drawMask=*/1, startTime,
              registered ? 5 : 0),
      duration(duration_),
      size(size_),
      reach(reach_) {
    std::copy_n(position_, 3, position.begin());
    // The carrier does not go through Register: the unique_ptr owns it, and Update has to advance
    // its clock and run it by hand.
    if (!registered) {
        carrier =
            std::make_unique<CBillboard>(duration, Start(position_, 0, 0, 0xffffffff), kPartLayer);
        SetChannel(carrier->sizeChannel, TweenVec2To, EaseRoot16, {size, size});
    }
    if (!noRing) {
        if (CBillboard* ring = NewBillboard("circle_11", duration,
                                            Start(position_, 0, 0, 0x786464c8), kPartLayer)) {
            SetChannel(ring->sizeChannel, TweenVec2To, EaseRoot16, {size, size});
            Envelope(*ring, 0, 0.8f);
        }
    }
}

bool CBlizzard::Update(double dt) {
    double d = dt;
    if (carrier) {
        // While the update mask shuts this effect out, d is 0: the carrier stands still and the
        // two floors below cancel, so nothing is emitted.
        d = (updateMask & EffectUpdateMask()) != 0 ? dt : 0.0;
        carrier->time += d;
        if (!carrier->Update(d)) return false;
    }
    const double t = time;
    // Counts the tick boundaries passed in this step, so a slow frame loses none: t = 0.035 with d
    // = 0.02 gives floor(3.5) - floor(1.5) = 2 ticks, hence 8 streaks and 2 flakes.
    const std::int64_t ticks = static_cast<std::int64_t>(std::floor(t / kTick)) -
                               static_cast<std::int64_t>(std::floor((t - d) / kTick));
    EmitStreaks(ticks);
    EmitFlakes(ticks);
    // A storm with a carrier ends only through the return above, together with its carrier.
    return carrier ? true : duration > t;
}

void CBlizzard::EmitStreaks(std::int64_t ticks) {
    const std::int64_t count = kStreaksPerTick * ticks;
    for (std::int64_t i = 0; i < count; ++i) {
        const bool right = (i & 1) != 0;
        const double life = 0.3 + 0.1 * Unit();
        const float length = (0.2f + 0.2f * U()) * reach;
        const float width = (0.002f + 0.018f * U()) * length;
        const std::uint32_t colour = SnowColour();
        const float v = 2 * U() - 1;
        // In a registered storm the spread is 2 at middle height (v = 0) and falls to 1 at the top
        // and bottom (v = 1 or -1); it stretches both the distance from the centre and the
        // streak's length.
        const float spread = carrier ? 1.0f : 2 - std::fabs(v);
        const float across = U() * reach * spread;
        const float at[3] = {right ? position[0] + across : position[0] - across,
                             position[1] + reach * v + (right ? 0.3f : -0.3f) * reach, position[2]};
        const float anchorEnd = 2.7f + 0.5f * U();
        SpawnSparkBall(at, colour, life, spread * length, width, right ? kWindAngle : kLeftAngle,
                       anchorEnd);
    }
}

void CBlizzard::EmitFlakes(std::int64_t ticks) {
    for (std::int64_t i = 0; i < ticks; ++i) {
        const double life = 0.6 + 0.2 * Unit();
        const float k = (0.05f + 0.05f * U()) * reach;
        const std::uint32_t colour = SnowColour();
        const float v = 2 * U() - 1;
        float fx = 1, fy = 1;
        if (!carrier) {
            fy = 1.2f;
            // The starting edge bulges: fx is about 0.71 at v = -1, 1.5 at v = 0.4 and 1.29 at v =
            // 1.
            fx = 1 + 0.5f * std::cos((0.5f * v - 0.2f) * kPi);
        }
        const float at[3] = {position[0] + reach * fx, position[1] + reach * v * fy + 0.3f * reach,
                             position[2]};
        CBillboard* flake =
            Register("ball_02",
                     new CBillboard(life, Start(at, 0.5f * k, k, kWindAngle, colour), kPartLayer));
        if (flake == nullptr) continue;
        const float drift = 2 * reach * fx;
        // The flake crosses the box along the wind: with reach 10 and fx 1 it starts 10 to the
        // right of the centre and ends about 8.8 to the left and 6.8 lower.
        SetChannel(
            flake->positionChannel, TweenVec3To, EaseSinHalf,
            {at[0] + drift * std::sin(kWindAngle), at[1] + drift * std::cos(kWindAngle), at[2]});
        Envelope(*flake, 0.1f, 0.9f);
        flake->zEnable = 0;
    }
}

void CBlizzard::CollectRecords(std::vector<SEffectRect>& records) {
    CollectCarrierRect(carrier.get(), records);
}

}  // namespace efEffect

namespace {

void PlaySounds(std::initializer_list<const char*> names) {
    for (const char* name : names) PlaySoundEffect(name, 100, 0);
}

// The two pairs of SpawnBlizzard2 and SpawnBlizzard3.
void SpawnFourStorms(const float* position, float scale, bool noRing) {
    for (int i = 0; i < 2; ++i) {
        // For scale 1 the reaches are 12 and 16.5, then 15.6 and 21.45.
        const float k = (1 + 0.3f * float(i)) * scale;
        new efEffect::CBlizzard(position, 8 * scale, 12 * k, true, noRing, 3.0, 0);
        new efEffect::CBlizzard(position, 11 * scale, 16.5f * k, true, noRing, 3.0, 0);
    }
}

}  // namespace

void SpawnBlizzard(const float* position, float scale) {
    for (int i = 0; i < 2; ++i)
        new efEffect::CBlizzard(position, 8 * scale, 12 * (1 + 0.3f * float(i)) * scale, true,
                                false, 3.0, 0);
    PlaySounds({"ef077b", "ef117c", "ef121"});
}

void SpawnBlizzard2(const float* position, float scale) {
    SpawnFourStorms(position, scale, false);
    PlaySounds({"ef077b", "ef117c", "ef121", "ef075"});
}

void SpawnBlizzard3(const float* position, float scale) {
    SpawnFourStorms(position, scale, true);
}
