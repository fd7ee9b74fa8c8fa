/*
 * Fires a shot of coloured beam heads and sets off the bursts and explosions around it. A head
 * holds only its own position: its first update makes a separate beam effect carrying a glow, and
 * later updates feed that beam points while it lives, so the trail can outlast the head. Head and
 * explosion are both started at launch and meet only because they share one arrival time; no hit
 * is signalled in flight. A sparse kind number is turned into a row of the colour tables, and the
 * row functions at the end unpack a request into these spawners.
 */
#include "effect/thunder_shots/beam_head.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>

#include "effect/engine/effect_class_kit.h"
#include "effect/engine/effect_resources.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/tweens.h"
#include "effect/fire/big_explosion.h"
#include "effect/table/effect_rows.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/lightning.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"

using namespace particle_recipe;

namespace {

// Layer of the glow and the sparks; the head itself sits in layer 16.
constexpr std::int32_t kLayer = 5;
// One spark per 1/45 s boundary the head's time crosses.
constexpr double kSparkPeriod = 0.022222222222222223;

void PlaySounds(std::initializer_list<const char*> names, double delay) {
    for (const char* name : names) PlaySoundEffect(name, 100, delay);
}

// The shot's colours at the caster: sparks, flash and the flash's target
// (the last two RGB words; the flash sets its own alpha).
struct SShotColours {
    std::uint32_t sparks, flash, flashTarget;
};

// The kinds 1, 4, 5 and 7 take their own colours (red, yellow, violet,
// blue); every other kind is green, the last slot.
std::size_t KindSlot(std::int32_t kind) {
    // The result indexes the tables in ShotColours, KindExplosionColour and BeamHeadColours, so
    // their rows must keep this order and a new kind needs a row in all three. The default keeps
    // the index within 0 to 4 for whatever number comes in, negative ones included.
    switch (kind) {
        case 1:
            return 0;
        case 4:
            return 1;
        case 5:
            return 2;
        case 7:
            return 3;
        default:
            return 4;
    }
}

const SShotColours& ShotColours(std::int32_t kind) {
    // Static, so the returned reference stays valid after the call. Kind 5, for example, takes
    // slot 2 and so sparks of 0xc8c86496.
    static constexpr SShotColours kColours[] = {{0xc8c86432, 0xc86432, 0xc83232},
                                                {0xc8969632, 0x969632, 0x502814},
                                                {0xc8c86496, 0xc86496, 0x28143c},
                                                {0xc86464c8, 0x6464c8, 0x3232c8},
                                                {0xc864fa14, 0x64fa14, 0x145014}};
    return kColours[KindSlot(kind)];
}

std::uint32_t KindExplosionColour(std::int32_t kind) {
    // The rows repeat the RGB of the sparks in ShotColours with alpha 0x64 in place of 0xc8;
    // change both tables together to keep shot and explosion in one colour.
    static constexpr std::uint32_t kColours[] = {0x64c86432, 0x64969632, 0x64c86496, 0x646464c8,
                                                 0x6464fa14};
    return kColours[KindSlot(kind)];
}

}  // namespace

const SBeamHeadColours& BeamHeadColours(std::int32_t kind) {
    static constexpr SBeamHeadColours kColours[] = {{0xc8b42828, 0x78ff3c28, 0xa0b45050},
                                                    {0xc88c8c28, 0x78c8c828, 0xa08c8c50},
                                                    {0xc87828b4, 0x78b43cff, 0xa07850b4},
                                                    {0xc82828c8, 0x783c3cff, 0xa05050c8},
                                                    {0xc828a028, 0x7828dc28, 0xa050a050}};
    return kColours[KindSlot(kind)];
}

namespace efEffect {

CBeamHead::CBeamHead(const float* start_, const float* end_, float size_, double tail_,
                     double flight_, std::int32_t kind_, double startTime)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, startTime, /*mode=*/1),
      tail(tail_),
      flight(flight_),
      size(size_),
      kind(kind_) {
    std::copy_n(start_, 3, start.begin());
    std::copy_n(end_, 3, end.begin());
    // MakeBeam places the first beam point and the glow at `current`, so it must hold the start
    // before the first update.
    current = start;
}

