/*
 * Raises weapons from a start point to a hold point, keeps them there and throws them at an end
 * point, with optional smoke, throw bursts and impact effects. CFireSpear stores the phases as
 * shares of its duration; ProgressAt turns time into a share and PathAt turns that into a
 * position, for the spear and its smoke alike. Update finds the ignition and the throw by checking
 * whether the moment lies between the last frame and this one. The spawners and rows below choose
 * the points and stagger the weapons by giving them negative times.
 */
#include "effect/fire/fire_spear.h"

#include <algorithm>
#include <cmath>

#include "effect/engine/effect_class_kit.h"
#include "effect/engine/effect_resources.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/tweens.h"
#include "effect/fire/fire_and_smoke.h"
#include "effect/hits/ring_hits.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "platform/gpu/math.h"
#include "vlib/easing.h"

using namespace particle_recipe;

namespace {

constexpr std::int32_t kSpearLayer = 2;
constexpr std::int32_t kParticleLayer = 5;
// The sheets are 8 cells of 14 x 97 side by side: width over length.
constexpr float kSheetAspect = 0.14432989f;
constexpr double kFlyingSmoke = 0.025;  // trail interval once thrown
constexpr double kHeldSmoke = 0.15;     // while rising and held

gpu::Vector3 Vec(const float* p) {
    return {p[0], p[1], p[2]};
}

std::array<float, 3> Arr(const gpu::Vector3& v) {
    return {v.x, v.y, v.z};
}

// (target - position) on the ground plane as a unit vector; zero when the
// target stands straight above or below.
gpu::Vector3 GroundDirection(const float* position, const float* target) {
    return gpu::Vec3Normalize({target[0] - position[0], 0, target[2] - position[2]});
}

// `back` moved `far` further back along `direction` and lifted 4.5 to 6.5
// units (one draw).
std::array<float, 3> LiftedHold(const gpu::Vector3& back, const gpu::Vector3& direction,
                                float far) {
    const gpu::Vector3 lift{0, (0.9f + 0.4f * U()) * 5, 0};
    return Arr(back - direction * far + lift);
}

// The weapons of the rain and the volley: spears on even k, swords on odd.
const char* WeaponOf(int k) {
    return k % 2 == 0 ? "spear_n" : "sword_n";
}

}  // namespace

