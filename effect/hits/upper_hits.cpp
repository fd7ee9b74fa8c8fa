/*
 * Builds rising, falling and sideways blows from billboards, smoke, waves, bolts and sounds. The
 * free functions start everything in one call, while CUpperHitEx and CUpperHitEx2 throw their
 * flash, smoke and balls in the constructor and lay a trail from Update. That trail is a row of
 * CTwinkleBom effects, which run on their own clocks, plus spark streaks from the impact point;
 * `ticks` counts the bursts already laid and helps decide both when the next is due and where it
 * goes. The thunder hits build on the wave and smoke hits and read a float from the bits of
 * `request.value`.
 */
#include "effect/hits/upper_hits.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/random_engine.h"
#include "effect/engine/effect_class_kit.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_effect.h"
#include "effect/thunder_shots/lightning_volt.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/lightning.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "effect/toolkit/smoke_effects.h"
#include "effect/toolkit/wave_models.h"

namespace {

using namespace particle_recipe;

constexpr std::int32_t kLayer = 5;
constexpr double kTrailInterval = 0.05;
constexpr double kSparkInterval = 0.01;
constexpr double kSparkEnd = 0.25;
constexpr float kDegree = 0.017453292f;

// Colours of one scheme: the flash, the balls' RGB, the trail bursts and
// the trail sparks' RGB.
struct Scheme {
    // `flash` and `burst` carry their alpha in the top byte; `ball` and `spark` are RGB only,
    // because each billboard draws a random alpha that WithAlpha adds.
    std::uint32_t flash;
    std::uint32_t ball;
    std::uint32_t burst;
    std::uint32_t spark;
};
constexpr Scheme kOrange{0xc8c86432, 0xc86432, 0x80c84146, 0xc84146};
constexpr Scheme kPurple{0xc8643296, 0x643296, 0x80964b96, 0x964b96};
constexpr Scheme kBlue{0xc86464c8, 0x6464c8, 0x804641c8, 0x4641c8};
// Holds the same four values as kOrange, but CUpperHitEx2 uses this one, so a colour change to one
// scheme does not reach the other.
constexpr Scheme kRed{0xc8c86432, 0xc86432, 0x80c84146, 0xc84146};

// The trail's 0.05 s ticks crossed up to `time`, counted against the bursts
// already made: time - dt is not always the previous update's time in
// floating point (at 60 updates a second the tick at 0.25 s would be lost),
// and a lost tick would move every later burst along the trail.
std::int64_t TrailTicksDue(double time, std::int32_t made) {
    // At 0.26 s with 4 bursts made this is 5 - 4 = 1. A time before 0 gives 0 or less, which the
    // callers' `n > 0` loops skip.
    return static_cast<std::int64_t>(std::trunc(time / kTrailInterval)) - made;
}

std::uint32_t RandomAlpha(std::uint32_t base, std::uint32_t span) {
    // The result runs from `base` to `base + span - 1`: 140 to 254 for the balls, 160 to 239 for
    // the streaks. Keep the sum within 256 so that it fits the alpha byte, and `span` above 0
    // because it is a divisor.
    return base + vessik::core::random_u32() % span;
}

// The impact's balls: 24 "ball_02" billboards thrown from a disc of radius
// `discRadius`. The sideways term (push x factor) is added to the x speed
// before scaling by q; sigma 1 throws them up, -1 down.
struct BallThrow {
    float discRadius;
    // The size scale of the throw: it sets the balls' width and pull, and enters most speed terms
    // twice.
    float q;
    float sideways;
    float sigma;
    std::uint32_t rgb;
};

void ThrowBalls(const float* position, const BallThrow& b) {
    for (int i = 0; i < 24; ++i) {
        const float theta = kTwoPi * U();
        // The radius is drawn without a square root, so the balls crowd towards the middle of the
        // disc.
        const float rho = U() * b.discRadius;
        const float start[3] = {position[0] + std::cos(theta) * rho, position[1],
                                position[2] + std::sin(theta) * rho};
        const float w = (0.15f + 0.35f * U()) * b.q;
        const std::uint32_t alpha = RandomAlpha(140, 115);
        const double life = 0.8 + 0.4 * Unit();
        CBillboard* ball = Register(
            "ball_02", new CBillboard(life, Start(start, w, 0, WithAlpha(b.rgb, alpha)), kLayer));
        if (ball == nullptr) continue;
        float d[3];
        RandomDirection(d);
        const float k = 1.8f - 1.4f * U();
        // `m` and `up` already contain q, and the channel below multiplies by q again, so these
        // speeds grow with its square while the downward pull grows only linearly. With q 0.5,
        // `up` is 3.5 to 7 and adds 1.75 to 3.5 of vertical speed. Doubling the size therefore
        // throws the balls disproportionately far.
        const float m = (1 + U()) * b.q;
        const float up = (7 + 7 * U()) * b.q;
        SetChannel(ball->positionChannel, TweenVec3Ballistic, EaseLinear,
                   {(b.sideways + k * d[0] * m) * b.q, (b.sigma * up + k * d[1]) * b.q,
                    k * d[2] * m * b.q},
                   {0, -15 * b.q, 0});
        Envelope(*ball, 0, 0.7f);
    }
}

// One spark streak of the trail at `position`: `reach` is the size factor
// of its length (0.35 x size or 0.7 x size), `baseAngle` the angle before
// the random slant.
void TrailSpark(const float* position, std::uint32_t rgb, float reach, float baseAngle) {
    const double life = 0.4 + 0.1 * Unit();
    const float l = (1.6f + 0.99999988f * U()) * 1.6f;
    const float r = U();
    // One squared draw drives both shortening and slant, so most streaks stay long and near
    // `baseAngle`, and the ones that lean furthest are the shortest. At r 0.5, r2 is 0.25: length
    // x 0.9 and a slant of 9 degrees; at r 1, length x 0.6 and 36 degrees.
    const float r2 = r * r;
    const float length = (1 - 0.39999998f * r2) * l * reach;
    const float width = (0.002f + 0.018f * U()) * length;
    const std::uint32_t alpha = RandomAlpha(160, 80);
    const float slant = (vessik::core::random_u32() & 1u) != 0 ? -kPi / 5 : kPi / 5;
    const float angle = baseAngle + slant * r2;
    const float pivotEnd = 2.7f + 0.5f * U();
    SpawnSparkBall(position, WithAlpha(rgb, alpha), life, length, width, angle, pivotEnd);
}

// The white streaks of the wave hits around P': `tilt` is the facing's
// angle, which also shortens the streaks when positive.
void WaveStreaks(const float* centre, float facing, float tilt, float s) {
    for (int i = 0; i < 12; ++i) {
        const double life = 0.4 + 0.1 * Unit();
        // The tilt is in radians here. At 25 degrees (0.436) the factor is about 0.83, at 115
        // degrees (2.007) about 0.2; a negative facing lengthens the streaks instead, to about
        // 1.17 and 1.8. A tilt above 2.5 would turn the length negative.
        const float length =
            (1 - 0.39999998f * tilt) * (1.6f + 0.99999988f * U()) * 1.6f * 0.35f * s;
        const float width = (0.002f + 0.018f * U()) * length;
        const std::uint32_t alpha = RandomAlpha(160, 80);
        const float theta = kTwoPi * U();
        const float rho = 3 * U();
        // The disc lies flat in x-z, 1.5 units along the facing. Neither that shift nor the radius
        // of 3 follows `s`; only the streaks themselves scale.
        const float at[3] = {centre[0] + 1.5f * facing + std::cos(theta) * rho, centre[1],
                             centre[2] + std::sin(theta) * rho};
        const float pivotEnd = 2.7f + 0.5f * U();
        CBillboard* streak =
            SpawnSparkBall(at, WithAlpha(0xffffff, alpha), life, length, width, tilt, pivotEnd);
        if (streak != nullptr) streak->time = -0.2 * Unit();
    }
}

void WaveHit(const EffectRequest& r, float tiltDegrees, bool smoke) {
    const float* p = r.position.data();
    const float s = r.scale;
    const float facing = r.angles[0];
    const float raised[3] = {p[0], p[1] + 0.3f, p[2]};
    SpawnWaveModel(raised, 0x506464c8, 3 * s, 0x64c85032, 1.0f, 0.4);
    // A second, identical wave 0.07 s behind the first makes a double ring.
    if (CEffectModel* late = SpawnWaveModel(raised, 0x506464c8, 3 * s, 0x64c85032, 1.0f, 0.4))
        late->time = -0.07;
    if (smoke) {
        const float at[3] = {raised[0], raised[1] + 0.125f * s, raised[2]};
        SpawnSmokeBurst(at, 0xa0f0f0f0, 0.8f * s);
    }
    WaveStreaks(raised, facing, facing * tiltDegrees * kDegree, s);
    PlaySoundEffect("ef061", 100, 0);
    PlaySoundEffect("ef933", 100, 0);
}

}  // namespace

