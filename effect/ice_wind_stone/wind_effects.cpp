/*
 * Builds the wind spells out of short-lived particles that are spawned and then left to run, so an
 * effect object here is mainly a clock that decides when to emit. CTornado and CWindSonic emit
 * from Update: EmissionTicks turns the frame's time into a number of spawns, and their counters
 * tell them when to stop. CMoveTornado instead spawns its whole column in the constructor;
 * afterwards its Update moves only the hidden carrier, whose path runs the same distance as the
 * swirls and supplies the hit rectangle.
 */
#include "effect/ice_wind_stone/wind_effects.h"

#include <algorithm>
#include <cmath>

#include "effect/engine/effect_class_kit.h"
#include "effect/engine/sound_effect.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "effect/toolkit/spray_spawners.h"
#include "effect/toolkit/wave_models.h"

namespace {

using namespace particle_recipe;

void PlaySounds(std::initializer_list<const char*> names) {
    for (const char* name : names) PlaySoundEffect(name, 100, 0);
}

// The flat orbit of a travelling swirl. argA: start bearing, orbit radius,
// travel along x; argB: life in seconds (one turn per second of it).
bool AnimFlatOrbit(float* out, const float* from, double time, double life, EaseFunction,
                   const float* argA, const float* argB) {
    const auto f = static_cast<float>(TweenProgress(time, life));
    // argB[0] is the life in seconds, so f * argB[0] is the time elapsed and the turning speed
    // does not depend on the life: halfway through a 3 s life the swirl has made 1.5 turns.
    const float bearing = argA[0] + f * kTwoPi * argB[0];
    // `from` is the centre of the orbit, not the first point on it: at f = 0 the result already
    // lies argA[1] away from it.
    out[0] = from[0] + std::cos(bearing) * argA[1] + f * argA[2];
    out[1] = from[1];
    out[2] = from[2] + std::sin(bearing) * argA[1];
    return true;
}

}  // namespace

bool SpawnTravellingSwirl(const float* position, float startSize, float endSize, float orbitRadius,
                          float startBearing, float travel, double life) {
    const float phi = U() * kTwoPi;
    // A flag of 1 runs the texture from 1 down to 0 along its axis, which mirrors it, so swirls
    // sharing one texture do not look alike.
    const float m1 = RawBit() ? 1.0f : 0.0f;
    const float m2 = RawBit() ? 1.0f : 0.0f;
    SBillboardParam param = Start(position, startSize, phi, 0xa0ffffff);
    param.uvRect = {m1, m2, 1 - m1, 1 - m2};
    auto* made = Register("wind_00", new CPrimitive(param, 2, 0, kUpAxis, life));
    if (made == nullptr) return false;
    // Tilted slightly off the ground plane.
    const float length = std::sqrt(1 + 0.04f);
    // (0, 1, -0.2) divided by its own length, which keeps the axis a unit vector; the slope of 0.2
    // leans it by about 11 degrees.
    made->axis = {0, 1 / length, -0.2f / length};
    made->lieAcrossAxis = 1;
    made->zEnable = 0;
    made->colour &= 0x00FFFFFFu;  // unseen until its first update
    const auto t = static_cast<float>(life);
    SetChannel(made->positionChannel, AnimFlatOrbit, EaseLinear,
               {startBearing, orbitRadius, travel}, {t});
    SetChannel(made->sizeChannel, TweenVec2To, EaseSquare, {endSize, endSize});
    // Two turns about its own axis per second of life, against one turn per second along the
    // orbit.
    SetChannel(made->angleChannel, TweenFloatTo, EaseLinear, {phi + 2 * kTwoPi * t});
    Envelope(*made, 0.2f, 0.8f);
    return true;
}

void CollectShrunkCarrierRect(const CBillboard* carrier, std::vector<SEffectRect>& records) {
    if (carrier == nullptr) return;
    SEffectRect rect;
    // Only the address of x0 is passed, yet four sides are read afterwards, so the fields must
    // stay adjacent and in the order GetRect writes them.
    carrier->GetRect(&rect.x0);
    // A fifth is taken from both ends, so 0.6 of the width remains: sides at 0 and 10 become 2 and
    // 8.
    const float dx = 0.2f * (rect.x1 - rect.x0);
    const float dy = 0.2f * (rect.y1 - rect.y0);
    records.push_back({rect.x0 + dx, rect.y0 + dy, rect.x1 - dx, rect.y1 - dy});
}

