/*
 * Turns elapsed time into smoke, embers and flame rings. CFire and CMoveFire are emitters: an
 * update asks EmissionTicks how many emission steps the last frame crossed and spawns that many
 * particles. CMolotov runs CFire's Update unchanged and differs only through the Style it hands
 * over. ThrowSmoke is the common recipe behind the burst's smoke and both public thrown-smoke
 * spawners. The emitters keep no pointers to what they throw, so particles live out their own time
 * after the emitter has ended. The free functions at the end combine these parts into ready-made
 * fire bombs and smoke.
 */
#include "effect/fire/fire_and_smoke.h"

#include <algorithm>
#include <cmath>

#include "core/random_engine.h"
#include "effect/engine/effect_class_kit.h"
#include "effect/engine/sound_effect.h"
#include "effect/hits/combo_burst.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "effect/toolkit/smoke_effects.h"
#include "effect/toolkit/spray_spawners.h"

using namespace particle_recipe;

namespace {

constexpr std::int32_t kEmberLayer = 5;
constexpr std::int32_t kLowLayer = 5;
constexpr std::int32_t kHighLayer = 3;
constexpr double kSmokeTick = 0.01;
constexpr double kRingLife = 0.7;
constexpr std::uint32_t kLightSmoke = 0xa0f0f0f0;

// Builds one puff whose random size, direction and lift all scale with `size`. The channels are
// set only once Register has accepted the billboard; a refused one gives null, which both public
// spawners pass on.
CBillboard* ThrowSmoke(const float* position, std::uint32_t colour, double life, float size,
                       std::uint8_t depthTest, double startTime, float spread, std::int32_t layer) {
    const float p = size * (0.4f + 0.2f * U());
    const float angle = kTwoPi * U();
    CBillboard* smoke =
        Register("smoke_00", new CBillboard(life, Start(position, p, p, angle, colour), layer));
    if (smoke == nullptr) return nullptr;
    const float phi = kTwoPi * U();
    const float h = U() * spread * size;
    // Between -1.6 and -1.3, so the sideways acceleration below points against the sideways speed
    // and brakes the puff.
    const float g = -1.3f - 0.3f * U();
    const auto l = static_cast<float>(life);
    const float c = std::cos(phi), sn = std::sin(phi);
    const float lift = (5 + 3 * U()) * size;
    // Dividing the first triple by the life and the second by its square makes them a speed and an
    // acceleration. The shape of the path is thus tied to the whole life: a longer life slows the
    // puff down instead of carrying it further.
    SetChannel(smoke->positionChannel, TweenVec3Ballistic, EaseLinear,
               {h * c / l, size / l, h * sn / l},
               {g * h * c / (l * l), lift / (l * l), g * h * sn / (l * l)});
    SetChannel(smoke->sizeChannel, TweenVec2To, EaseLinear, {2.4f * p, 2.4f * p});
    SetChannel(smoke->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.2f}, {0.6f});
    smoke->zEnable = depthTest;
    smoke->time = startTime;
    return smoke;
}

}  // namespace

CBillboard* SpawnThrownSmoke(const float* position, std::uint32_t colour, double life, float size,
                             std::uint8_t depthTest, double startTime, float spread,
                             std::int32_t layer) {
    return ThrowSmoke(position, colour, life, size, depthTest, startTime, spread, layer);
}

CBillboard* SpawnThrownSmokeOnTop(const float* position, std::uint32_t colour, double life,
                                  float size, std::uint8_t, double startTime, float spread,
                                  std::int32_t layer) {
    return ThrowSmoke(position, colour, life, size, 0, startTime, spread, layer);
}

