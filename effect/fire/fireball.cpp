/*
 * Turns a request into a fireball shot or one of a few small hits, and keeps no hold on what it
 * creates. The shot spawners only choose a scale and a colour set, then meet in ShotWith, which
 * creates the whole shot during the call. What belongs to the impact gets a negative clock or a
 * sound delay and so waits for the arrival. CFireball lays the trail from its own start, end and
 * duration, independent of the billboard that shows the ball. The row functions return null
 * because no single effect stands for what they spawn.
 */
#include "effect/fire/fireball.h"

#include <algorithm>

#include "core/random_engine.h"
#include "effect/engine/effect_class_kit.h"
#include "effect/engine/effect_resources.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/tweens.h"
#include "effect/fire/fire_and_smoke.h"
#include "effect/hits/ring_hits.h"
#include "effect/hits/rotate_attack.h"
#include "effect/hits/rotate_hit.h"
#include "effect/table/effect_rows.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "effect/toolkit/spray_spawners.h"
#include "platform/gpu/math.h"
#include "vlib/easing.h"

using namespace particle_recipe;

namespace {

constexpr std::int32_t kParticleLayer = 5;
constexpr double kTrailInterval = 0.025;
constexpr double kSmokeLife = 0.4;

// Values follow the field order of FireballColours. The first two words have no alpha; the other
// three carry it in the top byte, so 0xa0c85032 is alpha 160 over (200, 80, 50).
constexpr FireballColours kOrange{0xc86432, 0xc83232, 0xa0c85032, 0xc8f0321f, 0xc8c85032};
constexpr FireballColours kBlue{0x6464c8, 0x3232c8, 0x786464c8, 0xc81f32f0, 0x966464c8};

float UniformIn(float low, float high) {
    return vessik::core::random_uniform_float({low, high});
}

gpu::Vector3 Vec(const float* p) {
    return {p[0], p[1], p[2]};
}

gpu::Vector3 RandomUnitDirection() {
    float r[3];
    RandomDirection(r);
    return Vec(r);
}

void ShotWith(const float* position, const float* target, float s, const FireballColours& c,
              double arrival) {
    SpawnShineFlash(position, c.flash, 2 * s, c.flashTarget, 0.5, 0);
    // A shot at its own point has no direction: the spray scatters at random.
    const gpu::Vector3 d = gpu::Vec3Normalize(Vec(target) - Vec(position));
    // The spray leans one random way per shot, then each puff leans again. A unit vector added to
    // one of length 3 tilts it by at most asin(1/3), about 19.5 degrees, so puffs stay within
    // about 39 degrees of the target line. Their speed is then set to 2 to 3.
    const gpu::Vector3 v = gpu::Vec3Normalize(d * 3 + RandomUnitDirection());
    for (int i = 0; i < 8; ++i) {
        gpu::Vector3 w = gpu::Vec3Normalize(v * 3 + RandomUnitDirection());
        w = w * (2 + U());
        const float p = UniformIn(0.3f, 0.4f);
        const float velocity[3] = {w.x, w.y, w.z};
        SpawnRisingSmoke(position, c.trail, p * s, velocity, kSmokeLife);
    }
    new efEffect::CFireball(position, target, c.trail, arrival, s);
    // Pass 0 lights one fire on the target at the arrival; passes 1 and 2 light a pair each, 7 and
    // 14 units to either side along z, 0.15 and 0.3 s later. Of these five fires only the middle
    // one throws balls. With s = 3 it has size 4 and the others 3. The spacing does not follow s.
    for (int i = 0; i < 3; ++i) {
        const float k = i == 0 ? 4.0f : 3.0f;
        const std::int32_t balls = i == 0 ? 18 : 0;
        const double late = arrival + 0.15 * i;
        const float side = 7.0f * static_cast<float>(i);
        const auto fire = [&](float dz) {
            const float at[3] = {target[0], target[1], target[2] + dz};
            auto* made = new efEffect::CFire(at, k * s / 3, k * s / 3, /*ballSize=*/0.5f,
                                             /*hopHeight=*/12, balls, c.fireSmoke, c.fireBall,
                                             /*highLayer=*/0, /*ballInterval=*/0.03,
                                             /*ballLife=*/1.6);
            // The fire exists from now on, but its clock reaches 0 only after `late` seconds. This
            // must be set before the fire's first update.
            made->time = -late;
        };
        if (i == 0) {
            fire(0);
        } else {
            fire(side);
            fire(-side);
        }
    }
    for (const char* sound : {"ef063", "ef064", "ef704", "ef703"})
        PlaySoundEffect(sound, 100, arrival);
}

}  // namespace

