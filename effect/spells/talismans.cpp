/*
 * Flies card sprites from one point to another and stages what follows their arrival. The row
 * functions turn a request into cards, singly or in a ring. Each card effect owns its sprite,
 * which is never registered, so Update must step and then place it and Draw must draw it. Where a
 * card has an arrival scene, Arrive creates it in one go when the clock crosses the end of the
 * flight, with clocks below 0 for the later parts. If the picture fails to load, the effect runs
 * the same course without a card.
 */
#include "effect/spells/talismans.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/random_uniform_int.h"
#include "effect/engine/effect_resources.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/tweens.h"
#include "effect/fire/fire_and_smoke.h"
#include "effect/marks/downer_marks.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/lightning.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "effect/toolkit/smoke_effects.h"
#include "graphics/device/device_state_records.h"
#include "platform/gpu/types.h"
#include "vlib/easing.h"

using namespace particle_recipe;

namespace {

using Point = std::array<float, 3>;

constexpr double kThreeTurns = 6 * std::numbers::pi;
constexpr std::int32_t kCardLayer = 2;
constexpr float kCardAspect = 0.33536586f;  // the card's width to height, 55 : 164

Point Copy(const float* p) {
    return {p[0], p[1], p[2]};
}

Point Lerp(const Point& from, const Point& to, float u) {
    return {from[0] + (to[0] - from[0]) * u, from[1] + (to[1] - from[1]) * u,
            from[2] + (to[2] - from[2]) * u};
}

// The share of `time` in `span`, at most 1; a span of 0 is over at once.
double Share(double time, double span) {
    // Not clamped below: a time under 0 gives a negative share, and Lerp would then extend the
    // path backwards behind its start.
    return span > 0 ? std::min(1.0, time / span) : 1.0;
}

void PlaySounds(std::initializer_list<const char*> names, double delay) {
    for (const char* name : names) PlaySoundEffect(name, 100, delay);
}

// The "fuda" card, fully visible at once and fading over the last 5 % of its
// life; a flat card turns about the up axis. Null when the picture does not
// load.
std::unique_ptr<CBillboard> MakeCard(bool flat, const Point& at, float size, float angle,
                                     std::uint32_t colour, double life) {
    const SBillboardParam param = Start(at.data(), size * kCardAspect, size, angle, colour);
    std::unique_ptr<CBillboard> card;
    if (flat)
        card = std::make_unique<CPrimitive>(param, kCardLayer, /*lieAcrossAxis=*/0, kUpAxis, life);
    else
        card = std::make_unique<CBillboard>(life, param, kCardLayer);
    if (!GetEffectTexture(card->texture, "fuda")) return nullptr;
    Envelope(*card, 0, 0.95f);
    return card;
}

// A glow growing from nothing to `reach` over its life.
CBillboard* Glow(CBillboard* made, float reach, float fadeIn, float fadeOut, std::uint8_t depth) {
    if (made == nullptr) return nullptr;
    SetChannel(made->sizeChannel, TweenVec2To, EaseLinear, {reach, reach});
    Envelope(*made, fadeIn, fadeOut);
    made->zEnable = depth;
    return made;
}

std::int32_t RandomSegments() {
    return 4 + vessik::core::random_uniform_int({0, 2147483647}) % 4;
}

CLightningVolt* Bolt(const Point& from, const Point& to, float width, float jitter,
                     std::int32_t segments, double life) {
    const Point mid = Lerp(from, to, 0.5f);
    auto* bolt =
        new CLightningVolt(from.data(), mid.data(), to.data(), width, jitter, segments, life);
    bolt->taperEnds = 1;
    return bolt;
}

}  // namespace