namespace efEffect {

CFireSpear::CFireSpear(const char* texture, const float* start_, const float* holdPoint_,
                       const float* end_, float size_, float impact_, std::int32_t burstCount_,
                       double rise, double hold, double thrown, double burnTime_)
    : CEffect(kSpearLayer, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode: append*/ 3),
      duration(rise + hold + thrown),
      burnTime(burnTime_),
      riseShare(static_cast<float>(rise / duration)),
      throwShare(static_cast<float>((rise + hold) / duration)),
      size(size_),
      impact(impact_),
      burstCount(burstCount_),
      burning(burnTime_ >= 0) {
    std::copy_n(start_, 3, start.begin());
    std::copy_n(holdPoint_, 3, holdPoint.begin());
    std::copy_n(end_, 3, end.begin());
    // The direction of the throw, not of the rise, so the spear already points at its target while
    // it goes up. It has to be known before the sprite is built with it.
    direction = Arr(gpu::Vec3Normalize(Vec(end.data()) - Vec(holdPoint.data())));

    // A size of 5 gives a spear 5 long and about 0.72 wide.
    spear =
        std::make_unique<CPRSprite>(Start(start.data(), kSheetAspect * size, size, 0, 0xFFFFFFFF),
                                    kSpearLayer, /*lieAcrossAxis=*/0, direction.data(), duration);
    spear->faceEye = 1;  // along the throw, turned to the eye
    spear->cells.loopMode = 1;
    // The cell cycle takes 0.7 s whatever the length of the flight.
    spear->cells.cycleTime = 0.7;
    spear->cells.cellWidth = 0.125f;
    spear->cells.cellHeight = 1.0f;
    spear->cells.columns = 8;
    spear->cells.cellCount = 8;
    spear->cells.firstCell = 0;
    spear->cells.curve = EaseLinear;
    // The spear is not registered, so its texture is fetched here by name.
    GetEffectTexture(spear->texture, texture);
    // Fades in while rising.
    Envelope(*spear, riseShare, 0.99f);
}

CFireSpear::~CFireSpear() {
    spear.reset();
}

// Capped at 1 but not at 0: a negative time gives a negative share.
float CFireSpear::ProgressAt(double t) const {
    // A flight of no length has arrived at once.
    if (!(duration > 0)) return 1;
    return static_cast<float>(std::min(1.0, t / duration));
}

// With shares of 0.22 and 0.89, a progress of 0.11 is halfway up to the hold point, 0.5 is at the
// hold point, and about 0.94 is halfway through the throw. A rise of no length has a share of 0,
// so for progress from 0 up the first branch and its division are skipped.
std::array<float, 3> CFireSpear::PathAt(float u) const {
    const gpu::Vector3 s = Vec(start.data()), h = Vec(holdPoint.data()), e = Vec(end.data());
    if (u < riseShare) return Arr(s + (h - s) * (u / riseShare));
    if (u < throwShare) return holdPoint;
    // A throw of no length is at its end as soon as it starts.
    if (throwShare >= 1) return end;
    return Arr(h + (e - h) * ((u - throwShare) / (1 - throwShare)));
}

bool CFireSpear::Update(double dt) {
    const float u = ProgressAt(time);
    if (spear) {
        spear->time += dt;
        spear->Update(dt);
        // Set after the sprite's own Update, so the path has the last word on the position.
        spear->position = PathAt(u);
    }
    const double throwTime = throwShare * duration;
    // True in the single frame in which time reaches the throw, however long that frame is, so
    // bursts and sounds start once.
    const bool throwing = time >= throwTime && time - dt < throwTime;
    const bool arrived = u >= 1;
    if (burning) {
        if (time >= burnTime && time - dt < burnTime) {
            PlaySoundEffect("ef063", 100, 0);
            PlaySoundEffect("ef064", 100, 0);
        }
        // Comes before the throw and the impact, so a long frame that covers several phases still
        // handles them in order.
        if (time >= burnTime) SmokeTrail(dt, u);
        if (throwing) Throw(0x78C85032);
        // Arrival also makes this Update return false, which is why the impact needs no flag to
        // happen once. An impact of 0 lands without effect or sound.
        if (arrived && impact > 0) {
            new CFire(end.data(), impact / 2, impact / 2, 0.075f * impact, 1.5f * impact,
                      /*ballCount=*/13, 0xA0C85032, 0xC8F0321F, /*highLayer=*/1,
                      /*ballInterval=*/0.035, /*ballLife=*/1.4);
            const float above[3] = {end[0], end[1] + 0.5f * impact, end[2]};
            SpawnBillboardPop("circle_11", above, 0.7, 2.5f * impact, 0x64C85032, kParticleLayer);
            for (const char* sound : {"ef063", "ef064", "ef704", "ef703"})
                PlaySoundEffect(sound, 100, 0);
        }
    } else {
        if (throwing) Throw(0x786464C8);
        if (arrived && impact > 0) {
            SpawnRedRingHit(end.data(), impact);
            PlaySoundEffect("sb020", 100, 0);
        }
    }
    // The end depends on the progress alone, not on the sprite's own result, which is ignored
    // above.
    return !arrived;
}

// Puffs along the spear's path, eight along its length at each, one batch
// per interval crossed in the previous frame; a puff made late in a long
// frame starts as far into its life as the spear has flown since. The
// interval count is taken signed: (t - 2 dt) is below 0 early on.
void CFireSpear::SmokeTrail(double dt, float u) {
    // The current phase sets the interval for the whole batch, also in the frame where the throw
    // begins.
    const double p = u >= throwShare ? kFlyingSmoke : kHeldSmoke;
    // A count of 0 or below makes no puffs.
    const std::int64_t n = EmissionTicks(time - dt, dt, p);
    for (std::int64_t k = 0; k < n; ++k) {
        // At a time of 2.10 with a frame of 0.05 and an interval of 0.025, two batches stand for
        // 2.05 and 2.075 and start 0.05 and 0.025 s old. Their positions are taken from the path
        // at those moments, which keeps the trail even at low frame rates.
        const double tk = time - dt + static_cast<double>(k) * p;
        const std::array<float, 3> q = PathAt(ProgressAt(tk));
        for (int i = 0; i < 8; ++i) {
            // Runs from the path point forwards in eighths of the size, up to seven eighths.
            const float along = 0.125f * size * static_cast<float>(i);
            const float at[3] = {q[0] + direction[0] * along, q[1] + direction[1] * along,
                                 q[2] + direction[2] * along};
            SpawnThrownSmoke(at, 0xC8C85032, 0.4, 0.2f * size, /*depthTest=*/1, time - tk,
                             /*spread=*/5.0f, kParticleLayer);
        }
    }
}

// The bursts follow one another at 0.1 s, so three of them start at 0, 0.1 and 0.2 s. With a count
// of 0 the bursts and their sound are left out, but the throw itself is still heard.
void CFireSpear::Throw(std::uint32_t burstColour) {
    if (burstCount > 0) {
        for (std::int32_t i = 0; i < burstCount; ++i) SpawnThrowBurst(*this, 0.1 * i, burstColour);
        PlaySoundEffect("ef044", 100, 0);
    }
    PlaySoundEffect("ef037", 100, 0);
}

void CFireSpear::SpawnThrowBurst(const CFireSpear& f, double delay, std::uint32_t colour) {
    // The burst stays at the hold point, where the throw began, even for the delayed ones that
    // appear after the spear has left.
    const float* at = f.holdPoint.data();
    // The ring has a fixed colour; the colour argument reaches only the streaks.
    if (CBillboard* ring = SpawnPrimitivePuff("circle_04", at, 0.6, 4.5f * f.size, 0x646464C8,
                                              f.direction.data())) {
        ring->zEnable = 0;
        ring->time = -delay;
    }
    for (int i = 0; i < 5; ++i) {
        // Shares of 0 to 0.8 place the five streaks from the hold point to 0.4 sizes ahead of it.
        const float share = static_cast<float>(i) / 5;
        const float along = 0.5f * f.size * share;
        const float from[3] = {at[0] + f.direction[0] * along, at[1] + f.direction[1] * along,
                               at[2] + f.direction[2] * along};
        auto* streak =
            Register("wind_00", new CPrimitive(Start(from, 0, kTwoPi * U(), colour), kParticleLayer,
                                               /*lieAcrossAxis=*/1, f.direction.data(), 0.6));
        if (streak == nullptr) continue;
        // Streaks further ahead grow a little less and start a little later: at size 5 the first
        // reaches 7.5 and the last 6.9, starting 0.04 s after it.
        const float reach = (1 - 0.1f * share) * 1.5f * f.size;
        SetChannel(streak->sizeChannel, TweenVec2To, EaseSqrt, {reach, reach});
        Envelope(*streak, 0, 0.7f);
        streak->zEnable = 0;
        streak->time = -(delay + 0.05 * share);
    }
}

// The spear is owned rather than registered, so it has to be drawn from here.
bool CFireSpear::Draw() {
    DrawOwnedParticle(spear.get());
    return true;
}

}  // namespace efEffect