namespace efEffect {

CFireball::CFireball(const float* start_, const float* end_, std::uint32_t colour_,
                     double duration_, float size_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      duration(duration_),
      size(size_),
      colour(colour_) {
    std::copy_n(start_, 3, start.begin());
    std::copy_n(end_, 3, end.begin());
    auto* ball = Register(
        "smoke", new CBBAfter(duration, Start(start.data(), size, 0, colour), kParticleLayer));
    // Without a billboard the flight still runs: Update reads only the fields set above, so the
    // smoke trail is laid all the same.
    if (ball != nullptr) {
        // The billboard lives exactly as long as the flight, so a linear tween keeps it level with
        // the points Update computes for the trail. A different curve here would pull ball and
        // smoke apart.
        SetChannel(ball->positionChannel, TweenVec3To, EaseLinear, {end[0], end[1], end[2]});
        SetChannel(ball->sizeChannel, TweenVec2To, EaseLinear, {0, 0});
        Envelope(*ball, 0.1f, 1.0f);
        // One after-image per 0.033 s, each lasting 0.3 s, leaves about nine behind the ball at a
        // time.
        ball->afterInterval = 0.033;
        ball->afterLife = 0.3;
    }
    PlaySoundEffect("ef064", 100, 0);
    PlaySoundEffect("ef063", 100, 0);
}

bool CFireball::Update(double dt) {
    const gpu::Vector3 from = Vec(start.data()), to = Vec(end.data());
    // Tick k lies k intervals after the start of the step, so a long frame spreads its puffs along
    // the path instead of stacking them. With duration 0.5, time 0.2 and dt 0.05, ticks 0 and 1
    // give u = 0.3 and 0.35.
    for (std::int64_t k = 0, n = EmissionTicks(time, dt, kTrailInterval); k < n; ++k) {
        // Not clamped: the last puffs may pass the end.
        const auto u = static_cast<float>((time - dt + kTrailInterval * k) / duration);
        const gpu::Vector3 point = from + (to - from) * u;
        const float at[3] = {point.x, point.y, point.z};
        SpawnRisingSmoke(at, colour, UniformIn(0.7f, 0.8f) * size, nullptr, kSmokeLife);
    }
    return duration > time;
}

}  // namespace efEffect

FireballColours FireballColoursOf(std::int32_t variant) {
    // Variants 1 and 7 share their constants with the two fixed-colour spawners below, so editing
    // those constants changes both ways of firing.
    switch (variant) {
        case 1:
            return kOrange;
        case 4:
            return {0x969632, 0xc86432, 0x78969632, 0xc8ffd700, 0x96969632};
        case 5:
            return {0xc86496, 0x643296, 0x78c86496, 0xc8c86496, 0x96c86496};
        case 7:
            return kBlue;
        default:
            return {0xffffff, 0xffffff, 0x78ffffff, 0xc8ffffff, 0x96ffffff};
    }
}

void SpawnFireballShot(const float* position, const float* target, float scale,
                       std::int32_t variant, double arrival) {
    ShotWith(position, target, scale, FireballColoursOf(variant), arrival);
}

void SpawnOrangeFireballShot(const float* position, const float* target, double arrival) {
    ShotWith(position, target, 3, kOrange, arrival);
}

void SpawnBlueFireballShot(const float* position, const float* target, double arrival) {
    ShotWith(position, target, 3, kBlue, arrival);
}

void SpawnHeartPop(const float* position, float s) {
    // For s = 2 the heart starts at 0.8 to 1.2, tilted by up to 0.2 radians either way, and ends
    // at 2.4 to 3.6.
    const float z = (0.4f + 0.2f * U()) * s;
    const float angle = 0.4f * U() - 0.2f;
    if (CBillboard* heart =
            NewBillboard("heart_01", 0.4, Start(position, z, angle, 0xc8c86496), kParticleLayer)) {
        SetChannel(heart->sizeChannel, TweenVec2To, EaseLinear, {3 * z, 3 * z});
        Envelope(*heart, 0.1f, 0.8f);
    }
    SpawnShineFlash(position, 0xc86496, 1.5f * s, 0xc86496, 0.5, 0);
}

void SpawnBlueRingStrike(const float* position, float size) {
    SpawnBlueRingHit(position, 0.5f * size, kTwoPi * U());
    PlaySoundEffect("ef014", 100, 0);
}

void SpawnBlueRotateHit(const float* position, float size) {
    new efEffect::CRotateHit(position, size, 0xc86464c8, 0.3);
    PlaySoundEffect("ef810", 100, 0);
    PlaySoundEffect("ef061", 100, 0);
}

namespace effect_rows {

CEffect* OrangeFireballRow(const EffectRequest& r) {
    SpawnOrangeFireballShot(r.position.data(), r.secondPoint.data(), ValueOf(r));
    return nullptr;
}

CEffect* BlueFireballRow(const EffectRequest& r) {
    SpawnBlueFireballShot(r.position.data(), r.secondPoint.data(), ValueOf(r));
    return nullptr;
}

CEffect* HeartPopRow(const EffectRequest& r) {
    SpawnHeartPop(r.position.data(), r.scale);
    return nullptr;
}

CEffect* BlueRingStrikeLineRow(const EffectRequest& r) {
    const float* p = r.position.data();
    // At scale 8 each strike gets size 4 and sits 2 above the point; SpawnBlueRingStrike halves
    // the size again, so the ring hit receives 2. The z offsets are fixed units and do not follow
    // the scale.
    for (const float z : {0.0f, 5.0f, -5.0f, 10.0f, -10.0f}) {
        const float at[3] = {p[0], p[1] + r.scale / 4, p[2] + z};
        SpawnBlueRingStrike(at, r.scale / 2);
    }
    SpawnBlueRotateHit(p, r.scale);
    return nullptr;
}

CEffect* BlueRingStrikeRow(const EffectRequest& r) {
    SpawnBlueRingStrike(r.position.data(), r.scale);
    return nullptr;
}

CEffect* BlueTurningHitRow(const EffectRequest& r) {
    SpawnBlueRotateHit(r.position.data(), r.scale);
    return nullptr;
}

CEffect* BlueRotateBlowRow(const EffectRequest& r) {
    SpawnBlueRotateHit(r.position.data(), r.scale);
    SpawnRotateBlow(r.position.data(), r.scale * 0.5f);
    return nullptr;
}

CEffect* FireballShotRow(const EffectRequest& r) {
    // Only an exact 0 is replaced; other scales, negative ones included, pass through unchanged.
    const float scale = r.scale == 0 ? 3.0f : r.scale;
    SpawnFireballShot(r.position.data(), r.secondPoint.data(), scale, r.variant, ValueOf(r));
    return nullptr;
}

}  // namespace effect_rows
