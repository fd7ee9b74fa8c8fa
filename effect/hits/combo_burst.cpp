/*
 * Plays a burst of rings, streaks and light columns around one point. The first Update lays the
 * flash ring and the sound; after that three emitters run off the same clock, streaks every 0.02
 * s, tall columns every 0.1 s and flat rings every 0.07 s. The column and ring counters cap their
 * emitters, and the column counter also decides when the effect ends. ScaleAlpha and SpawnFlatRing
 * stand outside the class and can be used alone.
 */
#include "effect/hits/combo_burst.h"

#include <algorithm>
#include <cmath>

#include "effect/engine/effect_class_kit.h"
#include "effect/engine/sound_effect.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"

using namespace particle_recipe;

namespace {

constexpr std::int32_t kColumns = 4;
constexpr std::int32_t kRings = 3;

// What differs between the tall and the wide columns. `endScale` is the final scale itself, not a
// factor on the starting one.
struct ColumnShape {
    std::uint32_t segments;
    float topRadius;
    float uRepeat;
    std::array<float, 3> endScale;
};

// A cylinder column on `layer`: colour at its bottom ring, transparent at its
// top, widening and sinking to `shape.endScale` while it turns by pi/20.
void SpawnColumn(const float* position, double life, const std::array<float, 3>& scale,
                 std::uint32_t colour, std::int32_t layer, const ColumnShape& shape) {
    SEffectModelParam param;
    std::copy_n(position, 3, param.position.begin());
    param.scale = scale;
    param.angle = kTwoPi * U();
    param.topColour = param.bottomColour = colour;
    param.uvRect = {0, 0, shape.uRepeat, 1};
    auto* model = new CEffectModel(life, param, layer);
    if (!model->mesh.CreateCylinder(shape.segments, shape.topRadius, 1.0f)) return;
    GetEffectTexture(model->texture, "effect09");
    model->param.topColour &= 0x00FFFFFFu;
    SetChannel(model->scaleChannel, TweenVec3To, EaseLinear,
               {shape.endScale[0], shape.endScale[1], shape.endScale[2]});
    // The end angle is taken from the random start angle, so each column turns by the same 9
    // degrees wherever it began.
    SetChannel(model->angleChannel, TweenFloatTo, EaseLinear, {param.angle + kPi / 20});
    SetChannel(model->alphaChannel, TweenAlphaEnvelope, EaseSquare, {0.2f}, {0.6f});
}

}  // namespace

// Adding 0.5 before the cut to an integer rounds to nearest: alpha 200 x 0.8 gives 160, alpha 255
// x 0.625 (159.375) gives 159. The clamp comes before the conversion to unsigned, so a negative or
// too large product cannot wrap round.
std::uint32_t ScaleAlpha(std::uint32_t colour, float factor) {
    const float scaled = float(colour >> 24) / 255.0f * factor * 255.0f + 0.5f;
    return WithAlpha(colour, std::uint32_t(std::clamp(static_cast<std::int32_t>(scaled), 0, 255)));
}

CPrimitive* SpawnFlatRing(const float* position, double life, float startSize, float endSize,
                          std::uint32_t colour, std::int32_t layer) {
    auto* ring = Register("circle_18", new CPrimitive(Start(position, startSize, 0, colour), layer,
                                                      0, kUpAxis, life));
    if (ring == nullptr) return nullptr;
    SetChannel(ring->sizeChannel, TweenVec2To, EaseLinear, {endSize, endSize});
    Envelope(*ring, 0, 0.7f);
    ring->zEnable = 1;
    return ring;
}