namespace efEffect {

CTwinkleBom::CTwinkleBom(const float* position_, std::uint32_t colour_, float size_, float spread_,
                         double life_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      life(life_),
      size(size_),
      colour(colour_),
      spread(spread_) {
    // Nothing is spawned here: the flash waits for the first Update, so a caller can still set
    // `time` after construction, as SpawnThunderSideHit does to stagger its bursts.
    std::copy_n(position_, 3, position.begin());
}

bool CTwinkleBom::Update(double dt) {
    // A flag rather than a time crossing, so the flash comes in the first update whatever `time`
    // holds. It is set before the loop, so a failed billboard is not tried again.
    if (started == 0) {
        started = 1;
        for (int i = 0; i < 2; ++i) {
            CBillboard* flash = NewBillboard(
                "explo_00", life, Start(position.data(), size / 2, kTwoPi * U(), colour), kLayer);
            if (flash == nullptr) continue;
            SetChannel(flash->sizeChannel, TweenVec2To, EaseSqrt, {size, size});
            Envelope(*flash, 0.2f, 0.7f);
        }
    }
    // Sparkle groups come on the ticks from the fourth (0.6 x life) on: a
    // long frame that crosses earlier ticks as well makes none for them.
    const double interval = 0.15000000596046448 * life;
    // The interval test keeps a life of 0 from dividing by zero in `tick`.
    if (time >= 0.6000000238418579 * life && interval > 0) {
        const auto tick = [interval](double t) {
            return static_cast<std::int64_t>(std::trunc(t / interval));
        };
        // The floor of 3 drops the ticks before the fourth. With life 0.4 the interval is 0.06 s;
        // a frame from 0.10 to 0.25 s goes from tick 1 to tick 4 but yields 4 - 3 = 1 group of 20
        // sparkles, not 3.
        const std::int64_t groups = tick(time) - std::max<std::int64_t>(tick(time - dt), 3);
        for (std::int64_t g = 0; g < groups * 20; ++g) {
            float d[3];
            RandomDirection(d);
            // The square root draws more sparkles towards the rim. Each then drifts outwards along
            // its own direction, from 0.5 to 0.9 of `rho`.
            const float rho = std::sqrt(U()) * spread;
            const float w = (0.05f + 0.35f * U()) * size;
            const float from[3] = {position[0] + 0.5f * rho * d[0], position[1] + 0.5f * rho * d[1],
                                   position[2] + 0.5f * rho * d[2]};
            CBillboard* sparkle =
                NewBillboard("ball_02", 0.6 * life, Start(from, w / 2, 0, colour), kLayer);
            if (sparkle == nullptr) continue;
            SetChannel(sparkle->positionChannel, TweenVec3To, EaseLinear,
                       {position[0] + 0.9f * rho * d[0], position[1] + 0.9f * rho * d[1],
                        position[2] + 0.9f * rho * d[2]});
            SetChannel(sparkle->sizeChannel, TweenVec2To, EaseSqrt, {w, w});
            Envelope(*sparkle, 0.1f, 0.7f);
        }
    }
    // With life 0.4 this ends the effect at about 0.36 s, after the sparkle ticks at 0.24 and 0.30
    // s.
    return time < 0.8999999761581421 * life;
}

CUpperHitEx::CUpperHitEx(const float* position_, float push_, float size_, std::uint8_t rising_,
                         std::uint8_t orange_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      push(push_),
      size(size_),
      rising(rising_),
      orange(orange_) {
    // Must come before the spawns below, which read the member and not the parameter.
    std::copy_n(position_, 3, position.begin());
    const Scheme& scheme = orange != 0 ? kOrange : kPurple;
    SpawnBillboardPop("circle_11", position.data(), 0.7, 3 * size, scheme.flash, kLayer);
    if (rising != 0) {
        const float at[3] = {position[0], position[1] + 0.125f * size, position[2]};
        SpawnSmokeBurst(at, 0xa0f0f0f0, size);
    }
    // With size 2 and push 1 the disc radius is 1 and q is 0.5; a rising hit gets a sideways term
    // of 1.4 and a falling one 2, so falling balls travel further along the push.
    ThrowBalls(position.data(), {.discRadius = size / 2,
                                 .q = size / 4,
                                 .sideways = size * push * (rising != 0 ? 0.7f : 1.0f),
                                 .sigma = rising != 0 ? 1.0f : -1.0f,
                                 .rgb = scheme.ball});
    for (const char* sound : {"ef073", "ef060", "ef061", "ef064", "ef933"})
        PlaySoundEffect(sound, 100, 0);
}

// Each trail burst's place on the trail comes from the previous time plus
// 0.05 s per burst already made, so the trail ends after six bursts at 60
// updates a second whatever its frame times add up to.
bool CUpperHitEx::Update(double dt) {
    const Scheme& scheme = orange != 0 ? kOrange : kPurple;
    const double t0 = time - dt;
    const float sigma = rising != 0 ? 1.0f : -1.0f;
    const float g = rising != 0 ? 0.55f : 1.5f;
    for (std::int64_t n = TrailTicksDue(time, ticks); n > 0; --n) {
        // Progress along the trail, 0 to 1. `t0` and `ticks` both advance between bursts, so at 60
        // updates a second f grows by about 0.2 a burst: 0.07, 0.27, 0.47, 0.67, 0.87, then 1.07,
        // which ends it. Bursts made in the same update share `t0` and lie only 0.1 apart.
        const float f = static_cast<float>(2 * (t0 + kTrailInterval * ticks));
        const float c = EaseSqrt(f);
        // x moves evenly while y follows the eased value, so the trail leaves steeply and then
        // bends over along the push.
        const float at[3] = {position[0] + size * push * g * f,
                             position[1] + sigma * 1.5f * size * c, position[2]};
        const float b = size * (0.75f - 0.4f * f);
        // No pointer is kept; the burst registers itself when constructed and plays on after this
        // effect ends.
        new CTwinkleBom(at, scheme.burst, b, 1.1f * b, 0.4);
        // The burst at the end of the trail has already been made at this point; returning here
        // also skips the sparks of this update.
        if (f >= 1) return false;
        ++ticks;
    }
    // Tested on the start of the step, so an update that straddles 0.25 s still emits all its
    // ticks.
    if (t0 < kSparkEnd) {
        // `push` carries the side as well as the strength: its sign mirrors the 20 or 140 degree
        // lean, and its size scales it.
        const float base = (rising != 0 ? 20 : 140) * kDegree * push;
        for (std::int64_t n = EmissionTicks(time, dt, kSparkInterval); n > 0; --n)
            TrailSpark(position.data(), scheme.spark, 0.35f * size, base);
    }
    return true;
}

CUpperHitEx2::CUpperHitEx2(const float* position_, float size_, std::uint8_t blue_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      size(size_),
      blue(blue_) {
    std::copy_n(position_, 3, position.begin());
    const Scheme& scheme = blue != 0 ? kBlue : kRed;
    SpawnBillboardPop("circle_11", position.data(), 0.7, 10 * size, scheme.flash, kLayer);
    const float at[3] = {position[0], position[1] + size / 3, position[2]};
    SpawnSmokeBurst(at, 0xa0c8c8c8, 2 * size);
    // Disc and q are twice those of CUpperHitEx for the same size, and with no sideways term the
    // balls scatter evenly around the vertical.
    ThrowBalls(position.data(),
               {.discRadius = size, .q = size / 2, .sideways = 0, .sigma = 1, .rgb = scheme.ball});
    for (const char* sound : {"ef073", "ef060", "ef061", "ef803", "ef064", "ef077"})
        PlaySoundEffect(sound, 100, 0);
}

// Keeps the same burst clock as CUpperHitEx::Update, so a change to the timing of one probably
// belongs in both. Here the trail climbs straight up at an even pace, by 3 x `size` at f 1, while
// the bursts shrink from 1.5 to 0.7 x `size`.
bool CUpperHitEx2::Update(double dt) {
    const Scheme& scheme = blue != 0 ? kBlue : kRed;
    const double t0 = time - dt;
    for (std::int64_t n = TrailTicksDue(time, ticks); n > 0; --n) {
        const float f = static_cast<float>(2 * (t0 + kTrailInterval * ticks));
        const float at[3] = {position[0], position[1] + 3 * size * f, position[2]};
        const float b = size * (1.5f - 0.8f * f);
        new CTwinkleBom(at, scheme.burst, b, 1.1f * b, 0.4);
        if (f >= 1) return false;
        ++ticks;
    }
    if (t0 < kSparkEnd) {
        for (std::int64_t n = EmissionTicks(time, dt, kSparkInterval); n > 0; --n)
            TrailSpark(position.data(), scheme.spark, 0.7f * size, 0);
    }
    return true;
}

}  // namespace efEffect

void SpawnUpperWaveHit(const EffectRequest& request) {
    WaveHit(request, 25, /*smoke=*/true);
}

void SpawnSideWaveHit(const EffectRequest& request) {
    WaveHit(request, 115, /*smoke=*/false);
}

void SpawnStoneHit(const EffectRequest& request) {
    const float* p = request.position.data();
    const float s = request.scale;
    for (int i = 0; i < 12; ++i) {
        const float w = (0.1f + 0.1f * U()) * s;
        const double life = 0.4 + 0.1 * Unit();
        const float spin = kTwoPi * U();
        CBillboard* stone = NewBillboard("stone_01", life, Start(p, w, spin, 0xc86464c8), kLayer);
        if (stone == nullptr) continue;
        const float beta = kTwoPi * U();
        const float k = (0.8f + 0.4f * U()) * s;
        // The added 1 lifts the circle of targets by its own radius, so the stones end between p's
        // height and 2k above it and never below it.
        SetChannel(stone->positionChannel, TweenVec3To, EaseSqrt,
                   {p[0] + k * std::sin(beta), p[1] + k * (std::cos(beta) + 1), p[2]});
        Envelope(*stone, 0.1f, 0.7f);
        stone->time = -0.2 * Unit();
    }
    const float at[3] = {p[0], p[1] + 0.3f + 0.125f * s, p[2]};
    SpawnSmokeBurst(at, 0xa0f0f0f0, 0.8f * s);
    for (const char* sound : {"ef060", "ef061", "ef803"}) PlaySoundEffect(sound, 100, 0);
}

void SpawnSideSmokeHit(const EffectRequest& request) {
    const float* p = request.position.data();
    const float s = request.scale;
    const float facing = request.angles[0];
    // `value` holds float bits, not a number to convert. A value of 5 gives a = 2: with facing 1
    // the puffs sit 0, 1.2, 2.4 and 3.6 along x, rise from 2 below p to 1.7 below, and shrink from
    // 1.4 to 0.8.
    const float a = 0.4f * std::bit_cast<float>(request.value);
    for (int i = 0; i < 4; ++i) {
        const float fi = static_cast<float>(i);
        const float at[3] = {p[0] + a * facing * 0.6f * fi, p[1] + 0.05f * a * fi - 2.0f, p[2]};
        SpawnSmokeBurst(at, 0xa0f0f0f0, (0.7f - 0.1f * fi) * a);
    }
    // The streak disc is moved back against the facing once the scale passes 4.
    const float back = -2 * std::max(0.0f, s - 4) * facing;
    for (int i = 0; i < 12; ++i) {
        const double life = 0.3 + 0.05 * Unit();
        const float length = (1.6f + 0.99999988f * U()) * 1.2f * 0.35f * s;
        const float width = (0.002f + 0.018f * U()) * length;
        const std::uint32_t alpha = RandomAlpha(160, 80);
        const float beta = kTwoPi * U();
        const float rho = 3 * U();
        // This disc stands in the y-z plane, across the facing, where WaveStreaks lays its disc
        // flat; the streaks are turned a quarter turn to point along x.
        const float at[3] = {p[0] + back, p[1] + rho * std::sin(beta), p[2] + rho * std::cos(beta)};
        const float pivotEnd = 2.7f + 0.5f * U();
        CBillboard* streak = SpawnSparkBall(at, WithAlpha(0xffffff, alpha), life, length, width,
                                            facing * kPi / 2, pivotEnd);
        if (streak != nullptr) streak->time = -0.1 * Unit();
    }
    PlaySoundEffect("ef061", 100, 0);
    PlaySoundEffect("ef933", 100, 0);
}

void SpawnThunderUpperHit(const EffectRequest& request) {
    const float* p = request.position.data();
    const float s = request.scale;
    const float h = 0.5f * s;
    const float valueA = std::bit_cast<float>(request.value);
    const double delay = request.height;
    const float q[3] = {p[0] + s * request.angles[0], p[1], p[2] - 1};
    SpawnShineFlash(q, 0xc86432, 3 * h, 0xc83232, 0.5, delay);
    // Six bolts fan out in mirrored pairs at 22.5, 45 and 67.5 degrees from the vertical. The 0.7
    // added to the cosine lifts every end, so even the widest pair climbs.
    for (int i = 1; i <= 3; ++i) {
        const float alpha = static_cast<float>(i) * kPi / 8;
        for (const float sigma : {-1.0f, 1.0f}) {
            const float l = 4 + 2 * U();
            const float end[3] = {q[0] + l * sigma * std::sin(alpha),
                                  q[1] + l * (std::cos(alpha) + 0.7f), q[2]};
            const float mid[3] = {(q[0] + end[0]) / 2, (q[1] + end[1]) / 2, (q[2] + end[2]) / 2};
            CLightningRun* bolt =
                CLightningRun::Create("thunder_04", q, mid, end, 0.2f * h, 0.8f * h,
                                      static_cast<std::int32_t>(std::trunc(3 * h)), 0.3, 0.7f * h);
            bolt->time = -delay;
            bolt->taperEnds = 1;
            bolt->zEnable = 0;
        }
    }
    // A value of 0 (the effect test sends none) gives rising bolts of life 0:
    // they end in their first update.
    const float mid[3] = {q[0], q[1] + valueA / 2, q[2]};
    const float top[3] = {q[0], q[1] + valueA, q[2]};
    // Truncated first and then halved as an integer: a value of 5.9 gives 5 and then 2 segments.
    const std::int32_t segments = static_cast<std::int32_t>(std::trunc(valueA)) / 2;
    for (int j = 0; j < 3; ++j) {
        CLightningRun* bolt =
            CLightningRun::Create("thunder_04", q, mid, top, (j == 0 ? 0.35f : 0.15f) * h, 0.9f * h,
                                  segments, 0.02 * valueA, valueA / 10);
        bolt->time = -delay;
        bolt->taperEnds = 1;
    }
    // The flash and the bolts are given `delay`; these sounds and the wave hit start at once.
    PlaySoundEffect("ef153", 100, 0);
    PlaySoundEffect("ef931", 100, 0);
    SpawnUpperWaveHit(request);
}

efEffect::CLightningVolt* SpawnThunderSideHit(const EffectRequest& request) {
    const float* p = request.position.data();
    const float s = request.scale;
    const float facing = request.angles[0];
    const float valueA = std::bit_cast<float>(request.value);
    SpawnSideSmokeHit(request);
    SpawnShineFlash(p, 0xc86432, 0.7f * s, 0xc83232, 0.3, 0);
    for (int i = 0; i < 2; ++i) {
        // Gives four waves, at 0, 0.07, 0.15 and 0.22 s: two close pairs.
        for (const double late : {0.15 * i, 0.07 + 0.15 * i}) {
            if (CEffectModel* wave =
                    SpawnWaveModelOnTop(p, 0x50c86432, 1.3f * s, 0x64c83232, 1.0f, 0.4))
                wave->time = -late;
        }
    }
    const std::int32_t n = static_cast<std::int32_t>(std::trunc(valueA / 3));
    // One burst for each full 3 units of reach. A value of 10 gives three, at 0, 3.33 and 6.67
    // along the facing and 0.04 s apart, so they run outwards. Below 3, n is 0 and the loop body,
    // which divides by n, is not entered.
    for (std::int32_t i = 0; i < n; ++i) {
        const float y = -0.1f * s + 0.2f * s * U();
        const float at[3] = {p[0] + valueA * facing * static_cast<float>(i) / static_cast<float>(n),
                             p[1] + y, p[2]};
        auto* burst = new efEffect::CTwinkleBom(at, 0x80c86432, 0.2f * s, 0.22f * s, 0.4);
        burst->time = -0.04 * i;
    }
    const float start[3] = {p[0], p[1], p[2] - 1};
    return new efEffect::CLightningVolt(start, 0.25f * s, /*registered=*/1, request.startTime,
                                        facing, valueA);
}