namespace efEffect {

namespace {

// All rings fit in before the end: two periods of 0.1 s take 0.2 s of 0.5 s here, and three of
// 0.18 s take 0.54 s of 0.8 s for the molotov.
constexpr CFire::Style kFireStyle{/*onTop=*/false, /*ringPeriod=*/0.1, /*ringCount=*/2,
                                  /*end=*/0.5};
constexpr CFire::Style kMolotovStyle{/*onTop=*/true, /*ringPeriod=*/0.18, /*ringCount=*/3,
                                     /*end=*/0.8};

}  // namespace

CFire::CFire(const float* position_, float smokeSize_, float ringSize_, float ballSize_,
             float hopHeight_, std::int32_t ballCount_, std::uint32_t smokeColour_,
             std::uint32_t ballColour_, std::uint8_t highLayer_, double ballInterval_,
             double ballLife_)
    : CFire(kFireStyle, position_, smokeSize_, ringSize_, ballSize_, hopHeight_, ballCount_,
            smokeColour_, ballColour_, highLayer_, ballInterval_, ballLife_) {}

// Both kinds of burst are built here. The three position floats are copied, so the caller's array
// need not outlive the call.
CFire::CFire(const Style& style, const float* position_, float smokeSize_, float ringSize_,
             float ballSize_, float hopHeight_, std::int32_t ballCount_, std::uint32_t smokeColour_,
             std::uint32_t ballColour_, std::uint8_t highLayer_, double ballInterval_,
             double ballLife_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      smokeSize(smokeSize_),
      ringSize(ringSize_),
      ballInterval(ballInterval_),
      ballLife(ballLife_),
      ballSize(ballSize_),
      hopHeight(hopHeight_),
      ballCount(ballCount_),
      smokeColour(smokeColour_),
      ballColour(ballColour_),
      highLayer(highLayer_),
      style_(style) {
    std::copy_n(position_, 3, position.begin());
    LoadTextureList(textures, {"smoke_00"});
}

std::int32_t CFire::SmokeLayer() const {
    return highLayer != 0 ? kHighLayer : kLowLayer;
}

bool CFire::Update(double dt) {
    // The loop catches up after a slow frame: a step of 0.05 s throws about five puffs, so the
    // density of the smoke does not depend on the frame rate.
    for (std::int64_t n = EmissionTicks(time, dt, kSmokeTick); n > 0; --n) {
        const float size = (0.8f + 0.4f * U()) * smokeSize;
        ThrowSmoke(position.data(), smokeColour, 0.6, size, style_.onTop ? 0 : 1, 0, 5.0f,
                   SmokeLayer());
    }
    // An interval of 0 is kept away from EmissionTicks. The count is tested again inside the loop
    // because one long frame can cross several intervals: with 11 of 12 embers out and three ticks
    // due, only one more is thrown.
    if (ballsEmitted < ballCount && ballInterval != 0) {
        for (std::int64_t n = EmissionTicks(time, dt, ballInterval);
             n > 0 && ballsEmitted < ballCount; --n)
            ThrowEmber();
    }
    if (ringSize > 0 && ringsSpawned < style_.ringCount) {
        for (std::int64_t n = EmissionTicks(time, dt, style_.ringPeriod);
             n > 0 && ringsSpawned < style_.ringCount; --n)
            SpawnFlameRing();
    }
    // Embers and rings still due at this point are dropped, so the ball count is an upper limit:
    // it is reached only if count times interval fits into the style's end time.
    return time < style_.end;
}

// An ember counts when it was refused too, so that a full layer cannot make
// the burst throw more than its count later.
void CFire::ThrowEmber() {
    ++ballsEmitted;
    // Ten percent either way: a ball life of 1.2 s gives 1.08 to 1.32 s, so embers thrown together
    // do not vanish together.
    const double life = vessik::core::RandomRange(0.9, 1.1) * ballLife;
    const float e = (0.75f + 0.5f * U()) * ballSize;
    CBillboard* ember = Register(
        "ball_03", new CBillboard(life, Start(position.data(), e, e, 0, ballColour), kEmberLayer));
    if (ember == nullptr) return;
    const float theta = kTwoPi * U();
    // Reach is one to two hop heights and rise one to one and a half. A hop height of 3 lands an
    // ember 3 to 6 units away after rising 3 to 4.5.
    const float reach = hopHeight * (1 + U());
    const float rise = hopHeight * (1 + 0.5f * U());
    SetChannel(ember->positionChannel, TweenHopPosition, EaseLinear,
               {reach * std::cos(theta), rise, reach * std::sin(theta)});
    SetChannel(ember->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.1f}, {0.9f});
}

// A ground ring and a flame tube that widens and sinks while it fades
// upwards.
void CFire::SpawnFlameRing() {
    // Counted before anything can fail, so a ring whose tube gets no mesh still uses up one of the
    // style's rings.
    ++ringsSpawned;
    const float r = ringSize;
    const std::uint8_t depth = style_.onTop ? 0 : 1;
    // The lift of 0.1 keeps the flat ring out of the plane of ground that lies at the burst's own
    // height.
    const float raised[3] = {position[0], position[1] + 0.1f, position[2]};
    // 1.248 and 4.16 are 1.6 times the tube's 0.78 and 2.6, so ring and tube widen by the same
    // ratio. Change them together.
    SpawnCircleRing(raised, kRingLife, 1.248f * r, 4.16f * r, smokeColour, SmokeLayer(),
                    depth != 0);
    SEffectModelParam param;
    std::copy_n(raised, 3, param.position.begin());
    param.scale = {0.78f * r, 2 * r, 0.78f * r};
    param.angle = kTwoPi * U();
    // For a smoke alpha of 0xa0, that is 160, the tube gets 100.
    param.topColour = param.bottomColour = ScaleAlpha(smokeColour, 0.625f);
    param.uvRect = {0, 0, 4, 1};
    auto* tube = new CEffectModel(kRingLife, param, SmokeLayer());
    // On failure only the tube is dropped; the ground ring spawned above stays.
    if (!tube->mesh.CreateCylinder(24, 1.3f, 1.0f)) {
        delete tube;
        return;
    }
    GetEffectTexture(tube->texture, "effect09");
    // Clears the alpha byte alone. The top keeps the colour of the bottom, so the tube fades out
    // upwards without changing hue. It has to be done on the tube's own param, since the local one
    // was already handed over.
    tube->param.topColour &= 0x00FFFFFFu;
    // From a width of 0.78 r to 2.6 r, while the height drops from 2 r to 0.5 r.
    SetChannel(tube->scaleChannel, TweenVec3To, EaseLinear, {2.6f * r, 0.5f * r, 2.6f * r});
    // The target is an absolute angle, hence the random start angle added in; the turn itself is a
    // twentieth of pi, nine degrees.
    SetChannel(tube->angleChannel, TweenFloatTo, EaseLinear, {param.angle + 0.15707964f});
    SetChannel(tube->alphaChannel, TweenAlphaEnvelope, EaseSquare, {0.2f}, {0.6f});
    tube->cullCCW = 0;
    tube->zEnable = depth;
}

CMolotov::CMolotov(const float* position_, float smokeSize_, float ringSize_, float ballSize_,
                   float hopHeight_, std::int32_t ballCount_, std::uint32_t smokeColour_,
                   std::uint32_t ballColour_, std::uint8_t, double ballInterval_, double ballLife_)
    : CFire(kMolotovStyle, position_, smokeSize_, ringSize_, ballSize_, hopHeight_, ballCount_,
            smokeColour_, ballColour_, /*highLayer=*/0, ballInterval_, ballLife_) {}

CMoveFire::CMoveFire(const float* start_, const float* end_, std::uint32_t colour_,
                     double duration_, float scale_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      duration(duration_),
      scale(scale_),
      colour(colour_) {
    std::copy_n(start_, 3, start.begin());
    std::copy_n(end_, 3, end.begin());
    LoadTextureList(textures, {"smoke_00"});
}

bool CMoveFire::Update(double dt) {
    constexpr double kFlameAt = 0.01;
    constexpr double kTrailTick = 0.025;
    // True in exactly one update, the one that carries the time across 0.01 s: with a first step
    // of 0.016 s the earlier time is 0, and in the next update it is already 0.016. Flame and
    // sounds therefore start once.
    if (time >= kFlameAt && time - dt < kFlameAt) {
        const float size = 2.5f * scale;
        auto* flame = Register(
            "smoke",
            new CBBAfter(duration, Start(start.data(), size, size, 0, colour), kEmberLayer));
        if (flame != nullptr) {
            // Runs over the same `duration` and in the same straight line as the smoke below,
            // which keeps the trail on the flame's path.
            SetChannel(flame->positionChannel, TweenVec3To, EaseLinear, {end[0], end[1], end[2]});
            SetChannel(flame->sizeChannel, TweenVec2To, EaseLinear, {0, 0});
            SetChannel(flame->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.1f}, {1.0f});
            flame->afterInterval = 0.033;
            flame->afterLife = 0.3;
        }
        PlaySoundEffect("ef044", 100, 0);
        PlaySoundEffect("ef064", 100, 0);
    }
    const std::int64_t ticks = EmissionTicks(time, dt, kTrailTick);
    // Each tick gets its own point on the path, so a long frame leaves a row of puffs instead of a
    // clump. With time 0.1, dt 0.05 and a duration of 0.5, the two ticks lie at u = 0.1 and 0.15.
    for (std::int64_t i = 0; i < ticks; ++i) {
        // A duration of 0 or less would divide by nothing: the trail is at
        // its end at once.
        const double u = duration > 0 ? ((time - dt) + kTrailTick * double(i)) / duration : 1.0;
        const auto f = static_cast<float>(u);
        const float at[3] = {start[0] + (end[0] - start[0]) * f, start[1] + (end[1] - start[1]) * f,
                             start[2] + (end[2] - start[2]) * f};
        SpawnRisingSmoke(at, colour, (0.8f + 0.4f * U()) * scale, nullptr, 0.4);
        // Tested after the puff, so a move that arrives at once still leaves one at the end point.
        // The effect ends on a tick, not on the time alone.
        if (u >= 1) return false;
    }
    return true;
}

}  // namespace efEffect