namespace efEffect {

// Raises the centre by 0.3 once, here, so the parts all use `position` as it stands. `soundOn` is
// reduced to 0 or 1 because the field is one byte; a plain cast would turn 256 into 0.
CCombo::CCombo(const float* position_, float size_, std::uint32_t colourA_, std::uint32_t colourB_,
               std::int32_t soundOn_, std::int32_t layer_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      position{position_[0], position_[1] + 0.3f, position_[2]},
      size(size_),
      colourA(colourA_),
      colourB(colourB_),
      particleLayer(layer_),
      soundOn(soundOn_ != 0 ? 1 : 0) {}

// `started` keeps the flash and its sound to the first call. The counters are tested in the loop
// conditions, so a long frame cannot make more than four columns or three rings. The end test
// comes last, which lets the frame with the fourth column still make its rings.
bool CCombo::Update(double dt) {
    if (started == 0) {
        started = 1;
        FlashRing();
    }
    for (std::int64_t n = EmissionTicks(time, dt, 0.02); n > 0; --n) Streak();
    for (std::int64_t n = EmissionTicks(time, dt, 0.1); n > 0 && columnsMade < kColumns; --n)
        TallColumn();
    for (std::int64_t n = EmissionTicks(time, dt, 0.07); n > 0 && ringsMade < kRings; --n)
        FlatRing();
    return columnsMade < kColumns;
}

void CCombo::FlashRing() {
    // The flash is fully opaque whatever alpha `colourA` carries; the pops and columns keep or
    // scale that alpha.
    auto* ring = Register(
        "circle_02", new CPrimitive(Start(position.data(), 2 * size, 0, WithAlpha(colourA, 255)),
                                    particleLayer, 0, kUpAxis, 2 * life));
    if (ring != nullptr) Envelope(*ring, 0.1f, 0.7f);
    if (soundOn != 0) PlaySoundEffect("ef802", 100, 0);
}

// A streak lying along its path up and out from a circle around the point.
void CCombo::Streak() {
    const double streakLife = (0.4 + 0.2 * RandomUnit()) * life;
    const float width = (0.02f + 0.04f * U()) * size;
    const float length = (0.8f + 0.8f * U()) * size;
    const float r = (0.7f + 0.2f * U()) * size;
    const float bearing = kTwoPi * U();
    const float c[3] = {std::cos(bearing), 0, std::sin(bearing)};
    // The path runs from radius r to 1.25 r on one bearing while rising 2 to 3 x size. For size 4
    // it starts 2.8 to 3.6 from the centre and climbs 8 to 12.
    const float from[3] = {position[0] + r * c[0], position[1], position[2] + r * c[2]};
    // Gives 153 to 255, which fits the alpha byte; it replaces the alpha of `colourB`.
    const auto alpha = static_cast<std::uint32_t>((0.6f + 0.4f * U()) * 255 + 0.5f);
    const float rise = 0.5f * (4 + 2 * U()) * size;
    const float to[3] = {position[0] + 1.25f * r * c[0], position[1] + rise,
                         position[2] + 1.25f * r * c[2]};
    auto* streak = Register("effect06",
                            new CPrimitive(Start(from, width, length, 0, WithAlpha(colourB, alpha)),
                                           particleLayer, 0, kUpAxis, streakLife));
    if (streak == nullptr) return;
    SetChannel(streak->positionChannel, TweenVec3To, EaseLinear, {to[0], to[1], to[2]});
    Envelope(*streak, 0.2f, 0.8f);
    const float along[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const float norm = std::sqrt(along[0] * along[0] + along[1] * along[1] + along[2] * along[2]);
    // With a size of 0 the path has no length; the division is then skipped and the up axis from
    // construction stays.
    if (norm > 0)
        for (int i = 0; i < 3; ++i) streak->axis[std::size_t(i)] = along[i] / norm;
    streak->lieAcrossAxis = 1;
    streak->faceEye = 1;
}

void CCombo::TallColumn() {
    SpawnPrimitivePop("circle_18", position.data(), life, 1.6f * size, colourA, particleLayer);
    SpawnColumn(position.data(), life, {0.7f * size, 4 * size, 0.7f * size},
                ScaleAlpha(colourA, 0.8f), particleLayer, {12, 1.5f, 3, {size, 0, size}});
    // Counted even if a part could not be made, so the effect still reaches its end.
    ++columnsMade;
}

void CCombo::FlatRing() {
    // Scales the ring and its column's width together. For size 4, k is 10.4: the ring grows from
    // about 5 to 16.6, and the column widens from about 3.1 to 10.4 while sinking from 8 to 2.
    const float k = 2.6f * size;
    SpawnFlatRing(position.data(), life, 0.48f * k, 1.6f * k, colourB, particleLayer);
    SpawnColumn(position.data(), life, {0.3f * k, 2 * size, 0.3f * k}, ScaleAlpha(colourB, 0.625f),
                particleLayer, {24, 1.3f, 4, {k, 0.5f * size, k}});
    ++ringsMade;
}

}  // namespace efEffect
