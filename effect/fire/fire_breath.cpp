/*
 * Draws fire as smoke puffs dropped along straight paths. A CFireBreath walks a point from start
 * to end and leaves growing puffs; the jet and fan spawners start many of them, staggered in time
 * and spread in angle. A CFireBurst instead follows a carrier billboard that it owns and advances
 * itself; when the carrier's life ends, Land replaces it with eight streaks, and the burst ends
 * once these have run out. Each carrier is paired with a separately registered flame trail on the
 * same path. g_effectHold is raised around creation and updates and must be lowered again on every
 * way out.
 */
#include "effect/fire/fire_breath.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/random_uniform_int.h"
#include "effect/engine/effect_class_kit.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_effect.h"
#include "effect/ice_wind_stone/wind_effects.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/spray_spawners.h"
#include "effect/toolkit/wave_models.h"

using namespace particle_recipe;

namespace {

void PlaySounds(std::initializer_list<const char*> names) {
    for (const char* name : names) PlaySoundEffect(name, 100, 0);
}

std::uint32_t ElementColour(std::int32_t element) {
    switch (element) {
        case 2:
            return 0xc86464c8;
        case 3:
            return 0xa064fa14;
        case 4:
            return 0xc8969632;
        case 5:
            return 0xc8643296;
        case 6:
            return 0xc8c86432;
        default:
            return 0xc8c85032;
    }
}

// One jet per full 0.2 s, the spacing SpawnFireBreathJets uses, and at least one: 0.5 s gives 2,
// and 0.1 s gives 1 instead of none.
std::int32_t JetCount(float duration) {
    return std::max(static_cast<std::int32_t>(duration / 0.2f), 1);
}

}  // namespace

CBillboard* SpawnBreathSmoke(const float* position, std::uint32_t colour, float scale,
                             std::int32_t layer, double life) {
    const float k = (0.4f + 0.2f * U()) * scale;
    auto* made = Register("smoke", new CBillboard(life, Start(position, k, 0, colour), layer));
    if (made == nullptr) return nullptr;
    const float theta = U() * kTwoPi;
    const float r = 2 * U();
    const float g = -1.3f - 0.3f * U();
    const float w = (1.5f + 0.5f * U()) * scale;
    const float hx = r * std::cos(theta) * scale, hz = r * std::sin(theta) * scale;
    const auto t = static_cast<float>(life);
    // The vertical speed starts at 0 and only the acceleration lifts the puff, while the sideways
    // part starts fast and is braked by the negative g.
    SetChannel(made->positionChannel, TweenVec3Ballistic, EaseLinear, {hx / t, 0, hz / t},
               {g * hx / (t * t), w / (t * t), g * hz / (t * t)});
    SetChannel(made->sizeChannel, TweenVec2To, EaseLinear, {2.4f * k, 2.4f * k});
    Envelope(*made, 0.2f, 0.6f);
    made->zEnable = 1;
    return made;
}

void SpawnFireBreathJets(const float* from, const float* to, float size, std::uint32_t colour,
                         std::int32_t count) {
    // Jet i starts 0.2 s after the one before through a negative start time: three jets get 0,
    // -0.2 and -0.4. A count of 0 or less starts none.
    for (std::int32_t i = 0; i < count; ++i)
        new efEffect::CFireBreath(from, to, size, colour, -0.2 * i);
}