bool CBeamHead::MakeBeam() {
    const SBeamHeadColours& colours = BeamHeadColours(kind);
    // At the shot's size of 1.2, w is 0.84, which gives a beam width of 1.344 and a glow size of
    // 5.04.
    const float w = 0.7f * size;
    beam = new (std::nothrow)
        CEffectBeam(colours.beam, /*fadeMode=*/1, tail, 1.6f * w, /*scrollSpeed=*/1.0f);
    if (beam == nullptr) return false;
    // The head does not clear its pointer when the beam ends, so Update checks this serial before
    // it touches the beam again.
    beamSerial = beam->serial;
    GetEffectTexture(beam->texture, "beam_00");
    beam->uMin = 0;
    beam->uMax = 0.25f;
    beam->AddPoint(current.data());
    // Without age fading the older trail narrows instead of fading.
    beam->fadeMode = 0;
    SBillboardParam param = Start(current.data(), 6 * w, 0, colours.glow);
    param.uvRect = {0, 0.5f, 0.5f, 1};
    // The practically endless life keeps the glow up however long the flight takes; Update gives
    // it a real end on arrival. If the allocation fails, the beam flies without a glow and the
    // fade on arrival is skipped.
    auto* glow =
        new (std::nothrow) CBillboard(std::numeric_limits<float>::max(), param, /*layer=*/kLayer);
    if (glow != nullptr) {
        GetEffectTexture(glow->texture, "par01");
        glow->zEnable = 0;
        beam->headBillboards.push_back(glow);
    }
    beam->zEnable = 0;
    return true;
}

void CBeamHead::DropSpark() {
    const double life = 0.4 + 0.2 * Unit();
    const float z = (1 + 2 * U()) * size;
    // The remainder keeps the alpha between 100 and 159.
    const std::uint32_t alpha = 100 + vessik::core::random_u32() % 60;
    const float a = kTwoPi * U();
    const float e = 3 * U() * size;
    // The offset is horizontal only; the height is the head's own. With size 1.2 and draws of 0.5
    // the spark starts 1.8 away from the head and is sent 12 down.
    const float at[3] = {current[0] + std::cos(a) * e, current[1], current[2] + std::sin(a) * e};
    auto* spark =
        Register("ball_02",
                 new CBillboard(
                     life, Start(at, z, 0, WithAlpha(BeamHeadColours(kind).spark, alpha)), kLayer));
    if (spark == nullptr) return;
    const float drop = (8 + 4 * U()) * size;
    SetChannel(spark->positionChannel, TweenVec3To, EaseSquare, {at[0], at[1] - drop, at[2]});
}

bool CBeamHead::Update(double dt) {
    // A failed MakeBeam leaves `beam` null, so the next update tries again and the head cannot
    // arrive before it has succeeded once. A beam that has ended leaves the pointer set and is not
    // replaced.
    if (beam == nullptr && !MakeBeam()) return true;
    const bool beamAlive = effects_alive(beam, beamSerial);
    const double t = time;
    const auto u = static_cast<float>(t / flight);
    if (arrived == 0) {
        if (u < 1) {
            // Computed from the start each time, not stepped, so no error adds up and a late first
            // update still lands on the right point. From 0 to 30 with a flight of 0.6, time 0.15
            // gives u = 0.25 and 7.5.
            for (std::size_t i = 0; i < 3; ++i) current[i] = start[i] + (end[i] - start[i]) * u;
        } else {
            // Also a u that is no number (time 0 over a flight of 0).
            if (beamAlive && !beam->headBillboards.empty() &&
                beam->headBillboards.front() != nullptr) {
                CBillboard* glow = beam->headBillboards.front();
                // The fade has to begin now and last one tail. Arriving at t = 0.6 with a tail of
                // 0.3 makes the life 0.9 and the fade's starting fraction 0.6 / 0.9, about 0.67.
                glow->life = t + tail;
                SetChannel(glow->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0},
                           {static_cast<float>(t / (t + tail))});
            }
            arrived = 1;
            // The arriving frame usually oversteps the flight time, so the position is set to the
            // exact end; the point added below then closes the trail on the target.
            current = end;
        }
    }
    if (beamAlive) beam->AddPoint(current.data());
    // Tested against zero, not used as a count: a frame of 0.1 s spans at least four periods and
    // still drops a single spark.
    if (EmissionTicks(t, dt, kSparkPeriod) != 0) DropSpark();
    return arrived == 0;
}

}  // namespace efEffect

