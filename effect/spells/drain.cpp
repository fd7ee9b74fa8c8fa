/*
 * Flies glowing heads from a source to a target in staggered volleys. Each head is an effect that
 * makes a beam on its first update, moves itself, feeds the beam trail points and drops sparks,
 * and ends on arrival. The beam is a separate effect that may end first, so its pointer is checked
 * against a saved serial before the beam or the glow it owns is touched. The homing rate scales
 * the clock behind the turn, the trail and the sparks, but not the head's speed. The rising motes
 * are a separate burst with no link to the heads.
 */
#include "effect/spells/drain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "effect/engine/sound_effect.h"
#include "effect/table/effect_rows.h"
#include "effect/toolkit/lightning.h"
#include "effect/toolkit/particle_recipe.h"

namespace {

using namespace particle_recipe;

constexpr float kHeadSpeed = 60;  // units a second once the head homes in
constexpr double kTrailRate = 60;
constexpr double kSparkRate = 45;

// Whether the drain's homing time crossed a tick of `rate` since the last
// update; the homing rate speeds trail points and sparks with the turn.
bool Crossed(double t, double before, double rate) {
    // Tells whether at least one tick passed, not how many: at rate 60 a step from 0.1 to 0.2 adds
    // one trail point, not six. So an update adds at most one point and one spark.
    return std::floor(t * rate) != std::floor(before * rate);
}

// A random first flight that always leans upwards: the more so the larger
// the drain.
std::array<float, 3> StartDirection(float size) {
    const float a = U() * kTwoPi;
    const float b = U() * kTwoPi;
    // The sideways part is at most 1 long and the upward part at least 2 + 2 x size, so the length
    // cannot be zero for sizes from 0 up. With size 0.3 the flight leans at most about 21 degrees
    // from the vertical.
    const float d[3] = {std::cos(a) * std::cos(b), std::abs(std::sin(a)) + 2 + 2 * size,
                        std::cos(a) * std::sin(b)};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    return {d[0] / length, d[1] / length, d[2] / length};
}

// Filled by position in the brace lists below, so the order of the fields matters.
struct Volley {
    int count;
    float size;
    double homingRate;
    efEffect::CDrain::Colours colours;
    std::uint8_t colourSet;
    double delay;
};

void SpawnVolley(const float* source, const float* target, const Volley& v) {
    for (int i = 0; i < v.count; ++i) {
        // The head and its sound share this delay: a volley delayed by 0.5 s starts its heads at
        // 0.5, 0.6 and 0.7 s.
        const double delay = 0.1 * i + v.delay;
        const std::array<float, 3> direction = StartDirection(v.size);
        new efEffect::CDrain(source, target, direction.data(), v.size, v.homingRate, v.colours,
                             v.colourSet, -delay);
        PlaySoundEffect("ef048", 100, delay);
    }
}

void PlaySounds(std::initializer_list<const char*> names, double delay) {
    for (const char* name : names) PlaySoundEffect(name, 100, delay);
}

void SpawnDelayedVolley(const float* source, const float* target, float scale, double delay,
                        const efEffect::CDrain::Colours& colours, std::uint8_t colourSet) {
    SpawnVolley(source, target, {3, 0.3f * scale, 1.0, colours, colourSet, delay});
    PlaySounds({"ef098", "ef103"}, delay);
}

}  // namespace

namespace efEffect {

CDrain::CDrain(const float* source, const float* target_, const float* direction, float size_,
               double homingRate_, const Colours& colours, std::uint8_t colourSet_,
               double startTime)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, startTime, /*mode=*/1),
      size(size_),
      colourSet(colourSet_),
      homingRate(homingRate_),
      beamColour(colours.beam),
      glowColour(colours.glow),
      sparkColour(colours.spark) {
    std::copy_n(source, 3, position.begin());
    std::copy_n(target_, 3, target.begin());
    std::copy_n(direction, 3, startDirection.begin());
}

bool CDrain::MakeBeam() {
    const float w = 0.7f * size;
    beam = new (std::nothrow) CEffectBeam(beamColour, 1, hold, 1.6f * w, 1.0f);
    if (beam == nullptr) return false;
    // The beam can end and be freed while the head still holds the pointer; the serial tells this
    // beam from another one at the same address.
    beamSerial = beam->serial;
    GetEffectTexture(beam->texture, "beam_00");
    beam->uMin = 0;
    beam->uMax = 0.25f;
    beam->AddPoint(position.data());
    // Without age fading the older trail narrows instead of fading.
    beam->fadeMode = 0;
    SBillboardParam param = Start(position.data(), 6 * w, 0, glowColour);
    param.uvRect = {0, 0.5f, 0.5f, 1};
    // The glow gets an endless life because the flight time is not known yet; the arrival sets the
    // real one. If it cannot be made, the beam goes on without it.
    glow = new (std::nothrow) CBillboard(std::numeric_limits<float>::max(), param, /*layer=*/5);
    if (glow != nullptr) {
        GetEffectTexture(glow->texture, "par01");
        beam->headBillboards.push_back(glow);
    }
    return true;
}

void CDrain::DropSpark() {
    const double life = 0.4 + 0.2 * Unit();
    const float s = (1 + 2 * U()) * size;
    const float a = U() * kTwoPi;
    // Without a square root the sparks crowd towards the head. EaseSquare then starts their drop
    // slowly, like a fall.
    const float e = 3 * U() * size;
    const float at[3] = {position[0] + std::cos(a) * e, position[1], position[2] + std::sin(a) * e};
    auto* spark = Register("ball_02", new CBillboard(life, Start(at, s, 0, sparkColour), 5));
    if (spark == nullptr) return;
    const float drop = (8 + 4 * U()) * size;
    SetChannel(spark->positionChannel, TweenVec3To, EaseSquare, {at[0], at[1] - drop, at[2]});
}

