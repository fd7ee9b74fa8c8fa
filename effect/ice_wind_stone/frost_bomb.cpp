/*
 * Stages an ice blast as a chain of effects that hand over to one another. CFrostBomb draws three
 * rings together, sends out a pulse, then at 0.3 of its duration releases a circle of
 * CFrostBombFire flames and a table of CCrushIce spikes and ends itself. From then on each of
 * these runs on its own clock, and nothing refers back to the bomb. A fire drips flame particles
 * until its time is up; a spike builds its crystal and glows once, then waits for its end.
 */
#include "effect/ice_wind_stone/frost_bomb.h"

#include <algorithm>
#include <cmath>

#include "effect/engine/effect_class_kit.h"
#include "effect/engine/growth_curves.h"
#include "effect/engine/sound_effect.h"
#include "effect/fire/ember_bomb.h"
#include "effect/healing/cross_flash.h"
#include "effect/ice_wind_stone/glaciation.h"
#include "effect/ice_wind_stone/ice_spikes.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/spray_spawners.h"

using namespace particle_recipe;

namespace {

constexpr std::int32_t kLayer = 5;
constexpr std::int32_t kSpawnLayer = 16;
constexpr float kRingTurn = 0.2199115f;
constexpr double kFlameTick = 0.05;
constexpr double kBuildTick = 0.01;

// True in the single update that carries the clock from below the mark to it or past it: for mark
// 0.6 and steps of 0.25 that is time = 0.75, and no longer 1.0.
bool Crossed(double time, double dt, double mark) {
    return time >= mark && time - dt < mark;
}

// Can return null, which both callers test before they set any channel.
CPrimitive* GroundRing(const float* at, float half, std::uint32_t colour, double life) {
    return Register("s_ring0", new CPrimitive(Start(at, half, 0, colour), kLayer,
                                              /*lieAcrossAxis=*/0, kUpAxis, life));
}

// A "ball_02" glow of the spike without depth test, fading in and out.
void SpikeGlow(const float* at, float half, std::uint32_t colour, double life) {
    if (CBillboard* glow = NewBillboard("ball_02", life, Start(at, half, 0, colour), kLayer))
        Envelope(*glow, 0.1f, 0.9f);
}

}  // namespace