// Snaps the heading to a quarter turn by the longer of the two level distances, ignoring height.
// Towards +z gives 0, -z pi, +x pi/2 and -x -pi/2; a tie goes to x. For example, dx = 3 and dz =
// -2 give pi/2.
float TalismanFacing(const float* from, const float* to) {
    const float dx = to[0] - from[0];
    const float dz = to[2] - from[2];
    constexpr float kHalfTurn = std::numbers::pi_v<float>;
    if (dx == 0 && dz == 0) return 0;  // straight above or below
    if (std::abs(dx) >= std::abs(dz)) return dx < 0 ? -kHalfTurn / 2 : kHalfTurn / 2;
    return dz < 0 ? kHalfTurn : 0.0f;
}

namespace efEffect {

CTalismanCard::CTalismanCard()
    : CEffect(kCardLayer, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode: append*/ 3) {}

// Moves the sprite's clock by hand, as it is in no list. False tells the caller that there is no
// card to place; otherwise the caller places it after this step, so that its position is the one
// drawn.
bool CTalismanCard::StepCard(double dt) {
    if (!talisman) return false;
    talisman->time += dt;
    talisman->Update(dt);
    return true;
}

void CTalismanCard::PlaceCard(const std::array<float, 3>& at, const float* angle) {
    talisman->position = at;
    if (angle != nullptr) talisman->angle = *angle;
}

bool CTalismanCard::Draw() {
    vessik::graphic::state_stack_t states;
    states.render(gpu::kRsLighting, 0);
    vessik::graphic::world_transform_saver_t world;
    if (talisman) talisman->DrawAlone();
    return true;
}

CTalismanAttack::CTalismanAttack(const float* start_, const float* end_, float angle,
                                 double duration_, float size_)
    : duration(duration_), start(Copy(start_)), end(Copy(end_)), size(size_) {
    // The card's life equals the flight, so its fade falls just before the target: the last 0.015
    // s of a flight of 0.3 s.
    talisman = MakeCard(true, start, size, angle, 0xffffffff, duration);
}

bool CTalismanAttack::Update(double dt) {
    if (StepCard(dt))
        PlaceCard(Lerp(start, end, static_cast<float>(Share(time, duration))), nullptr);
    return time < duration;
}

// The sum of the two times must be above 0, as the share is divided by it, and so must the hover,
// as Update divides by 1 - flightShare. Times of 0.3 and 1.7 s give a share of 0.15.
CTalismanGourai::CTalismanGourai(const float* start_, const float* end_, float angle_,
                                 double flightTime, double hoverTime, float size_)
    : duration(flightTime + hoverTime),
      flightShare(static_cast<float>(flightTime / (flightTime + hoverTime))),
      start(Copy(start_)),
      end(Copy(end_)),
      size(size_),
      angle(angle_) {
    talisman = MakeCard(true, start, size, angle, 0xffffffff, duration);
}

// Separate from Update because Crackle asks for earlier moments too. With duration 2.0 and share
// 0.15, a time of 0.15 s gives u = 0.075, the middle of the flight; from 0.3 s on the card stays
// at the end.
std::array<float, 3> CTalismanGourai::PathAt(double at) const {
    const auto u = static_cast<float>(Share(at, duration));
    return u < flightShare ? Lerp(start, end, u / flightShare) : end;
}

bool CTalismanGourai::Update(double dt) {
    const float f = flightShare;
    const auto u = static_cast<float>(Share(time, duration));
    if (StepCard(dt)) {
        float turned = angle;
        // Splits the time as PathAt does, so the turning starts when the card stops. The cube
        // makes it speed up: half the hover gives 0.125 of three turns, or 0.375 of a turn, and
        // the remainder falls in the second half.
        if (!(u < f)) {
            const float hover = (u - f) / (1 - f);
            turned = angle + static_cast<float>(hover * hover * hover * kThreeTurns);
        }
        PlaceCard(PathAt(time), &turned);
    }
    Crackle(dt, u);
    const double arrival = f * duration;
    // True in the one update whose step crosses the arrival: at 0.31 s with dt 0.016 the frame
    // before stood at 0.294 and the arrival is 0.3. Without the second condition Arrive would run
    // again on later frames.
    if (time >= arrival && time - dt < arrival) Arrive();
    return time < duration;
}

// Small bolts round the card, one batch of three per crossed tick; the ticks
// lag one frame behind and are floored signed, since the time two frames
// back is below 0 early on.
void CTalismanGourai::Crackle(double dt, float u) {
    const bool flying = u < flightShare;
    const float reach = size / 3 * (flying ? 1 : 1 + 2 * (u - flightShare));
    const double period = flying ? 0.02 : 0.15;
    // Both floors use the period of the present phase, so the count stays consistent when the
    // phase changes. In a first update with time and dt both 0.016 they are 0 and -1, which gives
    // one batch; truncation would give none.
    const auto batches = static_cast<std::int64_t>(std::floor((time - dt) / period)) -
                         static_cast<std::int64_t>(std::floor((time - 2 * dt) / period));
    for (std::int64_t k = 0; k < batches; ++k) {
        const Point q = PathAt(time - dt + static_cast<double>(k) * period);
        for (int j = 0; j < 3; ++j) {
            float dir[3];
            RandomDirection(dir);
            const Point e = {q[0] + dir[0] * 2 * reach, q[1] + dir[1] * 2 * reach,
                             q[2] + dir[2] * 2 * reach};
            const float width = (j == 0 ? 1.0f : 0.5f) * reach;
            const float jitter = (1.8f + 0.4f * U()) * reach;
            Bolt(q, e, width, jitter, RandomSegments(), 0.4);
        }
    }
}

void CTalismanGourai::Arrive() const {
    // Times of 0.3 and 1.7 s put the strike 1.53 s after the arrival, 0.17 s before the card ends.
    // The strike's effects are created now with a clock of -strike, and its sounds get the same
    // moment as a positive delay.
    const double hover = (1 - flightShare) * duration;
    const double strike = static_cast<double>(0.9f) * hover;
    const Point& e = end;
    // A fixed world height of 0.1, whatever the height of the end point, from which only x and z
    // are taken.
    const Point ground = {e[0], 0.1f, e[2]};
    Glow(Register("ball_02", new CBillboard(hover, Start(e.data(), 0, 0, 0x64000000), 2)),
         3.6f * size, 0.8f, 0.9f, 0);
    Glow(Register("ball_05", new CBillboard(hover, Start(e.data(), 0, 0, 0xf06464c8), 5)), 3 * size,
         0.8f, 0.9f, 0);
    Glow(Register("ball_05", new CPrimitive(Start(ground.data(), 0, 0, 0xf06464c8), 5,
                                            /*lieAcrossAxis=*/0, kUpAxis, 1.2 * hover)),
         6 * size, 0.8f, 0.9f, 1);
    const Point top = {e[0], e[1] + 0.1f, e[2]};
    for (int k = 0; k < 3; ++k)
        Bolt(top, ground, (k == 0 ? 1.2f : 0.6f) * size, /*jitter=*/0, /*segments=*/0, 1.0)->time =
            -strike;
    if (CBillboard* puff =
            SpawnBillboardPuff("circle_11", ground.data(), 0.7f, 1.6f * 13 * size, 0x646464c8, 5))
        puff->time = -strike;
    if (CThunderBall* ball =
            CThunderBall::Create(ground.data(), 1.6f * 6 * size, 1.2f, /*blueStyle=*/1, 1.1))
        ball->time = -strike;
    PlaySounds({"ef104"}, 0);
    PlaySounds({"ef153"}, 0.09 * hover);
    PlaySounds({"ef146b", "ef931", "ef930b"}, strike);
}

CTalismanHold::CTalismanHold(const float* start_, const float* end_, float angle_,
                             double flightTime_, double holdTime_, float size_)
    : duration(flightTime_ + holdTime_),
      flightTime(flightTime_),
      holdTime(holdTime_),
      flightShare(static_cast<float>(flightTime_ / (flightTime_ + holdTime_))),
      start(Copy(start_)),
      end(Copy(end_)),
      size(size_),
      angle(angle_) {
    talisman = MakeCard(false, start, size, angle, 0xffffffff, duration);
}

// Leaves the card empty for the derived class to make in its own colour. The flight and hold times
// can stay 0 because CTalismanSexy replaces Update and goes by duration alone.
CTalismanHold::CTalismanHold(const float* start_, const float* end_, double duration_)
    : duration(duration_),
      flightTime(0),
      holdTime(0),
      flightShare(0),
      start(Copy(start_)),
      end(Copy(end_)),
      size(1.0f),
      angle(0) {}

bool CTalismanHold::Update(double dt) {
    if (StepCard(dt)) {
        // The share stops at 1, so the card rests at the end. Three whole turns bring it back to
        // its first angle, so the change to the plain angle on arrival makes no jump.
        const double g = Share(time, flightTime);
        const float turned =
            time < flightTime ? angle + static_cast<float>(g * kThreeTurns) : angle;
        PlaceCard(Lerp(start, end, static_cast<float>(g)), &turned);
    }
    if (time >= flightTime && time - dt < flightTime) Arrive();
    return time < duration;
}

void CTalismanHold::Arrive() const {
    const float z = 2 * size;
    const Point& e = end;
    // For a hold of 1.5 s the burst falls 1.2 s after the arrival; the delays below count from it.
    const double burst = static_cast<double>(0.8f) * holdTime;
    Glow(NewBillboard("circle_02", holdTime, Start(e.data(), 0, 0, 0x64ffffff), 6), 2.4f * z, 0.5f,
         0.9f, 0);
    Glow(NewBillboard("ball_05", holdTime, Start(e.data(), 0, 0, 0xf0c86432), 5), 2 * z, 0.5f, 0.9f,
         0);
    for (int i = 0; i < 3; ++i)
        if (CBillboard* ring =
                Glow(NewBillboard("circle_11", 0.6, Start(e.data(), z, 0, 0x28c86432), 5), 1.6f * z,
                     0, 0.7f, 0))
            ring->time = -(burst + 0.15 * i);
    // The puffs start 0.01 s apart, the last 0.59 s after the burst. With a hold of 1.5 s that is
    // 1.79 s after the arrival, when the card has already ended.
    for (int k = 0; k < 60; ++k) {
        const std::uint32_t colour = k % 2 == 1 ? 0xa0c86432 : 0xa0969632;
        const float v = vessik::core::random_uniform_float({0.8f, 1.2f});
        if (CBillboard* puff = SpawnThrownSmoke(e.data(), colour, 0.6, v * z, /*depthTest=*/0,
                                                /*startTime=*/0, /*spread=*/5.0f, 2))
            puff->time = -(burst + 0.01 * k);
    }
    auto* smoke = new CSmoke(e.data(), /*sizeFactor=*/1.0f, /*startSpread=*/0, 2 * z, 0xc8969632,
                             nullptr, 0.015);
    smoke->time = -burst;
    auto* mark = new CBatFailItem(e.data(), z / 3, /*rise=*/0.8f, 0xa0c86432);
    mark->time = -(burst + 0.2);
    PlaySounds({"ef075"}, 0);
    PlaySounds({"ef064", "ef098"}, burst);
}

CTalismanSexy::CTalismanSexy(const float* start_, const float* end_)
    : CTalismanHold(start_, end_, kFlight) {
    talisman = MakeCard(false, start, size, angle, 0xffffa0f0, kFlight);
}

// Has no arrival scene and never calls Arrive; the hearts come from SpawnTalismanSexy, on delays
// of their own.
bool CTalismanSexy::Update(double dt) {
    if (StepCard(dt)) {
        const double g = Share(time, duration);
        const float turned = time < duration ? angle + static_cast<float>(g * kThreeTurns) : angle;
        PlaceCard(Lerp(start, end, static_cast<float>(g)), &turned);
    }
    return time < duration;
}

}  // namespace efEffect