namespace {

// Count times interval must stay below CMolotov's end of 0.8 s or the last embers are never
// thrown. The three grades take 12 x 0.04 = 0.48 s, 15 x 0.035 = 0.525 s and 18 x 0.03 = 0.54 s.
struct MolotovGrade {
    float ringFactor;
    std::int32_t count;
    double interval, ballLife;
    bool hot, blast;  // hot adds "ef704", blast "ef703"
};

void SpawnMolotov(const float* position, float s, const MolotovGrade& grade) {
    PlaySoundEffect("ef063", 100, 0);
    PlaySoundEffect("ef064", 100, 0);
    if (grade.hot) PlaySoundEffect("ef704", 100, 0);
    if (grade.blast) PlaySoundEffect("ef703", 100, 0);
    // The bomb registers itself when constructed, so the pointer is not kept. The fixed 0.3 in the
    // ball size keeps embers visible at small scales: a scale of 2 gives 0.4, a scale of 6 gives
    // 0.6.
    new efEffect::CMolotov(position, s, grade.ringFactor * s, s / 20 + 0.3f, 3 * s, grade.count,
                           0xa0c85032, 0xc8f0321f, 0, grade.interval, grade.ballLife);
}

// A negative time makes the puff wait until its clock reaches 0. A refused puff is null and is
// passed over.
void StartLate(CBillboard* puff, double delay) {
    if (puff != nullptr) puff->time = -delay;
}

}  // namespace