namespace efEffect {

CFrostBomb::CFrostBomb(const float* position_, float size_, double duration_)
    : CEffect(kSpawnLayer, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      duration(duration_),
      size(size_) {
    std::copy_n(position_, 3, position.begin());
    // 60, -60 and 180 degrees, a third of a turn apart: the rings start 6 radii out and slide to
    // the centre. The lift of 0.1 keeps them from lying exactly in the ground plane.
    for (const float a : {1.0471976f, -1.0471976f, 3.1415927f}) {
        const float at[3] = {position[0] + 6 * size * std::cos(a), position[1] + 0.1f,
                             position[2] + 6 * size * std::sin(a)};
        CPrimitive* ring = GroundRing(at, size, 0x8c141450, duration);
        if (ring == nullptr) continue;
        SetChannel(ring->angleChannel, TweenFloatTo, EaseLinear, {kRingTurn});
        Envelope(*ring, 0.2f, 0.9f);
        // Dark to blue: 80, 50, 200, 255 out of 255.
        SetChannel(ring->colourChannel, TweenVec4To, CurveRamp20To50,
                   {0.3137255f, 0.1960784f, 0.7843138f, 1.0f});
        SetChannel(ring->positionChannel, TweenVec3To, EaseQuickSqrt20,
                   {position[0], position[1] + 0.1f, position[2]});
    }
}

bool CFrostBomb::Update(double dt) {
    if (Crossed(time, dt, 0.2 * duration)) {
        const float at[3] = {position[0], position[1] + 0.1f, position[2]};
        if (CPrimitive* pulse = GroundRing(at, size, 0x64141450, 0.7)) {
            SetChannel(pulse->angleChannel, TweenFloatTo, EaseLinear, {kRingTurn});
            Envelope(*pulse, 0, 0.5f);
            SetChannel(pulse->sizeChannel, TweenVec2To, EaseSqrt, {1.8f * size, 1.8f * size});
        }
    }
    // Crossing this mark is the bomb's only way to end. The pulse above does not return, so a long
    // step over both marks still shows it first.
    if (!Crossed(time, dt, 0.3 * duration)) return true;
    for (int i = 0; i < 16; ++i) {
        // Steps of 22.5 degrees, so 16 directions close the circle; each gets one fire at the full
        // radius and one at half of it, 32 in all, in two alternating colours.
        const float a = static_cast<float>(i) * 0.3926991f;
        const float c = std::cos(a), s = std::sin(a);
        const std::uint32_t colour = i % 2 == 0 ? 0xc85032c8 : 0xc83232c8;
        const float outer[3] = {position[0] + c * size, position[1], position[2] + s * size};
        const float inner[3] = {position[0] + 0.5f * c * size, position[1],
                                position[2] + 0.5f * s * size};
        new CFrostBombFire((0.3 + 0.4 * Unit()) * duration, outer, 0.1f * size, colour);
        new CFrostBombFire((0.3 + 0.4 * Unit()) * duration, inner, 0.1f * size, colour);
    }
    for (std::size_t k = 0; k < CCrushIce::kBombSpikes.size(); ++k) {
        const CCrushIce::TableRow& row = CCrushIce::kBombSpikes[k];
        const double delay = row.delay * duration;
        float v[3] = {0, 0, 0};
        // An upright row leaves v at zero: the spike then stands in the centre and points straight
        // up.
        if (row.angle != CCrushIce::kUpright) {
            v[0] = std::cos(row.angle);
            v[2] = std::sin(row.angle);
        }
        // Half a radius off the centre, opposite its angle, leaning outwards.
        const float lean[3] = {-v[0], 2 - v[1], -v[2]};
        // Cannot be zero, since the vertical part is 2. A leaning spike has length sqrt(5) here
        // and tilts about 27 degrees from the vertical.
        const float norm = std::sqrt(lean[0] * lean[0] + lean[1] * lean[1] + lean[2] * lean[2]);
        const float direction[3] = {lean[0] / norm, lean[1] / norm, lean[2] / norm};
        const float start[3] = {position[0] - 0.5f * size * v[0], position[1] - 0.5f * size * v[1],
                                position[2] - 0.5f * size * v[2]};
        const std::uint8_t last = k + 1 == CCrushIce::kBombSpikes.size() ? 1 : 0;
        // Delay and life add up to the same moment for each spike: with duration 2 and a row delay
        // of 0.1, it starts 0.2 s late, lives 1.8 s and ends 2 s after the blast like the others.
        // That is why one spike, the last of the table, can play the closing sounds for the whole
        // group.
        auto* spike = new CCrushIce(start, direction, row.thickness * size, last, duration - delay);
        spike->time = -delay;
    }
    for (const char* sound : {"ef063", "ef064", "ef077"}) PlaySoundEffect(sound, 100, 0);
    return false;
}

CFrostBombFire::CFrostBombFire(double duration_, const float* position_, float size_,
                               std::uint32_t colour_)
    : CEffect(kSpawnLayer, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      duration(duration_),
      size(size_),
      colour(colour_) {
    std::copy_n(position_, 3, position.begin());
}

bool CFrostBombFire::Update(double dt) {
    // Tests the start of the step, so the update that passes the end still emits the flames due in
    // it before the fire goes.
    if (time - dt < duration) {
        for (std::int64_t n = EmissionTicks(time, dt, kFlameTick); n > 0; --n)
            battle_effects::SpawnFlameParticle(position.data(), colour, 0.7, size, 0);
    }
    return time < duration;
}

CCrushIce::CCrushIce(const float* start_, const float* direction_, float size_, std::uint8_t last_,
                     double duration_)
    : CEffect(kSpawnLayer, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      duration(duration_),
      size(size_),
      last(last_) {
    std::copy_n(start_, 3, start.begin());
    std::copy_n(direction_, 3, direction.begin());
    HoldIceTextures(resources);
}

CCrushIce::~CCrushIce() {
    resources.Clear();
}

bool CCrushIce::Update(double dt) {
    if (Crossed(time, dt, 0.01)) {
        PlaySoundEffect("ef376", 100, 0);
        PlaySoundEffect("ef051", 100, 0);
    }
    // spawnCount serves as a flag: Build runs once, on the first update that contains a build
    // tick, however many ticks that update spans.
    if (spawnCount == 0 && EmissionTicks(time, dt, kBuildTick) >= 1) {
        spawnCount = 1;
        Build();
    }
    // A spike that has not been built yet does not end, even past its duration.
    if (spawnCount == 0 || time < duration) return true;
    if (last != 0) {
        PlaySoundEffect("ef095", 100, 0);
        PlaySoundEffect("ef376", 100, 0);
        // The thresholds add up: size 0.5 plays two sounds, 0.7 three and 0.8 or more all four.
        if (size >= 0.6f) PlaySoundEffect("ef806", 100, 0);
        if (size >= 0.8f) PlaySoundEffect("ef803", 100, 0);
    }
    return false;
}

void CCrushIce::Build() {
    const float s = size;
    // What is left of the life, not the whole: a spike of 1.8 s built at 0.02 s gives its crystal
    // and glows 1.78 s, so they end with it.
    const double rest = duration - time;
    // A coarse sphere of three or four faces that the scale stretches into
    // a long crystal along the spike's direction.
    IceSpike spike;
    spike.base = start;
    spike.life = rest;
    spike.segments = 3 + (RawBit() ? 1u : 0u);
    spike.rings = 2;
    spike.axis = direction.data();
    spike.shardValue = 5 * s;
    spike.startScale = {s, s, s};
    spike.slideTexture = true;
    // Only the y scale changes, growing threefold: a spike of size 0.5 goes from 0.5 to 1.5 in
    // length and keeps its width.
    spike.finalScale = {s, 3 * s, s};
    spike.uvRect = {0, 0, 2, 3};
    SpawnIceSpike(spike);

    for (int pair = 0; pair < 2; ++pair) {
        const float e = 3.5f * s * (0.8f + 0.4f * U());
        const double life = 0.7 + 0.2 * Unit();
        SpawnWindSwirl(life, start.data(), 0.4f * e, e, 0x78ffffff, 2);
        SpawnWindSwirl(life, start.data(), 0.2f * e, 0.7f * e, 0x78ffffff, 2);
    }
    for (int pair = 0; pair < 2; ++pair) {
        SpikeGlow(start.data(), 0.6f * s, 0x406464c8, rest);
        for (const std::uint32_t colour : {0xa0643296u, 0xa03232c8u}) {
            // Picks a random point up to 3 s along the direction, the same 3 s as the crystal's
            // final length scale, so the glows are strung along the spike.
            const float reach = 3 * s * U();
            const float at[3] = {start[0] + direction[0] * reach, start[1] + direction[1] * reach,
                                 start[2] + direction[2] * reach};
            SpikeGlow(at, 0.4f * s, colour, rest);
        }
        const float reach = 3 * s * U();
        const float at[3] = {start[0] + direction[0] * reach, start[1] + direction[1] * reach,
                             start[2] + direction[2] * reach};
        // Not tied to `rest`: with 1.5 to 2.2 s the flash can outlast the crystal.
        const double life = 1.5 + 0.7 * Unit();
        const float flash = (2 + 2 * U()) * s;
        SpawnCrossFlash(at, 0xff6464c8, life, flash, 0.7853982f, 0);
    }
}

}  // namespace efEffect