namespace {

// Flies 6 units out in a random direction within 0.4 s while growing to three times its first size
// of 0.4 to 0.6.
void Heart(const float* at, double delay) {
    const float z = 0.4f + 0.2f * U();
    const float tilt = 0.4f * U() - 0.2f;
    CBillboard* heart = NewBillboard("heart_01", 0.4, Start(at, z, tilt, 0xc8c86496), 5);
    if (heart == nullptr) return;
    float dir[3];
    RandomDirection(dir);
    SetChannel(heart->positionChannel, TweenVec3To, EaseSqrt,
               {at[0] + dir[0] * 6, at[1] + dir[1] * 6, at[2] + dir[2] * 6});
    SetChannel(heart->sizeChannel, TweenVec2To, EaseLinear, {3 * z, 3 * z});
    Envelope(*heart, 0.1f, 0.8f);
    heart->time = -delay;
}

}  // namespace

void SpawnTalismanSexy(const float* p, float s) {
    for (int i = 0; i < 80; ++i) {
        // Steps of pi/20 make the 80 points two full rounds, beginning on the -x side where the
        // three cards arrive. Point 40 is the first one again, 0.8 s later, at 1.1 s.
        const double a = std::numbers::pi + i * std::numbers::pi / 20;
        const float q[3] = {p[0] + static_cast<float>(std::cos(a)) * s, p[1],
                            p[2] + static_cast<float>(std::sin(a)) * s};
        if (i == 0)
            for (int k = 0; k < 3; ++k) (new efEffect::CTalismanSexy(p, q))->time = -0.05 * k;
        const double d = 0.3 + 0.02 * i;
        for (int h = 0; h < 6; ++h) Heart(q, d);
        SpawnShineFlash(q, 0xc86496, 3.5f, 0xc86496, 0.5, d);
    }
    PlaySounds({"ef037", "ef044"}, 0);
    PlaySounds({"ef071", "ef075", "ef108", "ef112", "ef70z2"}, 0.3);
}

