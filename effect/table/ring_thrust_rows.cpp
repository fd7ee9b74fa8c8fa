/*
 * Starts spinning ring hits, thrust hits and cone blasts, with their sounds, from an effect
 * request. Rows that aim along the yaw build a ground-plane direction with Bearing, and the two
 * yaw thrusts share YawThrust. Some rows hand an effect back and others return null, so a row's
 * return value is part of its contract with the caller. The random angles of the small blue rings
 * are the one part that differs between equal requests.
 */
#include "effect/table/ring_thrust_rows.h"

#include <array>
#include <cmath>

#include "core/random_engine.h"
#include "effect/engine/sound_effect.h"
#include "effect/hits/ring_hits.h"
#include "effect/hits/rotate_hit.h"
#include "effect/hits/thrust_hit.h"
#include "effect/hits/weapon_hits.h"
#include "platform/gpu/math.h"

namespace effect_rows {

namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr std::uint32_t kBlueRing = 0xc86464c8;
constexpr std::uint32_t kRedRing = 0xc8c83232;

void PlaySounds(std::initializer_list<const char*> names) {
    for (const char* name : names) PlaySoundEffect(name, 100, 0);
}

// The request's yaw as a bearing in the ground plane, (sin a, 0, cos a).
std::array<float, 3> Bearing(const EffectRequest& r) {
    return {std::sin(r.angles[0]), 0, std::cos(r.angles[0])};
}

// Both yaw thrust rows come here and differ only in the blue switch. The bearing has unit length
// apart from rounding, which the normalising step removes. The hit is not handed back.
CEffect* YawThrust(const EffectRequest& r, std::uint8_t blue) {
    const std::array<float, 3> b = Bearing(r);
    const gpu::Vector3 n = gpu::Vec3Normalize({b[0], b[1], b[2]});
    const float direction[3] = {n.x, n.y, n.z};
    new efEffect::CHitThrust2(r.position.data(), direction, blue, r.scale);
    return nullptr;
}

}  // namespace

CEffect* BlueRotateRingRow(const EffectRequest& r) {
    const float* p = r.position.data();
    const float s = r.scale;
    new efEffect::CRotateHit(p, s, kBlueRing, 0.3);
    // These are the corners and edge midpoints of a square 10 units wide; the centre is left out
    // because the large ring sits there. The spacing is fixed, while height and size follow the
    // scale: at s = 8 each small ring is raised by 2 and has size 4.
    static constexpr float kOffsets[8][2] = {{5, 5},  {5, 0},   {5, -5}, {-5, 5},
                                             {-5, 0}, {-5, -5}, {0, 5},  {0, -5}};
    for (const auto& o : kOffsets) {
        const float at[3] = {p[0] + o[0], p[1] + s / 4, p[2] + o[1]};
        // Each ring draws its own angle within a full turn, so the eight do not look alike.
        const float angle =
            vessik::core::random_uniform_float(vessik::core::kUnitFloatRange) * kTwoPi;
        SpawnBlueRingHit(at, s * 0.5f, angle);
    }
    PlaySounds({"ef810", "ef061", "ef014"});
    return nullptr;
}

CEffect* SparkThrustRow(const EffectRequest& r) {
    SpawnSparkBallBurst(r);
    const float direction[3] = {r.angles[0], 0, 0};
    // The thrust hit gets half the request's scale and is returned, unlike the hit built in
    // YawThrust.
    return new efEffect::CHitThrust2(r.position.data(), direction, /*blue=*/0, r.scale * 0.5f);
}

CEffect* IceThrustRow(const EffectRequest& r) {
    return SpawnIceThrustHit(r);
}

CEffect* SlashThrustFlareRow(const EffectRequest& r) {
    const float* p = r.position.data();
    const float a = r.angles[0];
    // The parts take different shares of the scale: at 10 the slash gets 10 with an extra of 15,
    // the thrust hit 5 and the flare 10.
    SpawnSlashHit(p, /*heavy=*/true, r.scale, a * 1.570796f, /*facing=*/1, /*spread=*/1.4f,
                  /*extra=*/r.scale * 1.5f, /*rings=*/false, /*altPalette=*/false);
    SpawnSparkBallBurst(r);
    const float direction[3] = {a, 0, 0};
    new efEffect::CHitThrust2(p, direction, /*blue=*/0, r.scale * 0.5f);
    // Only the flare reaches the caller; the slash, sparks and thrust hit run without a handle.
    // The flare is also passed the request's start time.
    return new efEffect::CFlareBurst(p, a, r.scale, /*life=*/0.6, r.startTime);
}

CEffect* BlueRotateHitRow(const EffectRequest& r) {
    PlaySounds({"ef060", "ef061", "ef073", "ef810"});
    // The size is a constant 15, so the request's scale is ignored here and in the large red row.
    new efEffect::CRotateHit(r.position.data(), 15.0f, kBlueRing, 0.3);
    return nullptr;
}

CEffect* RedRotateHitRow(const EffectRequest& r) {
    SpawnRedRotateHit(r.position.data());
    return nullptr;
}

CEffect* LargeRedRotateHitRow(const EffectRequest& r) {
    PlaySounds({"ef073", "ef810"});
    new efEffect::CRotateHit(r.position.data(), 15.0f, kRedRing, 0.3);
    return nullptr;
}

CEffect* ThrustConesRow(const EffectRequest& r) {
    const std::array<float, 3> direction = Bearing(r);
    // Only the cones use the yaw. The red ring takes the position alone, and neither call reads
    // the scale.
    SpawnThrustCones(r.position.data(), direction.data(), 0.05);
    SpawnRedRotateHit(r.position.data());
    return nullptr;
}

CEffect* ConeBlastRow(const EffectRequest& r) {
    SpawnConeBlast(r.position.data(), r.angles[0]);
    return nullptr;
}

CEffect* YawThrustRow(const EffectRequest& r) {
    return YawThrust(r, 0);
}

CEffect* BlueYawThrustRow(const EffectRequest& r) {
    return YawThrust(r, 1);
}

}  // namespace effect_rows