bool CDrain::Update(double dt) {
    // Until a beam could be made the head stays where it is and tries again in the next update.
    // The pointer is not cleared when the beam ends, so a second beam is not made.
    if (beam == nullptr && !MakeBeam()) return true;
    float d[3];
    for (int i = 0; i < 3; ++i) d[i] = target[std::size_t(i)] - position[std::size_t(i)];
    const float dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const double t = homingRate * time;
    const double before = homingRate * (time - dt);
    const float k = static_cast<float>(std::min(1.0, t));
    // Without its glow a beam may end on its own while the head still flies:
    // the head then flies on without a trail.
    const bool beamAlive = effects_alive(beam, beamSerial);
    bool arrivedNow = false;
    if (arrived == 0) {
        // A head within one step of the target lands on it instead of overshooting. This test also
        // keeps dist above zero for the division below.
        if (dist > kHeadSpeed * dt) {
            const float step = kHeadSpeed * static_cast<float>(dt);
            // The pull to the target grows with k while the first direction fades. At k = 0.25 a
            // step is 0.25 towards the target plus 0.45 along the start direction; from k = 1 the
            // head flies straight at the full 60 units a second.
            for (std::size_t i = 0; i < 3; ++i)
                position[i] += (k * d[i] / dist + (1 - k) * 0.6f * startDirection[i]) * step;
        } else {
            if (beamAlive && glow != nullptr) {
                // Replaces the endless life so that the glow fades over the last hold seconds.
                // With homing rate 1 and an arrival at 0.9 s the life becomes 1.2 and the fade
                // starts at 0.75 of it.
                glow->life = t + hold;
                SetChannel(glow->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0},
                           {static_cast<float>(t / (t + hold))});
            }
            arrived = 1;
            arrivedNow = true;
            position = target;
        }
    }
    // Runs after the move, so a point added on arrival sits exactly on the target.
    if (beamAlive && Crossed(t, before, kTrailRate)) beam->AddPoint(position.data());
    if (Crossed(t, before, kSparkRate)) DropSpark();
    return !arrivedNow;
}

}  // namespace efEffect

void SpawnBlueDrain(const float* source, const float* target, float scale) {
    SpawnVolley(source, target, {3, 0.3f * scale, 1.0, efEffect::CDrain::kBlue, 1, 0});
    PlaySounds({"ef104"}, 0);
}

void SpawnPurpleDrain(const float* source, const float* target, float scale) {
    SpawnVolley(source, target, {3, 0.3f * scale, 1.0, efEffect::CDrain::kPurple, 0, 0});
    PlaySounds({"ef104"}, 0);
}

void SpawnBlueDrainDelayed(const float* source, const float* target, float scale, double delay) {
    SpawnDelayedVolley(source, target, scale, delay, efEffect::CDrain::kBlue, 1);
}

void SpawnPurpleDrainDelayed(const float* source, const float* target, float scale, double delay) {
    SpawnDelayedVolley(source, target, scale, delay, efEffect::CDrain::kPurple, 0);
}

void SpawnGreenDrainDelayed(const float* source, const float* target, float scale, double delay) {
    SpawnDelayedVolley(source, target, scale, delay, efEffect::CDrain::kGreen, 1);
}

void SpawnSixDrains(const EffectRequest& request) {
    const float* target = request.position.data();
    const float source[3] = {target[0] + effect_rows::ValueOf(request) * request.angles[0],
                             target[1] + request.height, target[2]};
    SpawnVolley(source, target, {6, 0.15f * request.scale, 2.0, efEffect::CDrain::kPurple, 0, 0});
    PlaySounds({"ef098", "ef103"}, 0);
}

void SpawnRisingMotes(const float* point, std::uint32_t colour, float size, std::int32_t layer) {
    const std::uint32_t alpha = colour >> 24;
    // The integer division comes first: alpha 200 gives 40000 / 255 = 156, then 93 after the
    // factor 0.6. The product is at most 255 x 255, so it cannot overflow.
    const auto moteAlpha = static_cast<std::uint32_t>(std::floor((alpha * alpha / 255) * 0.6));
    const std::uint32_t moteColour = WithAlpha(colour, moteAlpha);
    for (int i = 0; i < 120; ++i) {
        const float a = U() * kTwoPi;
        const float q = std::sqrt(U()) * size;
        const float at[3] = {point[0] + std::cos(a) * q, point[1], point[2] + std::sin(a) * q};
        const float s = (0.2f + 0.2f * U()) * size;
        auto* mote =
            Register("ball_02", new CBillboard(1.0, Start(at, s, 2 * s, 0, moteColour), layer));
        if (mote == nullptr) continue;
        const float rise = (1 + 0.25f * U()) * size;
        SetChannel(mote->positionChannel, TweenVec3To, EaseLinear, {at[0], at[1] + rise, at[2]});
        Envelope(*mote, 0.1f, 0.7f);
        mote->zEnable = 1;
        mote->time = -0.01 * i;
    }
    PlaySounds({"ef077b"}, 0);
}

void SpawnPurpleRisingMotes(const float* point, float size) {
    SpawnRisingMotes(point, 0xc8643296, size, 5);
}
