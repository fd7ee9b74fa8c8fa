/*
 * Plays a bomb that marks the ground, sets it burning and ends in meteors, as a chain of three
 * effects that each create the next and then finish. CEmberBomb lays a ring and, at 0.3 of its
 * duration, starts 33 fires; each CEmberBombFire burns for its own time and launches one
 * CEmberBombMeteo, which draws a trail and lands. The `centre` and `loud` flags pass down the
 * chain and choose the kind of landing and whether it sounds. The meteor keeps a pointer to its
 * beam, which it checks by serial before each use.
 */
#include "effect/fire/ember_bomb.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "effect/engine/effect_class_kit.h"
#include "effect/engine/growth_curves.h"
#include "effect/engine/sound_effect.h"
#include "effect/fire/big_explosion.h"
#include "effect/fire/fire_hits.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/explosion.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/lightning.h"
#include "effect/toolkit/particle_recipe.h"

using namespace particle_recipe;

namespace {

constexpr std::int32_t kLayer = 5;
// One past the billboard layers 0 to 15; the effects that only control and spawn others use it.
constexpr std::int32_t kSpawnLayer = 16;
// About 12.6 degrees.
constexpr float kRingTurn = 0.2199115f;  // radians over a ring's life
constexpr double kFlameTick = 0.05;
constexpr double kTrailTick = 1.0 / 60;
constexpr double kSparkTick = 0.01;

// True on the one update whose step passes `mark`; `time` must already include `dt`. For mark 1.0,
// a step from 0.97 to 1.02 is true and the next, from 1.02, is false. A clock starting at 0 never
// crosses a mark of 0 or less.
bool Crossed(double time, double dt, double mark) {
    return time >= mark && time - dt < mark;
}

// A quad lying flat on the ground, turning about the vertical by its angle.
CPrimitive* GroundQuad(const char* texture, const float* at, float half, std::uint32_t colour,
                       double life) {
    return Register(texture, new CPrimitive(Start(at, half, 0, colour), kLayer, /*lieAcrossAxis=*/0,
                                            kUpAxis, life));
}

}  // namespace

// Holds 0 up to a fifth of the way, climbs evenly to 1 at one half and stays there: 0.35 gives
// 0.5.
float CurveRamp20To50(double x) {
    // The knee compares against the double just under 0.2.
    constexpr double kKnee = 0.19999999999999998;
    if (x < kKnee) return 0.0f;
    return static_cast<float>(std::min(1.0, (x - 0.2) / 0.3));
}