namespace effect_rows {

namespace {

// The six goals round the target at `height`, s apart from it.
template <typename Card>
void Ring(const EffectRequest& r, float height, float angle, double flight, double stay) {
    // Only x and z come from the second point, as the height is absolute. A Card type needs a
    // constructor taking start, goal, angle, flight, stay and size in this order.
    for (int k = 0; k < 6; ++k) {
        const double theta = k * std::numbers::pi / 3;
        const float goal[3] = {r.secondPoint[0] + r.scale * static_cast<float>(std::cos(theta)),
                               height,
                               r.secondPoint[2] + r.scale * static_cast<float>(std::sin(theta))};
        new Card(r.position.data(), goal, angle, flight, stay, 1.0f);
    }
}

}  // namespace

CEffect* TalismanHoldRow(const EffectRequest& r) {
    Ring<efEffect::CTalismanHold>(r, 3, 0, 0.3, 1.5);
    PlaySounds({"ef037", "ef044"}, 0);
    return nullptr;
}

CEffect* TalismanSexyRow(const EffectRequest& r) {
    SpawnTalismanSexy(r.position.data(), r.scale);
    return nullptr;
}

CEffect* TalismanGouraiRow(const EffectRequest& r) {
    // One heading, taken towards the target, serves the six ring cards and the seventh at the
    // centre, so they lie parallel.
    const float facing = TalismanFacing(r.position.data(), r.secondPoint.data());
    Ring<efEffect::CTalismanGourai>(r, 12, facing, 0.3, 1.7);
    const float centre[3] = {r.secondPoint[0], 12, r.secondPoint[2]};
    new efEffect::CTalismanGourai(r.position.data(), centre, facing, 0.3, 1.7, 1.0f);
    PlaySounds({"ef933"}, 0);
    return nullptr;
}

CEffect* TalismanAttackRow(const EffectRequest& r) {
    new efEffect::CTalismanAttack(r.position.data(), r.secondPoint.data(),
                                  TalismanFacing(r.position.data(), r.secondPoint.data()), 0.3,
                                  1.0f);
    PlaySounds({"ef037"}, 0);
    return nullptr;
}

}  // namespace effect_rows
