/*
 * Builds heavy-blow effects out of many short-lived billboards, tubes, waves and sounds. Two free
 * functions lay a whole burst in one call, staggering parts by giving them a delay or a negative
 * start time. Three effect classes spread their work over time instead: Update turns the elapsed
 * step into a number of ticks through EmissionTicks, spawns one part per tick, and returns false
 * when the effect is finished. The smash and the directional impact lay their opening parts in the
 * constructor, while the wave effect leaves everything to Update. Counters such as cones, flashes
 * and wavesMade carry progress from one update to the next.
 */
#include "effect/hits/down_hits.h"

#include <algorithm>
#include <cmath>

#include "core/random_engine.h"
#include "effect/engine/effect_class_kit.h"
#include "effect/engine/sound_effect.h"
#include "effect/hits/streak_skill.h"
#include "effect/spells/dark_magic.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/effect_tube.h"
#include "effect/toolkit/explosion.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "effect/toolkit/wave_models.h"
#include "platform/gpu/math.h"

namespace {

using namespace particle_recipe;

// Layer of the parts created directly here; the three controlling effects register on layer 16
// instead.
constexpr std::int32_t kPartLayer = 5;

// Scales byte channels to the 0 to 1 range and leaves the fourth component at 0; Bytes(200, 50,
// 50) gives about 0.78, 0.20, 0.20, 0.
constexpr std::array<float, 4> Bytes(int r, int g, int b) {
    return {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 0};
}

// One of the ball fountain's orange balls, thrown up from a random point of
// the disc of radius `size`; depth-tested.
void SpawnFountainBall(const float* position, float size) {
    const float theta = kTwoPi * U();
    const float rho = U() * size;
    const float start[3] = {position[0] + std::cos(theta) * rho, position[1],
                            position[2] + std::sin(theta) * rho};
    // Half the disc size is the unit for the ball's width, its motion and its pull, so one number
    // scales the whole fountain.
    const float q = size / 2;
    const float w = (0.15f + 0.35f * U()) * q;
    // Unsigned modulo keeps alpha between 140 and 254, which fits the one byte WithAlpha has to
    // fill.
    const std::uint32_t alpha = 140 + vessik::core::random_u32() % 115;
    const double life = 0.8 + 0.4 * RandomUnit();
    CBillboard* ball =
        Register("ball_02",
                 new CBillboard(life, Start(start, w, 0, WithAlpha(0xc86432, alpha)), kPartLayer));
    if (ball == nullptr) return;
    float d[3];
    RandomDirection(d);
    const float k = 1.8f - 1.4f * U();
    const float m = (1 + U()) * q;
    const float up = (7 + 7 * U()) * q;
    // The first triple holds q twice, once through m or up and once directly, and the downward
    // pull holds it once. Doubling the size therefore makes the launch terms four times as large
    // but the pull only twice, so big fountains rise out of proportion.
    SetChannel(ball->positionChannel, TweenVec3Ballistic, EaseLinear,
               {k * d[0] * m * q, (up + k * d[1]) * q, k * d[2] * m * q}, {0, -15 * q, 0});
    Envelope(*ball, 0, 0.7f);
}

// A "circle_30" puff that starts `delay` seconds late.
void SpawnLatePuff(const float* position, float size, double delay) {
    if (CBillboard* puff =
            SpawnBillboardPuff("circle_30", position, 0.3, size, 0x64c86496, kPartLayer))
        puff->time = -delay;
}

}  // namespace

