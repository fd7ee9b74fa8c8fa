/*
 * Runs the fire rain as a schedule inside one effect's Update, which turns elapsed time into a
 * number of streaks and hit pairs to spawn. Update expects time to include the current frame
 * already, so time minus the step is where the last frame ended. The streaks and particles live on
 * their own once made; the schedule keeps only its timer, its texture and a hit counter.
 */
#include "effect/fire/fire_rain.h"

#include <cmath>

#include "core/random_engine.h"
#include "effect/engine/effect_class_kit.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_effect.h"
#include "effect/fire/fire_hits.h"
#include "effect/ice_wind_stone/blizzard.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/screen_fades.h"
#include "graphics/device/d3d_application.h"

using namespace particle_recipe;

namespace efEffect {

namespace {

constexpr double kStreakEnd = 1.6;
constexpr double kHitsStart = 0.8;
constexpr double kHitsEnd = 2.0;
constexpr double kEnd = 3.2;

// Counts the interval marks passed in the last d seconds, so the rate doesn't depend on the frame
// rate. With an interval of 0.05, going from 0.09 to 0.16 passes 0.10 and 0.15 and gives 2; a step
// of 0 gives 0.
std::int64_t FloorTicks(double t, double d, double interval) {
    return static_cast<std::int64_t>(std::floor(t / interval)) -
           static_cast<std::int64_t>(std::floor((t - d) / interval));
}

}  // namespace

CSpFire::CSpFire(const float* target, double life, float distance, float size_, float angle)
    : CFireBall(size_, 0xc8c85032, 0) {
    // Launch reads duration and start, so both are set first. At a distance of 30 and an angle of
    // -0.4712389 the streak starts about 13.6 units to the left of its end and 26.7 above it.
    duration = life;
    end = {target[0], target[1], target[2] - 1};
    start = {end[0] + distance * std::sin(angle), end[1] + distance * std::cos(angle), end[2]};
    Launch(TweenVec3To, end, {}, false, colour);
    // Replaces the layer set by the base class, before the effect is registered.
    layer = 16;
    RegisterEffect(1);
}

CSpecialFire::CSpecialFire(std::array<float, 3> position_, float factor_, float angle_)
    : CEffect(16, /*updateMask=*/1, /*drawMask=*/1, 0, 1),
      position(position_),
      factor(factor_),
      angle(angle_) {
    // The timer's own life of 1 s doesn't end the rain, because Update ignores what the timer
    // returns.
    timer = std::make_unique<CBillboard>(1.0, Start(position.data(), 100, 0, 0xffffffff), 5);
    LoadTextureList(resources, {"explo_16"});
    PlaySoundEffect("ef147", 100, 0);
    PlaySoundEffect("ef148", 100, 0);
}

// The fade starts whenever the effect is destroyed, also when that happens before 3.2 s.
CSpecialFire::~CSpecialFire() {
    timer.reset();
    CFieldFade::Create(1.0, 1.0f, 0.0);
    resources.Clear();
}

bool CSpecialFire::Update(double dt) {
    if (!timer) return false;
    const double d = (updateMask & EffectUpdateMask()) != 0 ? dt : 0.0;
    timer->time += d;
    timer->Update(d);
    const double t = time;
    if (t < kStreakEnd) {
        for (std::int64_t i = FloorTicks(t, d, 0.015); i > 0; --i) {
            const float w = vessik::core::random_uniform_float({-30.0f, 30.0f});
            const float target[3] = {position[0] + w, position[1], position[2]};
            new CSpFire(target, 0.8, 30, 4, angle);
        }
    }
    if (t >= kHitsStart && t < kHitsEnd)
        for (std::int64_t i = FloorTicks(t, d, 0.05); i > 0; --i) SpawnHitPair();
    // True in the frame that passes a multiple of 2 s, which within this run is the 2.0 s mark.
    if (t - d < 2.2 && std::floor((t - d) * 0.5) != std::floor(t * 0.5))
        PlaySoundEffect("ef077b", 100, 0);
    return t < kEnd;
}

void CSpecialFire::SpawnHitPair() {
    const double hitLife = 0.5 + 0.2 * Unit();
    const float hitSize = (0.2f + 0.2f * U()) * 30;
    const float spread = (0.4f + 0.4f * U()) * 30;
    const float g = kTwoPi * U();
    // A plain uniform radius crowds the hits towards the centre; the square root used for the
    // blast below spreads those evenly over their disc.
    const float rho = 30 * U();
    const float hitAt[3] = {position[0] + rho * std::cos(g), position[1],
                            position[2] + rho * std::sin(g) + 9};
    SpawnFireHit(hitAt, (count & 1) != 0, hitLife, hitSize, spread, 0);

    const double blastLife = 0.6 + 0.1 * Unit();
    const float g2 = kTwoPi * U();
    const float rho2 = 36 * std::sqrt(U());
    const float blastAt[3] = {position[0] + rho2 * std::cos(g2), position[1],
                              position[2] + rho2 * std::sin(g2) + 9};
    SpawnExplosionSprites(blastAt, 0, blastLife, (0.2f + 0.2f * U()) * 30, 0);
    ++count;
    PlaySoundEffect((vessik::core::random_u32() & 1u) != 0 ? "ef803" : "ef061", 100, 0);
}

void CSpecialFire::CollectRecords(std::vector<SEffectRect>& records) {
    CollectCarrierRect(timer.get(), records);
}

}  // namespace efEffect

// x and y come from the camera, and from the request only z is taken. Without an application
// object the look-at point counts as the origin.
efEffect::CSpecialFire* SpawnEffect098(const EffectRequest& request) {
    const gpu::Vector3 at = d3d_app != nullptr ? d3d_app->at : gpu::Vector3{};
    return new efEffect::CSpecialFire({at.x, at.y - 6, request.position[2] - 1}, request.scale / 10,
                                      -0.4712389f);
}