namespace efEffect {

CEmberBomb::CEmberBomb(const float* position_, float size_, double duration_)
    : CEffect(kSpawnLayer, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      duration(duration_),
      size(size_) {
    std::copy_n(position_, 3, position.begin());
    // Raised by 0.1 so that the flat quads do not share a plane with ground at the given height.
    const float at[3] = {position[0], position[1] + 0.1f, position[2]};
    CPrimitive* ring = GroundQuad("s_ring0", at, 6 * size, 0xb4286408, duration);
    // Only the ring is lost here: Update does not refer to it, so the bomb still runs its course.
    if (ring == nullptr) return;
    SetChannel(ring->angleChannel, TweenFloatTo, EaseLinear, {kRingTurn});
    // The ring lives for `duration`, so its colour starts to turn at 0.2 of that, just as Update
    // sends out the pulse.
    Envelope(*ring, 0.2f, 0.9f);
    // Green to orange: 200, 100, 50, 255 out of 255.
    SetChannel(ring->colourChannel, TweenVec4To, CurveRamp20To50,
               {0.7843138f, 0.3921569f, 0.1960784f, 1.0f});
    // Closes in from a half size of 6 times size to size, the radius of the outer fires.
    SetChannel(ring->sizeChannel, TweenVec2To, EaseQuickSqrt20, {size, size});
}

bool CEmberBomb::Update(double dt) {
    const float at[3] = {position[0], position[1] + 0.1f, position[2]};
    // The pulse starts at the ring's final size and opens to 1.8 times that.
    if (Crossed(time, dt, 0.2 * duration)) {
        if (CPrimitive* pulse = GroundQuad("s_ring0", at, size, 0x50286408, 0.7)) {
            SetChannel(pulse->angleChannel, TweenFloatTo, EaseLinear, {kRingTurn});
            Envelope(*pulse, 0, 0.5f);
            SetChannel(pulse->sizeChannel, TweenVec2To, EaseSqrt, {1.8f * size, 1.8f * size});
        }
    }
    // Everything below happens once, and the bomb then ends while its ring plays on. A step long
    // enough to pass both marks runs the pulse first and then this.
    if (!Crossed(time, dt, 0.3 * duration)) return true;
    for (int i = 0; i < 16; ++i) {
        // Sixteen steps make a full circle, each with one fire at radius size and one at half of
        // it.
        const float a = static_cast<float>(i) * 0.3926991f;  // pi / 8 steps
        const float c = std::cos(a), s = std::sin(a);
        const float outer[3] = {position[0] + c * size, position[1], position[2] + s * size};
        const float inner[3] = {position[0] + 0.5f * c * size, position[1],
                                position[2] + 0.5f * s * size};
        // Burns for 0.3 to 0.7 of the duration, so the meteors launch scattered. Only the outer
        // circle and the middle are loud, which limits the overlapping sounds to 17 fires.
        new CEmberBombFire((0.3 + 0.4 * Unit()) * duration, outer, 0.1f * size, /*centre=*/0,
                           /*loud=*/1);
        new CEmberBombFire((0.3 + 0.4 * Unit()) * duration, inner, 0.1f * size, /*centre=*/0,
                           /*loud=*/0);
    }
    // At 0.8 of the duration it outlasts the other fires, whose longest is 0.7, so the middle
    // meteor launches last.
    new CEmberBombFire(0.8 * duration, position.data(), 0.3f * size, /*centre=*/1, /*loud=*/1);
    for (const char* sound : {"ef063", "ef064", "ef077"}) PlaySoundEffect(sound, 100, 0);
    return false;
}

CEmberBombFire::CEmberBombFire(double duration_, const float* position_, float size_,
                               std::uint8_t centre_, std::uint8_t loud_)
    : CEffect(kSpawnLayer, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      duration(duration_),
      size(size_),
      centre(centre_),
      loud(loud_) {
    std::copy_n(position_, 3, position.begin());
}

bool CEmberBombFire::Update(double dt) {
    // The middle fire emits no flames and shows only the glow and the rubble.
    if (centre == 0 && time - dt < duration) {
        for (std::int64_t n = EmissionTicks(time, dt, kFlameTick); n > 0; --n)
            battle_effects::SpawnFlameParticle(position.data(), 0xc8c85032, 0.7, size, 0);
    }
    // The glow lives 1 s and starts half a second before the launch, so it peaks as the meteor
    // leaves: with a duration of 2 it runs from 1.5 to 2.5 s. A fire of 0.5 s or less shows none.
    if (Crossed(time, dt, duration - 0.5)) {
        const float at[3] = {position[0], position[1] + 0.1f, position[2]};
        if (CPrimitive* glow = GroundQuad("ball_03", at, 1.4f * size, 0xffc86432, 1.0))
            Envelope(*glow, 0.5f, 0.5f);
    }
    if (time < duration) return true;
    SpawnRubbleBurst("ball_05", position.data(), /*speed=*/size, /*lift=*/15 * size,
                     /*size=*/0.3f * size, 0xc8c85032, kLayer, /*count=*/4, /*depthTest=*/1,
                     /*startDelay=*/0);
    // The flight takes 1 s and reaches a height of 30 whatever the bomb's size; only the thickness
    // scales.
    new CEmberBombMeteo(position.data(), 1.0, 0.7f * size, 30.0f, centre, loud);
    return false;
}

CEmberBombMeteo::CEmberBombMeteo(const float* position_, double duration_, float size_,
                                 float height_, std::uint8_t centre_, std::uint8_t loud_)
    : CEffect(kSpawnLayer, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      duration(duration_),
      size(size_),
      height(height_),
      centre(centre_),
      loud(loud_) {
    std::copy_n(position_, 3, position.begin());
    // A failed allocation leaves the meteor without a trail, but it still sounds and lands.
    beam = new (std::nothrow)
        CEffectBeam(0xffb47832, /*fadeMode=*/1, trailLife, /*width=*/size, /*scrollSpeed=*/1.0f);
    if (beam != nullptr) {
        // Saved while the beam is certain to exist; Beam() compares it later.
        beamSerial = beam->serial;
        GetEffectTexture(beam->texture, "beam_00");
        beam->uMin = 0.5f;
        beam->uMax = 0.75f;
        beam->zEnable = 0;
        // The middle trail starts at full height, the others on the ground.
        const float first[3] = {position[0], position[1] + (centre != 0 ? height : 0), position[2]};
        beam->AddPoint(first);
        // The head glow runs on the beam's clock and is drawn at its newest
        // point; it fades out as the meteor lands.
        auto* glow = new (std::nothrow) CBillboard(
            duration + trailLife, Start(position.data(), 2 * size, 0, 0xdcff3c28), kLayer);
        if (glow != nullptr) {
            GetEffectTexture(glow->texture, "ball_03");
            // The fraction turns the landing time into a share of the glow's longer life: had
            // trailLife been 0.25, a flight of 1 s would give 0.8.
            Envelope(*glow, 0, static_cast<float>(duration / (duration + trailLife)));
            beam->headBillboards.push_back(glow);
        }
    }
    if (loud != 0) PlaySoundEffect("ef933", 100, 0);
}

// The beam can end before the meteor does, so the stored pointer must be fetched through here each
// time; null means it is gone.
CEffectBeam* CEmberBombMeteo::Beam() const {
    return effects_alive(beam, beamSerial) ? beam : nullptr;
}

bool CEmberBombMeteo::Update(double dt) {
    // Stands outside the beam test, so the landing happens even when the trail is gone.
    if (Crossed(time, dt, duration)) Land();
    if (CEffectBeam* trail = Beam()) {
        // Capped at 1, so after the landing the head rests at its final point while the trail runs
        // out.
        const auto u = static_cast<float>(std::min(1.0, time / duration));
        // The middle meteor waits above for the first half of its flight.
        if (centre != 0 && u < 0.5f) return true;
        const float head[3] = {position[0], position[1] + EaseAbsSinHalf(u) * height, position[2]};
        // Adds at most one point however many ticks passed, since only the current head position
        // is known.
        if (EmissionTicks(time, dt, kTrailTick) > 0) trail->AddPoint(head);
        // Sparks come only in the second half of the flight, one per 0.01 s, all from the current
        // head on a long step.
        if (time >= 0.5 * duration && time < duration) {
            for (std::int64_t n = EmissionTicks(time, dt, kSparkTick); n > 0; --n)
                SpawnTrailSpark(head, 1.8f * size, 0.5);
        }
    }
    return time < duration + trailLife;
}

void CEmberBombMeteo::Land() {
    const float at[3] = {position[0], position[1] + 0.1f, position[2]};
    SpawnPrimitivePop("circle_11", at, 0.7, 10 * size, 0xc8c85032, kLayer);
    // The middle meteor ends in a full CExplosion and returns, so the puffs, stones and sounds
    // below belong to the others.
    if (centre != 0) {
        for (int i = 0; i < 2; ++i) {
            if (CPrimitive* glow =
                    GroundQuad("ball_03", at, 1.4f * size, 0xffc86432, trailLife * 1.1))
                Envelope(*glow, 0.1f, 0.8f);
        }
        // The sizes multiply along the chain: a bomb of size 10 gives a middle fire of 3, a meteor
        // of 2.1 and an explosion of 10.5.
        new CExplosion(at, 5 * size, loud, /*waveAlpha=*/1.0f, /*palette=*/1);
        return;
    }
    // Both spreads 0: every puff rises from the landing point.
    new CExplode(at, /*puffScale=*/3 * size, /*innerRadius=*/0, /*outerRadius=*/0, /*ball=*/0,
                 0x8cc85032, /*group=*/1, /*depthTest=*/0, /*duration=*/0.5);
    SpawnRubbleBurst("stone_01", at, /*speed=*/3 * size, /*lift=*/12 * size, /*size=*/size,
                     0xffffdcc8, /*layer=*/2, /*count=*/2, /*depthTest=*/1, /*startDelay=*/0);
    if (loud != 0) {
        PlaySoundEffect("ef060", 100, 0);
        PlaySoundEffect("ef061", 100, 0);
    }
}

}  // namespace efEffect

// Makes one flame that drifts out and rises, or returns null when it is refused. A startTime below
// 0 delays it.
CBillboard* battle_effects::SpawnFlameParticle(const float* position, std::uint32_t colour,
                                               double life, float size, double startTime) {
    const float p = (0.4f + 0.2f * U()) * size;
    const float angle = kTwoPi * U();
    CBillboard* flame =
        Register("ball_02", new CBillboard(life, Start(position, p, angle, colour), kLayer));
    if (flame == nullptr) return nullptr;
    // Thrown out sideways, braked back to 20 % to 35 % of the drift and
    // pulled up ever faster.
    const float b = kTwoPi * U();
    const float reach = 5 * U() * size;
    const float brake = -1.3f - 0.30000007f * U();
    const float pull = (5 + 3 * U()) * size;
    // Dividing speed by the life and acceleration by its square makes the path the same for any
    // life. The rise ends at size + pull / 2, which is 3.5 to 5 times size.
    const auto l = static_cast<float>(life);
    const float cx = reach * std::cos(b), cz = reach * std::sin(b);
    SetChannel(flame->positionChannel, TweenVec3Ballistic, EaseLinear, {cx / l, size / l, cz / l},
               {brake * cx / (l * l), pull / (l * l), brake * cz / (l * l)});
    SetChannel(flame->sizeChannel, TweenVec2To, EaseLinear, {2.4f * p, 2.4f * p});
    Envelope(*flame, 0.2f, 0.6f);
    flame->zEnable = 0;
    flame->time = startTime;
    return flame;
}

// Makes one streak that starts on a circle around `point` and climbs while the circle widens.
// `size` must not be 0, because the direction is divided by its length.
void SpawnTrailSpark(const float* point, float size, double baseLife) {
    const double life = (0.4 + 0.2 * Unit()) * baseLife;
    const float w = (0.02f + 0.04f * U()) * size;
    const float length = (0.8f + 0.8f * U()) * size;
    const float radius = (0.7f + 0.2f * U()) * size;
    const float a = kTwoPi * U();
    const float fraction = 0.6f + 0.4f * U();
    // Rounds to the nearest byte: a fraction of 0.6 gives 153 and 0.8 gives 204.
    std::uint32_t alpha = 0;
    if (fraction >= 1) {
        alpha = 255;
    } else if (fraction > 0) {
        alpha = static_cast<std::uint32_t>(fraction * 255 + 0.5f);
    }
    const float c = std::cos(a), s = std::sin(a);
    const float from[3] = {point[0] + radius * c, point[1], point[2] + radius * s};
    const float rise = (2 + U()) * size;
    // Ends 2 to 3 times size higher and a quarter further out, so the streaks lean away from the
    // trail.
    const float to[3] = {point[0] + 1.25f * radius * c, point[1] + rise,
                         point[2] + 1.25f * radius * s};
    const float d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const float norm = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const float direction[3] = {d[0] / norm, d[1] / norm, d[2] / norm};
    // The shift binds before the or, so alpha fills the top byte above the fixed colour.
    SBillboardParam param = Start(from, w, length, 0, alpha << 24 | 0xff5032);
    CPrimitive* spark =
        Register("effect06", new CPrimitive(param, kLayer, /*lieAcrossAxis=*/1, direction, life));
    if (spark == nullptr) return;
    spark->faceEye = 1;
    SetChannel(spark->positionChannel, TweenVec3To, EaseLinear, {to[0], to[1], to[2]});
    Envelope(*spark, 0.2f, 0.8f);
}