namespace efEffect {

CDownHitEx::CDownHitEx(const float* position_, float size_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      size(size_) {
    std::copy_n(position_, 3, position.begin());
    // The parts are placed from the member copy, which has to be filled first.
    const float* p = position.data();
    SpawnWaveModel(p, 0xa06464c8, 13 * size, 0xc8c85032, /*repeat=*/1.0f, /*life=*/0.9);
    // The cloud is centred above the ground while the wave stays on it. At size 3 it sits 2.1
    // higher, with a puff scale of 4.2 and an outer radius of 6.72.
    const float above[3] = {p[0], p[1] + 0.7f * size, p[2]};
    new CExplode(above, /*puffScale=*/1.4f * size, /*innerRadius=*/0,
                 /*outerRadius=*/1.6f * 1.4f * size, /*ball=*/0, 0x00c85032, /*group=*/-1,
                 /*depthTest=*/1, /*duration=*/1.0);
    for (int i = 0; i < 24; ++i) SpawnFountainBall(p, size);
    for (const char* sound : {"ef073", "ef060", "ef061"}) PlaySoundEffect(sound, 100, 0);
    // Same threshold as in Update, so the extra sounds and the streaks come together or not at
    // all.
    if (size >= kBigSize)
        for (const char* sound : {"ef803", "ef078b"}) PlaySoundEffect(sound, 100, 0);
}

bool CDownHitEx::Update(double dt) {
    if (size < kBigSize) return false;
    // Tests the time of the previous update, so the step that crosses 0.25 s still emits in full.
    // With time 0.30 and dt 0.10 the test sees 0.20 and the ticks of the whole step are spawned.
    if (time - dt < 0.25) {
        for (std::int64_t n = EmissionTicks(time, dt, 0.01); n > 0; --n) {
            const double life = 0.4 + 0.1 * RandomUnit();
            // b feeds both length and distance, so a streak made longer by it also flies further.
            // Width is a fraction of length, which keeps the shape slender at any size.
            const float b = (1.6f + 0.99999988f * U()) * 1.6f;
            const float r = U();
            const float length = (0.45f + 0.3f * r * r) * b * 0.7f * size;
            const float width = (0.01f + 0.09f * U()) * length;
            const std::uint32_t alpha = 160 + vessik::core::random_u32() % 80;
            const float distance = (3 + 3 * U()) * b;
            const float phi = kTwoPi * U();
            // The horizontal part has length 1 and the vertical part starts from 5, so a streak
            // climbs at about 79 degrees or steeper. Normalising leaves distance alone to set how
            // far it goes.
            gpu::Vector3 v{std::cos(phi), 5 + 5 * U(), std::sin(phi)};
            v = gpu::Vec3Normalize(v);
            // The start lies on the rim at the same phi as the flight, so streaks lean outwards
            // and do not cross the centre.
            const float from[3] = {position[0] + size * std::cos(phi), position[1],
                                   position[2] + size * std::sin(phi)};
            const float toward[3] = {v.x, v.y, v.z};
            SpawnBallStreak(from, WithAlpha(0xc84146, alpha), length, width, toward, distance,
                            life);
        }
    }
    // From 0.25 s on nothing more is thrown; a big hit merely stays alive until 0.5 s.
    return time < 0.5;
}

namespace {

// The cones' shared look: a flame-coloured tube lying across `axis` whose
// wide end sits behind its position; null when its mesh cannot be made.
CEffectModel* NewImpactCone(double life, const float* at, const std::array<float, 3>& scale,
                            float bottomRadius, const std::array<float, 3>& axis) {
    SEffectModelParam param;
    std::copy_n(at, 3, param.position.begin());
    param.scale = scale;
    param.topColour = param.bottomColour = 0xffff6446;
    param.uvRect = {0, 0, 3, 1};
    CEffectModel* cone =
        NewEffectTube(life, param, kPartLayer, 32, 1.2f, bottomRadius, "effect06", axis);
    // A null has to leave before the rings and the alpha channel are set on the cone. The callers
    // react differently: the constructor goes on without its cone, SpawnCone reports failure.
    if (cone == nullptr) return nullptr;
    SetTubeRings(*cone, Bytes(255, 230, 180), Bytes(200, 50, 50), 0, 0x96);
    SetChannel(cone->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.1f}, {0.7f});
    return cone;
}

}  // namespace

CDirImpact::CDirImpact(const float* position_, const float* direction_, float size_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      size(size_) {
    std::copy_n(position_, 3, position.begin());
    std::copy_n(direction_, 3, direction.begin());
    const float s = size;
    const std::array<float, 3>& d = direction;
    const float at[3] = {position[0] + 0.5f * s * d[0], position[1] + 0.5f * s * d[1],
                         position[2] + 0.5f * s * d[2]};
    // The opening cone slides from 0.5 to 2 sizes out while its width closes to nothing and its
    // length grows fourfold. At size 2 it moves from 1 to 4 units along the direction.
    if (CEffectModel* cone = NewImpactCone(0.56, at, {0.3f * s, -0.5f * s, 0.3f * s}, 0, d)) {
        SetChannel(
            cone->positionChannel, TweenVec3To, EaseSqrt,
            {position[0] + 2 * s * d[0], position[1] + 2 * s * d[1], position[2] + 2 * s * d[2]});
        SetChannel(cone->scaleChannel, TweenVec3To, EaseSqrt, {0, -2 * s, 0});
    }
    PlaySoundEffect("ef073", 100, 0);
    PlaySoundEffect("ef044", 100, 0);
}

bool CDirImpact::Update(double dt) {
    // Flashes are handled before cones because the cone loop can end the effect. Four flash steps
    // take 0.28 s and eight cone steps 0.32 s, so the flashes fit in; changing either interval or
    // count can cut them short. Ticks beyond the fourth flash are ignored.
    for (std::int64_t n = EmissionTicks(time, dt, 0.07); n > 0 && flashes < kFlashCount; --n)
        if (!SpawnFlash()) return false;
    for (std::int64_t n = EmissionTicks(time, dt, 0.04); n > 0; --n) {
        if (!SpawnCone()) return false;
        // Tested after every single cone, so equality is enough and a long step cannot make a
        // ninth.
        if (cones == kConeCount) return false;
    }
    return true;
}

bool CDirImpact::SpawnFlash() {
    const std::array<float, 3>& d = direction;
    const float q[3] = {position[0] + 0.2f * size * d[0], position[1] + 0.2f * size * d[1],
                        position[2] + 0.2f * size * d[2]};
    const float h = 0.5f * size;
    SEffectModelParam param;
    std::copy_n(q, 3, param.position.begin());
    param.scale = {h, 0, h};
    param.angle = kTwoPi * U();
    param.topColour = param.bottomColour = 0xff6464c8;
    param.uvRect = {0, 0.01f, 3, 0.8f};
    CEffectModel* tube = NewEffectTube(0.4, param, kPartLayer, 16, 1.0f, 1.0f, "effect01", d);
    if (tube == nullptr) return false;
    // The tube starts with width h and no length, then stretches to 6h while its width closes. At
    // size 2, h is 1 and the final length is 6.
    SetChannel(tube->scaleChannel, TweenVec3To, EaseSqrt, {0, 6 * h, 0});
    // The colour tween serves here as a plain four-float tween for the texture rectangle.
    SetChannel(tube->uvRectChannel, TweenColorTo, EaseSqrt, {0, 0, 1, 1});
    SetChannel(tube->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.3f}, {0.6f});
    SetTubeRings(*tube, Bytes(100, 100, 200), Bytes(100, 100, 200), 0x1e, 0x3c);

    // The ring is optional: if it cannot be registered the flash still counts, since only a
    // missing tube is reported as failure.
    if (CPrimitive* ring =
            Register("circle_11", new CPrimitive(Start(q, 0, 0, 0x646464c8), kPartLayer, 1,
                                                 d.data(), 0.4000000059604645))) {
        SetChannel(ring->sizeChannel, TweenVec2To, EaseSqrt, {1.3f * h, 1.3f * h});
        Envelope(*ring, 0.2f, 0.3f);
    }
    ++flashes;
    return true;
}

bool CDirImpact::SpawnCone() {
    const std::array<float, 3>& d = direction;
    const float s = size;
    // Shrinks the cones from full scale to 5/12 for the eighth. The cast has to come before the
    // division, or integer arithmetic would give 0 from the second cone on.
    const float f = float(12 - cones) / 12;
    // Steps outwards by an eighth of the size per cone, from 0.25 sizes for the first to 1.125 for
    // the eighth.
    const float reach = float(cones + 2) * s * 0.125f;
    const float k[3] = {position[0] + reach * d[0], position[1] + reach * d[1],
                        position[2] + reach * d[2]};
    const float at[3] = {k[0] + 0.4f * s * d[0], k[1] + 0.4f * s * d[1], k[2] + 0.4f * s * d[2]};
    CEffectModel* cone = NewImpactCone(0.4, at, {0.2f * s * f, -8 * f, 0.2f * s * f}, 0.6f, d);
    if (cone == nullptr) return false;
    // The cone starts 0.4 sizes ahead of k and draws back to it while it widens sixfold and
    // shortens to a quarter.
    SetChannel(cone->positionChannel, TweenVec3To, EaseSqrt, {k[0], k[1], k[2]});
    SetChannel(cone->scaleChannel, TweenVec3To, EaseSqrt, {1.2f * s * f, -2 * f, 1.2f * s * f});
    ++cones;
    return true;
}

CWaveImpact::CWaveImpact(double waveLife_, double interval_, const float* position_, float scale_,
                         std::uint32_t startColour_, std::uint32_t endColour_,
                         std::int32_t waveCount_, std::int32_t wavesMade_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/5),
      waveLife(waveLife_),
      interval(interval_),
      scale(scale_),
      startColour(startColour_),
      endColour(endColour_),
      waveCount(waveCount_),
      wavesMade(wavesMade_) {
    // Nothing is spawned here, and wavesMade may start above 0: with a count of 2 and 1 already
    // made, Update adds one more wave.
    std::copy_n(position_, 3, position.begin());
}

bool CWaveImpact::Update(double dt) {
    if (interval == 0) return true;
    for (std::int64_t n = EmissionTicks(time, dt, interval); n > 0; --n) {
        SpawnWave();
        // Checked after each wave, so the remaining ticks of a long step are dropped once the
        // count is reached.
        if (wavesMade >= waveCount) return false;
    }
    return true;
}

void CWaveImpact::SpawnWave() {
    SpawnWaveModel(position.data(), startColour, scale, endColour, /*repeat=*/1.0f, waveLife);
    ++wavesMade;
}

}  // namespace efEffect