using efEffect::CFireSpear;

void SpawnSpearFan(const float* position, const float* target, float impact) {
    const gpu::Vector3 dir = GroundDirection(position, target);
    // Out of order along the fan, so neighbours don't leave one after the other. Doubled below,
    // they run from 0 to 0.8 s, and the middle spear goes first.
    constexpr double kDelays[9] = {0.4, 0.1, 0.3, 0.2, 0.0, 0.35, 0.05, 0.25, 0.15};
    for (int i = 0; i < 9; ++i) {
        // Turns from -90 to 90 degrees in steps of 22.5, which puts the hold points on a half
        // circle behind the caster. The middle one is 11.5 units straight back; the outer two are
        // 6.5 to the side and 5 back.
        const gpu::Matrix turn = gpu::MatrixRotationY(static_cast<float>(i) * kPi / 8 - kPi / 2);
        const gpu::Vector3 r = gpu::Vec3TransformNormal(dir, turn);
        const std::array<float, 3> hold = LiftedHold(Vec(position) - r * 6.5f, dir, 5);
        const double d = 2 * kDelays[i];
        // The burn time is shortened by the spear's own delay, so the nine catch fire together 1.6
        // s after the call, while their throws stay spread from 2.0 to 2.8 s.
        auto* spear = new CFireSpear("spear_f", position, hold.data(), target, 5.0f, impact,
                                     /*burstCount=*/1, /*rise=*/0.5, /*hold=*/1.5,
                                     /*thrown=*/0.25, /*burnTime=*/1.6 - d);
        spear->time = -d;
    }
    PlaySoundEffect("ef075", 100, 0);
    PlaySoundEffect("ef109b", 100, 0);
}

// Holds the weapon 5.75 units behind the caster and lands it 0.6 s after the call, with no burst
// and no impact effect.
void SpawnThrownWeapon(const char* texture, const float* position, const float* target) {
    const gpu::Vector3 dir = GroundDirection(position, target);
    const std::array<float, 3> hold = LiftedHold(Vec(position) - dir * 3.25f, dir, 2.5f);
    new CFireSpear(texture, position, hold.data(), target, 3.0f, /*impact=*/0, /*burstCount=*/0,
                   /*rise=*/0.3, /*hold=*/0.05, /*thrown=*/0.25, /*burnTime=*/-1.0);
}

