#include "effect/spells/sakura.h"

#include <algorithm>
#include <cmath>

#include "core/random_engine.h"
#include "core/random_uniform_int.h"
#include "effect/engine/effect_class_kit.h"
#include "effect/healing/area_healing.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"

namespace {

using namespace particle_recipe;

float Uniform(float low, float high) {
    return vessik::core::random_uniform_float({low, high});
}

// The petal kinds: texture, colour and petal size per unit of scale.
struct PetalKind {
    const char* texture;
    std::uint32_t colour;
    float sizeFactor;
};

void SpawnKindFall(const PetalKind& kind, const float* point, float scale, double duration,
                   double delay) {
    const float from[3] = {point[0], point[1] + 2 * scale, point[2]};
    new efEffect::CSakura(kind.texture, from, kind.colour, 10 * scale, /*count=*/120,
                          /*groundHeight=*/point[1], /*particleLayer=*/2, /*threePhase=*/1,
                          duration == 0 ? 2.0 : duration, delay, kind.sizeFactor * scale);
}

}  // namespace

namespace efEffect {

CSakura::CSakura(const char* name, const float* position_, std::uint32_t colour_, float spread_,
                 std::int32_t count_, float groundHeight_, std::int32_t particleLayer_,
                 std::uint8_t threePhase_, double duration_, double delay, float petalSize_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/-delay, /*mode=*/1),
      textureName(name),
      duration(duration_),
      petalSize(petalSize_),
      colour(colour_),
      spread(spread_),
      count(count_),
      groundHeight(groundHeight_),
      particleLayer(particleLayer_),
      threePhase(threePhase_) {
    std::copy_n(position_, 3, position.begin());
}

bool CSakura::Update(double dt) {
    // A clock that is not a number (a start delay taken from a value that is
    // none) crosses no tick.
    const double crossed = std::floor(time / kTick) - std::floor((time - dt) / kTick);
    const std::int64_t ticks = std::isfinite(crossed) ? static_cast<std::int64_t>(crossed) : 0;
    for (std::int64_t n = ticks * kPetalsPerTick; n > 0; --n) {
        Petal();
        if (++emitted >= count) return false;
    }
    return true;
}

// One petal from one unit beside the centre, upwards or level, flying out
// and down to the ground height.
void CSakura::Petal() {
    const double life = duration * vessik::core::random_uniform_double({0.9, 1.1});
    const float a = Uniform(0, kTwoPi);
    const float b = Uniform(0, kTwoPi);
    Uniform(0, kTwoPi);  // the direction's second angle: only its height is used
    const float vx = 0.7f * std::cos(a), vy = std::fabs(std::sin(b)), vz = 0.7f * std::sin(a);
    const float length = std::sqrt(vx * vx + vy * vy + vz * vz);
    const float v[3] = {vx / length, vy / length, vz / length};
    const float start[3] = {position[0] + v[0], position[1] + v[1], position[2] + v[2]};
    const float size = petalSize * Uniform(0.75f, 1.25f);
    const float turn = Uniform(0, kTwoPi);
    // A flat quad standing upright, turned about the vertical axis.
    CBillboard* petal = Register(textureName.c_str(),
                                 new CPrimitive(Start(start, size, turn, colour), particleLayer,
                                                /*lieAcrossAxis=*/0, kUpAxis, life));
    if (petal == nullptr) return;
    const float w = spread * Uniform(0.6f, 0.9f);
    const float d[3] = {1.3f * v[0] * w, v[1] * w, 1.3f * v[2] * w};
    const std::int32_t sway = vessik::core::random_uniform_int({0, 0x7fffffff}) % 100;
    SetChannel(petal->positionChannel, threePhase != 0 ? TweenPathThreePhase : TweenPathTwoPhase,
               SwayPhase(sway),
               {start[0] + 0.7f * d[0], start[1] + 0.7f * d[1], start[2] + 0.7f * d[2]},
               {start[0] + d[0], groundHeight, start[2] + d[2]});
    const float r1 = U();
    const float r2 = U();
    // The width flutters between the size and 0 while the height stays.
    SetChannel(petal->sizeChannel, threePhase != 0 ? TweenSizeThreePhase : TweenSizeTwoPhase,
               EaseLinear, {0, size}, {(0.6f * r2 - 0.3f) * kPi, (16 * r1 - 8) * kPi});
    Envelope(*petal, 0, 0.9f);
}

}  // namespace efEffect

void SpawnSakuraFall(const float* point, float scale, double duration, double delay) {
    SpawnKindFall({"sakura", 0xd2ffffff, 0.5f}, point, scale, duration, delay);
}

void SpawnMapleFall(const float* point, float scale, double duration, double delay) {
    SpawnKindFall({"maple", 0xe1ffffff, 0.8f}, point, scale, duration, delay);
}

void SpawnGinkgoFall(const float* point, float scale, double duration, double delay) {
    SpawnKindFall({"ginkgo", 0xe1ffffff, 0.7f}, point, scale, duration, delay);
}

void SpawnPlumeFall(const float* point, float scale, double duration, double delay) {
    SpawnKindFall({"plume", 0xd2ffffff, 0.8f}, point, scale, duration, delay);
}

void SpawnSakura(const char* name, const float* position, float petalSize, std::uint32_t colour,
                 float spread, std::int32_t count, float groundHeight, std::int32_t layer,
                 double duration, double delay) {
    new efEffect::CSakura(name, position, colour, spread, count, groundHeight, layer,
                          /*threePhase=*/0, duration, delay, petalSize);
}

void SpawnLeafBurst(const float* point, float raise, float spread, std::int32_t count,
                    double delay) {
    const float from[3] = {point[0], point[1] + raise, point[2]};
    new efEffect::CSakura("leaf00", from, 0xd2ffffff, spread, count, /*groundHeight=*/point[1],
                          /*particleLayer=*/2, /*threePhase=*/1, /*duration=*/3.0, delay,
                          /*petalSize=*/0.5f);
}

void SpawnHealingLeaves(const float* point, float scale, float height) {
    new efEffect::CAreaHealing(point, scale, height, 1.0f, 1.2f * scale);
    const float spread = 0.9f * scale * 1.4f;
    // In double: 0.9 x 3 x 10 leaves are 27, not the 26 of single precision.
    const auto count = static_cast<std::int32_t>(0.9 * double(scale) * 10);
    for (const double delay : {0.0, 0.2, 0.4})
        SpawnLeafBurst(point, 0.7f * height, spread, count, delay);
}