void SpawnFireBreathFan(const float* from, const float* to, float size, std::int32_t element,
                        float duration) {
    const std::uint32_t colour = ElementColour(element);
    const std::int32_t count = JetCount(duration);
    const float o[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    for (int j = 0; j < 5; ++j) {
        // Steps of 18 degrees from -36 to 36. The offset is turned about the vertical axis, so the
        // five ends keep its height and length and all jets take equally long.
        const float beta = static_cast<float>(j - 2) * kPi / 10;
        const float c = std::cos(beta), s = std::sin(beta);
        const float end[3] = {from[0] + o[0] * c + o[2] * s, from[1] + o[1],
                              from[2] + o[2] * c - o[0] * s};
        SpawnFireBreathJets(from, end, size, colour, count);
    }
    // Played once for the whole fan, not per jet.
    PlaySounds({"ef064", "ef063"});
}

// The returned carrier is not registered: the caller owns it and must advance its time and update
// it. The visible trail is registered with the same life and target, so the two travel together
// without a link between them. If the trail is refused, the carrier still comes back and the burst
// can run its course.
std::unique_ptr<CBillboard> SpawnFireStreak(const float* position, std::uint32_t colour,
                                            float angle, float distance, double life, float size) {
    const SBillboardParam param = Start(position, size, 0, colour);
    const float to[3] = {position[0] + std::cos(angle) * distance,
                         position[1] + std::sin(angle) * distance, position[2]};
    auto carrier = std::make_unique<CBillboard>(life, param, 5);
    SetChannel(carrier->positionChannel, TweenVec3To, EaseLinear, {to[0], to[1], to[2]});
    auto* trail = new CBBAfter(life, param, 5);
    trail->afterInterval = 0.033;
    trail->afterLife = 0.3;
    if (Register("smoke", trail) != nullptr) {
        SetChannel(trail->positionChannel, TweenVec3To, EaseLinear, {to[0], to[1], to[2]});
        SetChannel(trail->sizeChannel, TweenVec2To, EaseLinear, {0, 0});
        Envelope(*trail, 0.1f, 1.0f);
        trail->zEnable = 0;
    }
    return carrier;
}

efEffect::CFireBurst* CreateFireBurst(const EffectRequest& request, std::uint32_t colour) {
    // Raised before the burst is built, so that it also covers the streak made in its constructor
    // and the sounds.
    g_effectHold = request.height != 0 ? 1 : 0;
    const float start[3] = {request.position[0], request.position[1], request.position[2] - 1};
    // The integer field carries the bits of a float counted in half turns. 0.25 gives -45 degrees,
    // downwards to the right; a negative first angle mirrors that to 225 degrees, downwards to the
    // left.
    float theta = -kPi * std::bit_cast<float>(request.value);
    if (request.angles[0] < 0) theta = kPi - theta;
    const float y = request.position[1];
    const float sine = std::sin(theta);
    // A whole-number value gives a level path that never lands: no travel.
    float distance = 0;
    if (std::fabs(sine) > 1e-6f) {
        const float across = std::fabs(std::cos(theta) / sine) * y;
        distance = std::sqrt(across * across + (y * sine) * (y * sine));
    }
    auto* burst = new efEffect::CFireBurst(start, request.scale, colour, theta, distance,
                                           std::fabs(y / 18), request.startTime);
    PlaySounds({"ef064", "ef063"});
    g_effectHold = 0;
    return burst;
}

namespace efEffect {

CFireBreath::CFireBreath(const float* from, const float* to, float size_, std::uint32_t colour_,
                         double startTime)
    : CEffect(16, /*updateMask=*/1, /*drawMask=*/1, startTime, 5), size(size_), colour(colour_) {
    std::copy_n(from, 3, start.begin());
    std::copy_n(to, 3, end.begin());
    const float dx = end[0] - start[0], dy = end[1] - start[1], dz = end[2] - start[2];
    // A fixed speed of 100 units per second: a path of 50 units takes 0.5 s.
    duration = std::sqrt(dx * dx + dy * dy + dz * dz) / 100.0;
}

bool CFireBreath::Update(double dt) {
    const double t = time;
    const std::int64_t ticks = EmissionTicks(t, dt, 0.01);
    for (std::int64_t i = 0; i < ticks; ++i) {
        // The position at this tick's own time, as a fraction of the path. A path of no length
        // would divide by 0 and counts as finished.
        const auto f =
            duration > 0 ? static_cast<float>((t - dt + 0.01 * double(i)) / duration) : 1.0f;
        const float at[3] = {start[0] + (end[0] - start[0]) * f, start[1] + (end[1] - start[1]) * f,
                             start[2] + (end[2] - start[2]) * f};
        // Puffs grow along the way, from a fifth of their full size at the start to all of it at
        // the end.
        SpawnBreathSmoke(at, colour, (0.2f + 0.8f * f) * (0.7f + 0.1f * U()) * size, 3, 0.4);
    }
    return t < duration;
}

CFireBurst::CFireBurst(const float* start_, float size_, std::uint32_t colour_, float angle_,
                       float distance, double fallTime, double startTime)
    : CEffect(5, /*updateMask=*/1, /*drawMask=*/1, startTime, 0),
      size(size_),
      colour(colour_),
      angle(angle_) {
    std::copy_n(start_, 3, start.begin());
    carrier = SpawnFireStreak(start_, colour, angle, distance, fallTime, size);
}

bool CFireBurst::Update(double dt) {
    // The carriers stand outside the effect list, so the burst has to apply the update mask for
    // them: without a common bit the step is 0 and they stay where they are.
    const double d = (updateMask & EffectUpdateMask()) != 0 ? dt : 0.0;
    if ((updateMask & 2) != 0) g_effectHold = 1;
    if (carrier) {
        // The time is moved on before the call, because the updates here take `time` as the end of
        // the step and time - dt as its start.
        carrier->time += d;
        if (!carrier->Update(d)) Land();
    }
    // Not an else: Land has just cleared the carrier, so the new streaks already move in the
    // update of the impact.
    if (!carrier) {
        for (auto it = streaks.begin(); it != streaks.end();) {
            if (*it) {
                (*it)->time += d;
                if (!(*it)->Update(d)) {
                    // erase returns the next streak, so the increment must be skipped.
                    it = streaks.erase(it);
                    continue;
                }
            }
            ++it;
        }
        if (streaks.empty()) {
            g_effectHold = 0;
            return false;
        }
    }
    // One puff per 0.025 s for each live carrier: one during the fall, up to eight after the
    // impact.
    for (std::int64_t i = EmissionTicks(time, d, 0.025); i > 0; --i) {
        auto puff = [&](const CBillboard& from) {
            CBillboard* made = SpawnRisingSmoke(from.position.data(), colour,
                                                (0.7f + 0.1f * U()) * size, nullptr, 0.4);
            if (made != nullptr) made->zEnable = 0;
        };
        if (carrier) {
            puff(*carrier);
        } else {
            for (const auto& streak : streaks)
                if (streak) puff(*streak);
        }
    }
    g_effectHold = 0;
    return true;
}

void CFireBurst::Land() {
    // A copy, because the carrier is destroyed at the end of this method.
    const std::array<float, 3> at = carrier->position;
    SpawnWaveModelOnTop(at.data(), 0x8cffffff, 6 * size, colour, 1.0f, 0.7);
    // Half of the 45 degree spacing, so the star of streaks appears in one of two positions at
    // random.
    const float turn = vessik::core::random_uniform_int({0, 2147483647}) % 2 == 0 ? kPi / 8 : 0.0f;
    streaks.clear();
    for (int i = 0; i < 8; ++i)
        streaks.push_back(SpawnFireStreak(at.data(), colour, static_cast<float>(i) * kPi / 4 + turn,
                                          30, 1.5, 0.3f * size));
    PlaySounds({"ef060", "ef061", "ef064", "ef063"});
    // Comes last: an empty carrier is what switches Update over to the streaks.
    carrier.reset();
}

void CFireBurst::CollectRecords(std::vector<SEffectRect>& records) {
    // After the impact this passes null, and the streaks supply the records.
    CollectShrunkCarrierRect(carrier.get(), records);
    for (const auto& streak : streaks) CollectShrunkCarrierRect(streak.get(), records);
}

}  // namespace efEffect
