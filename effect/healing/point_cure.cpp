/*
 * Plays a point cure from a single clock: wind streaks come first, and one burst then ends the
 * effect. Update decides by time which of SpawnWind and SpawnBurst runs, and both read the shared
 * position, size and colour at that moment, so the holder's setters affect particles not yet made.
 * Streaks already out keep what they were given.
 */
#include "effect/healing/point_cure.h"

#include <algorithm>

#include "effect/engine/effect_class_kit.h"
#include "effect/engine/sound_effect.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"

namespace efEffect {

namespace {

using namespace particle_recipe;

constexpr std::int32_t kLayer = 5;
constexpr float kDiagonal = 0.785398185f;

// Each angle is drawn in its own statement because C++ leaves the order of calls within one
// argument list unspecified.
void RandomAngleDirection(float out[3]) {
    const float first = kTwoPi * U();
    const float second = kTwoPi * U();
    DirectionFromAngles(first, second, out);
}

}  // namespace

CPointCure::CPointCure(const float* position_, float size_, std::uint32_t colour_, bool strong_,
                       float flashScale_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      size(size_),
      colour(colour_),
      strong(strong_ ? 1 : 0),
      flashScale(flashScale_) {
    std::copy_n(position_, 3, position.begin());
    PlaySoundEffect("ef70z", 100, 0);
}

void CPointCure::SetPosition(const float* point) {
    std::copy_n(point, 3, position.begin());
}

// Values are masked, not clamped, so 256 gives alpha 0. An alpha of 0 does not end the effect:
// Update keeps running, and the crosses of the burst ignore it.
void CPointCure::SetParam3(std::uint32_t alpha) {
    colour = WithAlpha(colour, alpha & 0xffu);
}

bool CPointCure::Update(double dt) {
    if (time < kWindUntil) {
        for (std::int64_t n = EmissionTicks(time, dt, kWindTick); n > 0; --n) SpawnWind();
    }
    // True just in the frame that crosses 0.4 s, such as one from 0.38 to 0.41. Returning false
    // there keeps the burst from being repeated.
    if (time >= kBurstAt && time - dt < kBurstAt) {
        SpawnBurst();
        return false;
    }
    return true;
}

void CPointCure::SpawnWind() {
    auto* streak = Register("wind_00", new CPrimitive(Start(position.data(), 0, 0, colour), kLayer,
                                                      /*lieAcrossAxis=*/0, kUpAxis, 0.5));
    if (streak == nullptr) return;
    SetChannel(streak->sizeChannel, TweenVec2To, EaseLinear, {1.4f * size, 1.4f * size});
    SetChannel(streak->angleChannel, TweenFloatTo, EaseLinear, {kTwoPi});
    Envelope(*streak, 0.1f, 0.8f);
    float d[3];
    RandomAngleDirection(d);
    // Replaces the up axis given at construction, so that each streak turns in its own plane.
    std::copy_n(d, 3, streak->axis.begin());
}

void CPointCure::SpawnBurst() {
    // Sparkles get half the colour's alpha: 200 becomes 100.
    const std::uint32_t sparkleColour = WithAlpha(colour, (colour >> 24) >> 1);
    for (int i = 0; i < 32; ++i) {
        const double life = 0.6 + 0.0999999642 * U();
        const float half = (0.03f + 0.07f * U()) * size;
        auto* sparkle =
            Register("ball_03",
                     new CBillboard(life, Start(position.data(), half, 0, sparkleColour), kLayer));
        if (sparkle == nullptr) continue;
        const float reach = 1.5f * size + U() * (0.7f * size - 1.5f * size);
        float u[3];
        RandomAngleDirection(u);
        SetChannel(
            sparkle->positionChannel, TweenVec3To, EaseSqrt,
            {position[0] + reach * u[0], position[1] + reach * u[1], position[2] + reach * u[2]});
        Envelope(*sparkle, 0.1f, 0.7f);
    }
    // flashScale acts on the crosses and the ring alone. With size 2 and flashScale 0.5 the
    // crosses grow to 2 and the ring to 2.5, while streaks and sparkles keep following size.
    const float crossReach = 2 * size * flashScale;
    const std::uint32_t opaque = WithAlpha(colour, 0xff);
    // The diagonal cross is made in both forms. The upright one comes second, so the weak form can
    // leave the loop there; a refused first cross does not cost the strong form its second.
    for (const float angle : {kDiagonal, 0.0f}) {
        if (angle == 0 && strong == 0) break;
        CBillboard* cross =
            NewBillboard("cross_01", 0.7, Start(position.data(), 0, angle, opaque), kLayer);
        if (cross == nullptr) continue;
        SetChannel(cross->sizeChannel, TweenVec2To, EaseSinHalf, {crossReach, crossReach});
        Envelope(*cross, 0.1f, 0.6f);
    }
    if (strong != 0) {
        if (CBillboard* ring =
                NewBillboard("circle_30", 0.7, Start(position.data(), 0, 0, colour), kLayer)) {
            const float reach = 2.5f * size * flashScale;
            SetChannel(ring->sizeChannel, TweenVec2To, EaseSqrt, {reach, reach});
            Envelope(*ring, 0, 0.7f);
        }
    }
    PlaySoundEffect(strong != 0 ? "ef014" : "ef228", 100, 0.1);
}

}  // namespace efEffect