namespace efEffect {

// The swirl count follows the height and is cut to a whole number: a height of 10 gives 60 swirls,
// and one below 1/6 gives none, leaving just the rings.
CTornado::CTornado(const float* position_, float radius_, float height_)
    : CEffect(16, /*updateMask=*/1, /*drawMask=*/1, 0, 5),
      radius(radius_),
      height(height_),
      total(static_cast<std::int32_t>(6 * height_)) {
    std::copy_n(position_, 3, position.begin());
    centre = {position[0], position[1] + height / 2, position[2]};
    LoadTextureList(resources, {"wind_00", "wind_03"});
    if (withSound != 0) PlaySounds({"ef077", "ef121"});
}

CTornado::~CTornado() {
    resources.Clear();
}

bool CTornado::Update(double dt) {
    const double t = time;
    if (emitted < total) {
        // Five swirls per tick of 0.02 / 1.5 s, about 0.013 s, so the 60 swirls of a height of 10
        // are out after twelve ticks, some 0.16 s. The loop checks `total` again because a long
        // frame can owe more than are left.
        const std::int64_t due = 5 * EmissionTicks(t, dt, 0.02 / rate);
        for (std::int64_t i = 0; i < due && emitted < total; ++i) {
            const float f = static_cast<float>(emitted) / static_cast<float>(total);
            // 0 at the foot, 1 halfway up and falling back towards 0 at the top. It shapes the
            // column twice: the factor (2 - w) / 2 halves the swirl size in the middle, while the
            // orbit radius grows there from 0 to a fifth of `radius`.
            const float w = std::sin(kPi * f);
            const float r0 = radius * (0.9f + 0.2f * U()) * (2 - w) * 0.5f;
            const float at[3] = {position[0], position[1] + f * height, position[2]};
            SpawnTornadoSwirl(at, 0xa0ffffff, r0, r0, radius / 5 * w, f * 2 * kTwoPi, 2,
                              (2.0 + 0.4 * Unit()) / rate);
            ++emitted;
        }
    }
    for (std::int64_t i = EmissionTicks(t, dt, 0.2 / rate); i > 0; --i)
        SpawnWindRing(centre.data(), 0x64ffffff, 2, (1.6 + 0.4 * Unit()) / rate, 3 * radius, 0);
    // Both conditions are needed: the swirls may be out long before 1 / rate, about 0.67 s, and
    // until then the rings keep coming.
    return !(emitted == total && t > 1 / rate);
}

CMoveTornado::CMoveTornado(const float* position, float direction, float size_, double speed,
                           double startTime)
    : CEffect(5, /*updateMask=*/1, /*drawMask=*/1, startTime, 5), size(size_) {
    // Seconds needed for the 15 units of travel, used as the carrier's life and as the base of the
    // swirls' lives, so that column and hit rectangle move at about the same pace.
    const double k = 15 / (speed > 0 ? speed : 5.0);
    const float start[3] = {position[0], position[1], position[2] - 1};
    SBillboardParam param = Start(start, 1.2f * size, 2.4f * size, 0, colour);
    param.anchor = {0, 0.5f};
    carrier = std::make_unique<CBillboard>(k, param, 5);
    SetChannel(carrier->positionChannel, TweenVec3To, EaseLinear,
               {start[0] + 15 * direction, start[1], start[2]});
    SetChannel(carrier->sizeChannel, TweenVec2To, EaseSquare, {0.6f * size, 2.4f * size});
    // The same waisted shape as CTornado's, but made at once, with the swirls shrinking to half
    // their size as they travel.
    for (int i = 0; i < 120; ++i) {
        const float f = static_cast<float>(i) / 120;
        const float w = std::sin(kPi * f);
        const float r0 = (0.9f + 0.2f * U()) * 1.2f * size * (2 - w) * 0.5f;
        const float at[3] = {start[0], start[1] + f * 2.4f * size, start[2]};
        SpawnTravellingSwirl(at, r0, r0 / 2, 1.2f * size / 5 * w, f * 2 * kTwoPi, 15 * direction,
                             (0.9 + 0.2 * Unit()) * k);
    }
    PlaySounds({"ef940", "ef077b", "ef048", "ef064"});
}

bool CMoveTornado::Update(double dt) {
    if (!carrier) return false;
    // While this effect's update group is held, the carrier gets a step of 0, so the hit rectangle
    // stands still and the effect does not end.
    const double d = (updateMask & EffectUpdateMask()) != 0 ? dt : 0.0;
    // The carrier is in no effect list, so its clock has to be advanced here, before its Update
    // reads it. Its result also ends this effect.
    carrier->time += d;
    return carrier->Update(d);
}

void CMoveTornado::CollectRecords(std::vector<SEffectRect>& records) {
    CollectShrunkCarrierRect(carrier.get(), records);
}

// The delay becomes a negative start time for the effect, but the three sounds are queued here at
// once and so need it added to their own delays.
CWindSonic::CWindSonic(const float* position_, bool strong, float alpha_, double startDelay,
                       float size_)
    : CEffect(16, /*updateMask=*/1, /*drawMask=*/1, -startDelay, 5),
      size(size_),
      alpha(static_cast<std::uint32_t>(alpha_ * 255)),
      discs(strong ? 1 : 0),
      extraSound(strong ? 1 : 0) {
    std::copy_n(position_, 3, position.begin());
    for (double delay : {0.01, 0.21, 0.41}) PlaySoundEffect("ef075b", 100, startDelay + delay);
}

CWindSonic::~CWindSonic() {
    resources.Clear();
}

bool CWindSonic::Update(double dt) {
    const double t = time;
    // A ring is due every 0.015 s, so only about 20 fit into the 0.3 s of charging; the remaining
    // ones still appear after the burst, until the count reaches 24.
    if (ringsEmitted < 24) {
        for (std::int64_t i = EmissionTicks(t, dt, chargeTime / 20); i > 0 && ringsEmitted < 24;
             --i) {
            SpawnWindRing(position.data(), Alpha(200) << 24 | 0x6464c8, 5, chargeTime, 1.5f * size,
                          0);
            ++ringsEmitted;
        }
    }
    if (t < chargeTime) return true;
    // `pulses` doubles as the latch that lets the burst happen once, on the first frame at or past
    // chargeTime.
    if (pulses == 0) {
        pulses = 1;
        Burst();
    }
    // Three pulses, so the count runs from 1 (the burst) to 4.
    for (std::int64_t i = EmissionTicks(t, dt, 0.2); i > 0; --i) {
        // The ticks run on the effect's own clock, not from the burst: with a charge of 0.3 s the
        // pulses fall at about 0.4, 0.6 and 0.8 s, and the third ends the effect.
        Pulse();
        if (++pulses == 4) return false;
    }
    if (discs != 0)
        for (std::int64_t i = EmissionTicks(t, dt, 0.03); i > 0; --i) SpawnDiscs();
    return true;
}

void CWindSonic::Burst() {
    const float s2 = 2 * size;
    SpawnPlainImpactFlash(position.data(), 0xc832c832, s2, 0);
    SpawnBallSparks(position.data(), 0x7864f064, 0.15f, 1.1f * s2, 8, 0.6, 0);
    SpawnBillboardPuff("circle_11", position.data(), 0.4, 1.2f * s2, 0x6464f064, 5);
    // The same puff again, started 0.05 s later to give a second ripple; the pointer is null when
    // the puff was refused.
    if (CBillboard* late =
            SpawnBillboardPuff("circle_11", position.data(), 0.4, 1.2f * s2, 0x6464f064, 5))
        late->time = -0.05;
}

void CWindSonic::Pulse() {
    SpawnWaveModelOnTop(position.data(), Alpha(120) << 24 | 0x64c832, 3 * size,
                        Alpha(150) << 24 | 0x6464c8, 1.0f, 0.6);
    SpawnBillboardPop("circle_11", position.data(), 0.7, 1.8f * size, Alpha(150) << 24 | 0x6464c8,
                      5);
    PlaySounds({"ef810", "ef061"});
    if (extraSound != 0) PlaySoundEffect("ef044", 100, 0);
}

void CWindSonic::SpawnDiscs() {
    for (int j = 0; j < 2; ++j) {
        float axis[3];
        RandomDirection(axis);
        SBillboardParam param = Start(position.data(), 0, 0, Alpha(200) << 24 | 0x6464c8);
        auto* disc = Register("wind_00", new CPrimitive(param, 5, 1, axis, 0.5));
        if (disc == nullptr) continue;
        // The two discs of a tick grow from nothing to 2 and 4 times `size`, each about its own
        // random axis.
        const float final = static_cast<float>(2 * j + 2) * size;
        SetChannel(disc->sizeChannel, TweenVec2To, EaseLinear, {final, final});
        SetChannel(disc->angleChannel, TweenFloatTo, EaseLinear, {kTwoPi});
        Envelope(*disc, 0.1f, 0.8f);
    }
}

}  // namespace efEffect

// The pointer is not kept, so the effect's end rests on its Update returning false.
void CreateWindSonic(const float* position, float scale) {
    new efEffect::CWindSonic(position, false, 1.0f, 0, 1.3f * scale);
}

void CreateWindSonicStrong(const float* position, float scale) {
    new efEffect::CWindSonic(position, true, 1.0f, 0, 1.3f * scale);
    PlaySounds({"ef933", "ef810"});
}