void SpawnMolotovSmall(const float* position, float scale) {
    SpawnMolotov(position, scale, {0.9f, 12, 0.04, 1.2, false, false});
}

void SpawnMolotovMedium(const float* position, float scale) {
    SpawnMolotov(position, scale, {1.0f, 15, 0.035, 1.4, true, false});
}

void SpawnMolotovLarge(const float* position, float scale) {
    // The two equal circles start 0.08 s apart and live 0.4 s, so they overlap for 0.32 s as a
    // double pulse; the larger white one starts with the first.
    StartLate(SpawnPrimitivePuff("circle_11", position, 0.4, 4.2f * scale, 0x64c85032, nullptr),
              0.1);
    StartLate(SpawnPrimitivePuff("circle_11", position, 0.4, 4.2f * scale, 0x64c85032, nullptr),
              0.18);
    StartLate(SpawnPrimitivePuff("circle_04", position, 0.4, 6 * scale, 0x64ffffff, nullptr), 0.1);
    SpawnMolotov(position, scale, {1.0f, 18, 0.03, 1.6, true, true});
}

void SpawnSmokePuffsDefault(const float* position, float size) {
    SpawnSmokePuffs(position, kLightSmoke, size, nullptr, 0);
}

void SpawnSmokeColumn(const float* position, float size) {
    // The lift grows with the column: a size of 2 starts it 0.5 above the position.
    const float raised[3] = {position[0], position[1] + size / 4, position[2]};
    auto* smoke = new efEffect::CSmoke(raised, /*sizeFactor=*/1.0f, /*startSpread=*/0, size,
                                       kLightSmoke, nullptr, 0.015);
    smoke->time = 0.4;
}
