/*
 * Drives two mirrored beams from one spiral formula. Update first steps both beams and ends the
 * effect when neither is alive; while the spiral is still running, it then lays trail points,
 * moves the two beam heads and sets off crackles at fixed intervals. A crackle that reaches the
 * end sets spiralDone, after which the beams are merely stepped and drawn until they die out. The
 * bolts and sparks are not kept here, so their lives do not depend on this object.
 */
#include "effect/thunder_shots/thunder_beam.h"

#include <algorithm>
#include <cmath>

#include "effect/engine/effect_resources.h"
#include "effect/toolkit/particle_recipe.h"

namespace efEffect {

namespace {

using namespace particle_recipe;

constexpr std::int32_t kLayer = 5;
constexpr double kTrailInterval = 0.03;
constexpr double kCrackleInterval = 0.06;

// Counts the multiples of the interval crossed since the last step, so the rate does not depend on
// the frame rate. From 0.05 to 0.10 with interval 0.03 it gives 3 - 1 = 2.
std::int64_t TicksPassed(double now, double prev, double interval) {
    return static_cast<std::int64_t>(std::trunc(now / interval) - std::trunc(prev / interval));
}

// Times past the life stay at 1, the spiral's end. The lower side is not clamped, so a negative t
// gives a negative fraction.
float Fraction(double t, double life) {
    return static_cast<float>(std::min(1.0, t / life));
}

}  // namespace

CThunderBeam::CThunderBeam(const float* position_, float width_, float radius_, float phase_,
                           std::uint8_t blue_, std::uint8_t plainBolts_, double life_)
    : CEffect(kLayer, /*updateMask=*/1, /*drawMask=*/1, 0, 5),
      life(life_),
      width(width_),
      radius(radius_),
      phase(phase_),
      blue(blue_),
      plainBolts(plainBolts_) {
    std::copy_n(position_, 3, position.begin());
    const std::uint32_t headColour = blue != 0 ? 0xff6464c8 : 0xff969632;
    for (auto& beam : beams) {
        beam = std::make_unique<CEffectBeam>(0x96ffffff, 0, 0.7, width, -20.0f);
        beam->flags |= kKept;
        GetEffectTexture(beam->texture, blue != 0 ? "beam_00" : "beam_02");
        beam->uMin = blue != 0 ? 0.5f : 0.75f;
        beam->uMax = beam->uMin + 0.25f;
        beam->zEnable = 0;
        // This object owns the beams and calls their Update and Draw itself, so they must leave
        // the effect list or they would be stepped and drawn twice.
        beam->Unregister();
        for (const char* texture : {"shine_00", "ball_02"}) {
            // The heads get half as much life again as the spiral, which lets them outlast its
            // growth.
            auto* head = new CBillboard(1.5 * life,
                                        Start(position.data(), 8 * width, 0, headColour), kLayer);
            GetEffectTexture(head->texture, texture);
            head->zEnable = 0;
            Envelope(*head, 0.1f, 0.8f);
            beam->headBillboards.push_back(head);
        }
    }
}

// Radius and angle both run linearly with f. With phase 0 and f = 0.5 the angle is -pi and the
// offset (-radius / 2, 0, 0).
std::array<float, 3> CThunderBeam::Spiral(float f) const {
    const float theta = kPi / 2 - 3 * kPi * f + phase;
    const float r = radius * f;
    return {std::cos(theta) * r, 0, std::sin(theta) * r};
}

// A beam without heads still counts while its trail has not expired, and one with an expired trail
// while it has heads.
bool CThunderBeam::Alive(const CEffectBeam& beam) {
    return beam.allExpired == 0 || !beam.headBillboards.empty();
}

bool CThunderBeam::Update(double dt) {
    bool anyAlive = false;
    for (auto& beam : beams) {
        if (!beam) return false;
        if (!Alive(*beam)) continue;
        // The beam's clock is advanced here, before its Update, because it is off the list.
        beam->time += dt;
        beam->Update(dt);
        anyAlive = anyAlive || Alive(*beam);
    }
    if (!anyAlive) return false;
    if (spiralDone != 0) return true;
    const double age = time;
    // The effect's own time already includes dt at this point, so the step began at age - dt.
    const double prev = age - dt;
    AddTrail(prev);
    const std::array<float, 3> head = Spiral(Fraction(age, life));
    const float ahead[3] = {position[0] + head[0], position[1], position[2] + head[2]};
    const float behind[3] = {position[0] - head[0], position[1], position[2] - head[2]};
    beams[0]->MovePoint(ahead);
    beams[1]->MovePoint(behind);
    const std::int64_t ticks = TicksPassed(age, prev, kCrackleInterval);
    for (std::int64_t j = 0; j < ticks; ++j) {
        // The first crackle to report the end closes the spiral phase for good; ticks left in this
        // step are dropped.
        if (Crackle(prev + kCrackleInterval * double(j))) {
            spiralDone = 1;
            return true;
        }
    }
    return true;
}

void CThunderBeam::AddTrail(double prev) {
    const std::int64_t ticks = TicksPassed(time, prev, kTrailInterval);
    for (std::int64_t i = 0; i < ticks; ++i) {
        // Several points due in one long step are spaced 0.03 s apart from the step's start, which
        // keeps the curve smooth instead of stacking them on the head.
        const float f = Fraction(prev + kTrailInterval * double(i), life);
        const std::array<float, 3> s = Spiral(f);
        const float ahead[3] = {position[0] + s[0], position[1] + s[1], position[2] + s[2]};
        const float behind[3] = {position[0] - s[0], position[1] - s[1], position[2] - s[2]};
        beams[0]->AddPoint(ahead);
        beams[1]->AddPoint(behind);
        // Later ticks of this step would only repeat the end point.
        if (f >= 1) break;
    }
}

// Each bolt spans the last 0.12 s of the spiral, bent at the point 0.06 s back by a random kink.
// The kink is added after the sign, so it pushes both spirals' bolts the same way. Two bolts go to
// each spiral.
bool CThunderBeam::Crackle(double t) {
    const std::array<float, 3> s0 = Spiral(Fraction(t, life));
    const std::array<float, 3> s1 = Spiral(Fraction(t - kCrackleInterval, life));
    const std::array<float, 3> s2 = Spiral(Fraction(t - 2 * kCrackleInterval, life));
    float kink[3];
    RandomDirection(kink);
    for (float& k : kink) k *= 6 * width;
    const float boltWidth = (0.3f + 0.9f * U()) * width / 0.4f;
    const float jitter = 2 + 2 * U();
    const auto segments = static_cast<std::int32_t>(std::trunc(4 + 4 * U()));
    for (const float sign : {1.0f, 1.0f, -1.0f, -1.0f}) {
        float from[3], through[3], to[3];
        for (std::size_t i = 0; i < 3; ++i) {
            from[i] = position[i] + sign * s0[i];
            through[i] = position[i] + sign * s1[i] + kink[i];
            to[i] = position[i] + sign * s2[i];
        }
        auto* bolt = new CLightningVolt(from, through, to, boltWidth, jitter, segments, 0.7);
        if (plainBolts == 0) GetEffectTexture(bolt->texture, "thunder_04");
        bolt->zEnable = 0;
        bolt->taperEnds = 1;
    }
    const std::uint32_t colour = blue != 0 ? 0xff6464c8 : 0xff969632;
    float g = 0;
    for (int pair = 0; pair < 5; ++pair) {
        // Each pair picks its own moment before t, which scatters the sparks along the recent
        // path.
        g = Fraction(t - 0.6 * U(), life);
        const float theta = kPi / 2 - 3 * kPi * g + phase;
        const float rho = (0.9f + 0.2f * U()) * radius * g;
        const double sparkLife = 0.2 + 0.1 * Unit();
        const float half = (1.2f + 2.4f * U()) * width;
        for (const float sign : {1.0f, -1.0f}) {
            const float at[3] = {position[0] + sign * std::cos(theta) * rho, position[1],
                                 position[2] + sign * std::sin(theta) * rho};
            CBillboard* spark =
                NewBillboard("ball_02", sparkLife, Start(at, half, 0, colour), kLayer);
            if (spark != nullptr)
                SetChannel(spark->alphaChannel, TweenAlphaEnvelope, EaseRandomOff, {0}, {1.0f});
        }
    }
    // Only the fifth pair decides. As its time lies up to 0.6 s before t, the spiral phase can run
    // on a little after life has passed.
    return g >= 1;
}

bool CThunderBeam::Draw() {
    for (auto& beam : beams) {
        if (!beam) return false;
        if (Alive(*beam)) beam->Draw();
    }
    return true;
}

}  // namespace efEffect