void SpawnWeaponRain(const float* position, float impact) {
    const gpu::Vector3 p = Vec(position);
    for (int k = 0; k < 30; ++k) {
        const bool spear = k % 2 == 0;
        const float a = kTwoPi * U();
        // The square root spreads the landing points evenly over the disc instead of crowding them
        // in the middle.
        const float r = 13 * std::sqrt(U());
        const gpu::Vector3 start = p + gpu::Vector3{0, 13, 0};
        // Held 8 units outside r but landing 1 unit outside it, so the weapons slant inwards, 7
        // units across for 13 down.
        const gpu::Vector3 hold =
            p + gpu::Vector3{std::cos(a) * (r + 8), 13, std::sin(a) * (r + 8)};
        const gpu::Vector3 end = p + gpu::Vector3{std::cos(a) * (r + 1), 0, std::sin(a) * (r + 1)};
        const std::array<float, 3> s = Arr(start), h = Arr(hold), e = Arr(end);
        // Impact and burst go to the spears alone, half of the 30 weapons; the swords land without
        // effect.
        auto* weapon = new CFireSpear(WeaponOf(k), s.data(), h.data(), e.data(), 5.0f,
                                      spear ? impact : 0, spear ? 1 : 0, /*rise=*/0.5,
                                      /*hold=*/1.0, /*thrown=*/0.2, /*burnTime=*/-1.0);
        // The weapons start 0.01 s apart, the last one 0.29 s after the first.
        weapon->time = -0.01 * k;
    }
    PlaySoundEffect("ef075", 100, 0);
    PlaySoundEffect("ef109b", 100, 0);
    // Delayed by 1.5 s, the rise plus the hold, to sound when the first weapon is thrown.
    for (const char* sound : {"ef060", "ef061", "ef803"}) PlaySoundEffect(sound, 100, 1.5);
}

void SpawnWeaponVolley(const float* position, const float* target, float impact) {
    // A volley onto its own point has no direction: the cloud stands over
    // the caster.
    const gpu::Vector3 d = gpu::Vec3Normalize(Vec(position) - Vec(target));
    const gpu::Vector3 base = Vec(position) + d * 7;
    for (int k = 0; k < 60; ++k) {
        const bool spear = k % 2 == 0;
        const float a = kTwoPi * U();
        const float r = 14 * std::sqrt(U());
        // The same offset is added to the hold point and to the landing point, so the cloud keeps
        // its layout as it flies and the weapons don't converge on the target.
        const gpu::Vector3 o{std::cos(a) * r, 0, std::sin(a) * r};
        const std::array<float, 3> hold = Arr(base + o + gpu::Vector3{0, 6.5f + 6.5f * U(), 0});
        const std::array<float, 3> end = Arr(Vec(target) + o);
        auto* weapon = new CFireSpear(WeaponOf(k), position, hold.data(), end.data(), 5.0f,
                                      spear ? impact : 0, spear ? 1 : 0, /*rise=*/0.5,
                                      /*hold=*/1.25, /*thrown=*/0.25, /*burnTime=*/-1.0);
        weapon->time = -0.01 * k;
    }
    PlaySoundEffect("ef075", 100, 0);
    PlaySoundEffect("ef109b", 100, 0);
    // The two rounds at 1.75 and 2.25 s go with throws that begin at 1.75 s and, at 0.01 s per
    // weapon, go on until 2.34 s.
    for (int j = 0; j < 2; ++j)
        for (const char* sound : {"ef060", "ef061", "ef803", "sb022"})
            PlaySoundEffect(sound, 100, 1.75 + 0.5 * j);
}

namespace effect_rows {

// Returns null although the spear was made: it lives on as an effect of its own and no pointer is
// handed out. The other rows do the same, so null is not a sign of failure.
CEffect* FireSpearRow(const EffectRequest& r) {
    const float* p = r.position.data();
    const gpu::Vector3 dir = GroundDirection(p, r.secondPoint.data());
    const std::array<float, 3> hold = LiftedHold(Vec(p) - dir * 3.25f, dir, 2.5f);
    new CFireSpear("spear_p", p, hold.data(), r.secondPoint.data(), 5.0f, /*impact=*/0,
                   /*burstCount=*/3, /*rise=*/0.5, /*hold=*/0.5, /*thrown=*/0.25,
                   /*burnTime=*/-1.0);
    PlaySoundEffect("ef075b", 100, 0);
    PlaySoundEffect("ef109b", 100, 0);
    return nullptr;
}

// The request's scale becomes the impact size, as in the fan and volley rows; a scale of 0 leaves
// out the impact effects but not the flight.
CEffect* WeaponRainRow(const EffectRequest& r) {
    SpawnWeaponRain(r.position.data(), r.scale);
    return nullptr;
}

CEffect* SpearFanRow(const EffectRequest& r) {
    SpawnSpearFan(r.position.data(), r.secondPoint.data(), r.scale);
    return nullptr;
}

CEffect* WeaponVolleyRow(const EffectRequest& r) {
    SpawnWeaponVolley(r.position.data(), r.secondPoint.data(), r.scale);
    return nullptr;
}

CEffect* ThrownSpearRow(const EffectRequest& r) {
    SpawnThrownWeapon("spear_n", r.position.data(), r.secondPoint.data());
    return nullptr;
}

CEffect* ThrownSwordRow(const EffectRequest& r) {
    SpawnThrownWeapon("sword_n", r.position.data(), r.secondPoint.data());
    return nullptr;
}

}  // namespace effect_rows