void SpawnBeamHeadShot(const float* position, const float* target, float scale, std::int32_t kind,
                       double arrival) {
    const SShotColours& colours = ShotColours(kind);
    for (int i = 0; i < 3; ++i) {
        const double delay = 0.07 * i;
        // Just below 13.5 in single precision.
        SpawnHitSparks(position, colours.sparks, 0.1f, 13.499999f, 1.0, delay);
        SpawnShineFlash(position, colours.flash, 18.75f, colours.flashTarget, 0.2, delay);
    }
    // Both heads get the same arguments and fly the same path one over the other; only their
    // random sparks differ. They enter the effect list on construction, so no pointer is kept.
    for (int head = 0; head < 2; ++head)
        new efEffect::CBeamHead(position, target, /*size=*/1.2f, /*tail=*/0.3, arrival, kind,
                                /*startTime=*/0);
    PlaySounds({"ef044", "ef082", "ef933"}, 0);
    SpawnKindExplosion(target, kind, scale, arrival);
}

void SpawnKindExplosion(const float* position, std::int32_t kind, float scale, double delay) {
    const float e = 3 * scale;
    for (int k = 0; k < 2; ++k) {
        if (CBillboard* puff = SpawnPrimitivePuff("circle_11", position, 0.4, e,
                                                  KindExplosionColour(kind), nullptr))
            puff->time = -(delay + 0.08 * k);
    }
    if (CBillboard* puff =
            SpawnPrimitivePuff("circle_04", position, 0.4, 2 * e, 0x64ffffff, nullptr))
        puff->time = -delay;
    // The palette takes the kind itself, not the slot used for the colour tables here.
    auto* explosion = new efEffect::CExplosion(position, scale, /*withSounds=*/1,
                                               /*waveAlpha=*/1.0f, /*palette=*/kind);
    explosion->time = -delay;
}

void SpawnCrossImpactGrid(const float* position, float scale) {
    struct Cell {
        float x, z;
        int ring;  // start delay in tenths of a second
    };
    // The centre has no cell, so nothing bursts at `position` itself. {2, 0, 2} puts an impact 10
    // units along x after 0.2 s.
    static constexpr Cell kCells[] = {
        {1, 0, 0}, {-1, 0, 0},  {0, 1, 0}, {0, -1, 0}, {1, -1, 1}, {-1, 1, 1},
        {1, 1, 1}, {-1, -1, 1}, {2, 0, 2}, {-2, 0, 2}, {0, 2, 2},  {0, -2, 2},
    };
    constexpr float kStep = 5;
    constexpr float kStarAngle = 3.9269909858703613f;  // 5 pi / 4
    for (const Cell& cell : kCells) {
        const double delay = 0.1 * cell.ring;
        const float at[3] = {position[0] + kStep * cell.x, position[1],
                             position[2] + kStep * cell.z};
        SpawnImpactFlash(at, 0xa0c85032, scale, kStarAngle, 0xdcc85032, 1.2f, /*rays=*/true, delay);
        SpawnBallSparks(at, 0x8cc86432, 0.15f, 1.1f * scale, 8, 0.6, delay);
        SpawnRingBurst(at, 0xdcc85032, scale, 1, 1.0f, delay);
    }
    // Kept outside the loop so that the sounds play once and not once per cell.
    PlaySounds({"ef044", "sb001", "sb022", "ef703"}, 0);
}

namespace effect_rows {

CEffect* KindExplosionRow(const EffectRequest& r) {
    SpawnKindExplosion(r.position.data(), 1, r.scale, 0);
    return nullptr;
}

CEffect* BeamHeadShotRow(const EffectRequest& r) {
    // The variant needs no range check for the colours, since KindSlot gives every number a row.
    SpawnBeamHeadShot(r.position.data(), r.secondPoint.data(), r.scale, r.variant,
                      static_cast<double>(ValueOf(r)));
    return nullptr;
}

CEffect* CrossImpactGridRow(const EffectRequest& r) {
    SpawnCrossImpactGrid(r.position.data(), r.scale);
    return nullptr;
}

}  // namespace effect_rows