void SpawnDownHitRings(const float* position, float size) {
    if (size == 0) size = 6.0f;
    const float a = 0.7f * size;
    for (int k = 1; k <= 2; ++k) {
        const double delay = 0.15 * k;
        const float radius = float(k) * size;
        // An eighth of pi is half the spacing within a ring, which puts the outer bursts in the
        // gaps between the inner ones.
        const float turn = k == 1 ? 0 : kPi / 8;
        for (int j = 0; j < 8; ++j) {
            const float theta = turn + float(j) * kPi / 4;
            const float q[3] = {position[0] + std::cos(theta) * radius, position[1],
                                position[2] + std::sin(theta) * radius};
            SpawnFireHitBurst(q, a, /*angle=*/0, delay);
            SpawnRingBurst(q, 0xdcc85032, a, /*count=*/2, /*factor=*/1.0f, delay);
        }
    }
    SpawnFireHitBurst(position, size, /*angle=*/0, /*delay=*/0);
    SpawnRingBurst(position, 0xdcc85032, size, /*count=*/2, /*factor=*/1.0f, /*delay=*/0);
    // The smash gets half the size, so its big form needs a size of at least 5 here. The default
    // of 6 gives 3, which is big.
    new efEffect::CDownHitEx(position, 0.5f * size);
}

void SpawnPurpleHitBurst(const float* position, float size) {
    SpawnTwinHitFlash(position, 0xa06464c8, 2 * size);
    SpawnGlitterFlash(position, 0xc8c86432, size, 0);
    for (int i = 0; i < 3; ++i) SpawnLatePuff(position, 1.5f * size, 0.05 * i);
    SpawnArcHitSparksEx(position, 0x64c86496, 2.5f * size, /*count=*/16, /*spread=*/1.0f,
                        /*life=*/1.2, /*delay=*/0);
    SpawnBurstBalls(position, 0xc8c86496, size);
    // The second wave starts 0.1 s after the first. Both colours share their low three bytes, so
    // only the top byte changes, from 0x32 to 0x64.
    for (int i = 0; i < 2; ++i)
        if (CEffectModel* wave = SpawnWaveModelOnTop(position, 0x32c86496, 5 * size, 0x64c86496,
                                                     /*repeat=*/0.4f, /*life=*/0.6))
            wave->time = -0.1 * i;
    for (const char* sound : {"ef061", "sb006", "sb023"}) PlaySoundEffect(sound, 100, 0);
}
