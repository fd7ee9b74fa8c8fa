/*
 * Turns a position, a colour and a size into groups of short-lived particles. Each recipe draws
 * its random numbers, builds the start values, registers the particle through NewBillboard or
 * Register, and then fills the tween channels of what came back. Public functions mostly choose
 * constants for the private helpers, and the kind-driven ones first pick colours from a table. The
 * one state shared between calls is the random engine, so the order and number of draws in a
 * recipe affect everything drawn after it. A wait is expressed as a negative particle time.
 */
#include "effect/toolkit/particle_spawners.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "core/random_engine.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/effect_resources.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/vertex_mgr.h"
#include "effect/toolkit/particle_recipe.h"

namespace {

using namespace particle_recipe;

constexpr std::int32_t kSmokeLayer = 2;
constexpr std::int32_t kGlowLayer = 5;

double T() {
    return Unit();
}

// The particle starts with no extent and grows to `finalSize`, which is a half extent: the
// finished quad is twice that wide and high. `curve` shapes the growth alone, since Envelope has
// its own linear curve.
CBillboard* SpawnGrowingBillboard(const char* texture, const float* position, double life,
                                  float finalSize, std::uint32_t colour, std::int32_t layer,
                                  EaseFunction curve) {
    CBillboard* made = NewBillboard(texture, life, Start(position, 0, 0, 0, colour), layer);
    if (made == nullptr) return nullptr;
    SetChannel(made->sizeChannel, TweenVec2To, curve, {finalSize, finalSize});
    Envelope(*made, 0, 0.7f);
    return made;
}

// The glitter particles of SpawnGlitterFlash and SpawnGlitterShine.
void SpawnGlitter(const float* position, std::uint32_t colour, float size, double delay,
                  float halfBase, float halfRange) {
    for (int i = 0; i < 16; ++i) {
        const double life = 0.35 + 0.15 * T();
        const float half = halfBase + halfRange * U();
        CBillboard* made =
            NewBillboard("ball_03", life, Start(position, half, half, 0, colour), kGlowLayer);
        float dir[3];
        RandomDirection(dir);
        // For a size of 2 the speed lies from 3 up to 6.
        const float speed = (0.6f + 0.6f * U()) * size * 2.5f;
        // The refusal check comes after the last draw, so a refused particle uses up as many
        // random numbers as a registered one and the later particles look the same either way.
        if (made == nullptr) continue;
        // The first list is the starting velocity, the second the acceleration. The extra 1.8 x
        // size on y tilts the burst upwards before the pull of -20 bends it down.
        SetChannel(made->positionChannel, TweenVec3Ballistic, EaseSqrt,
                   {dir[0] * speed, dir[1] * speed + 1.8f * size, dir[2] * speed}, {0, -20, 0});
        Envelope(*made, 0.2f, 0.8f);
        made->time = -delay;
    }
}

// The sparks of SpawnBallSparks and SpawnHitSparks; the hit sparks show
// through what stands in front of them (no depth test).
void SpawnSparks(const char* texture, const float* position, std::uint32_t colour,
                 float widthFactor, float heightFactor, float distanceFactor, std::int32_t count,
                 double life, double delay, bool depthTest) {
    for (std::int32_t i = 0; i < count; ++i) {
        // Width and height are half extents. The spark starts at full width and no height, then
        // narrows to a third while it gains height. With a widthFactor of 1 it goes from 1.4..2.1
        // down to about 0.47..0.7.
        const float width = (1.4f + 0.7f * U()) * widthFactor;
        const float angle = U() * kTwoPi;
        const float height = (0.4f + 0.2f * U()) * heightFactor;
        float dir[3];
        RandomDirection(dir);
        // The distance is negative, so a spark travels against `dir`, by 1.2 to 1.8 times
        // `distanceFactor`. The axis set below still takes `dir` itself, which describes the same
        // line.
        const float distance = -1.2f - 0.6f * U();
        // Adds up to 5% of `life` as a random stagger, so that the sparks do not all start
        // together.
        const double wait = delay + 0.05 * life * T();
        // `life` is that of the whole burst. A spark itself lasts 0.35 of it: a life of 1 gives
        // sparks of 0.35 s that start within 0.05 s of each other.
        auto* made = Register(texture, new CPrimitive(Start(position, width, 0, angle, colour),
                                                      kGlowLayer, 0, kUpAxis, 0.35 * life));
        if (made == nullptr) continue;
        SetChannel(made->sizeChannel, TweenVec2To, EaseLinear, {width / 3, height});
        // TweenVec3To takes an absolute end point, hence the added `position`; the smoke drift
        // uses TweenVec3By and passes a bare offset.
        SetChannel(made->positionChannel, TweenVec3To, EaseLinear,
                   {position[0] + dir[0] * distance * distanceFactor,
                    position[1] + dir[1] * distance * distanceFactor,
                    position[2] + dir[2] * distance * distanceFactor});
        Envelope(*made, 0, 0.8f);
        // Replaces the kUpAxis given to the constructor with this spark's own line of flight.
        std::copy_n(dir, 3, made->axis.begin());
        made->lieAcrossAxis = 1;
        made->faceEye = 1;
        made->zEnable = depthTest ? 1 : 0;
        made->time = -wait;
    }
}

// Shared by the single and the paired smoke. The half extent starts at 0.4..0.6 of `size` and
// doubles over a life of 0.7..0.9 s.
CBillboard* MakeSmokeBillboard(const float* position, std::uint32_t colour, float size,
                               const float* drift) {
    const double life = 0.7 + 0.2 * T();
    const float k = (0.4f + 0.2f * U()) * size;
    CBillboard* made = NewBillboard("smoke", life, Start(position, k, k, 0, colour), kSmokeLayer);
    if (made == nullptr) return nullptr;
    SetChannel(made->sizeChannel, TweenVec2To, EaseLinear, {2 * k, 2 * k});
    // The drift is the whole displacement over the particle's life, not a speed. With null the
    // position channel is left as it was constructed.
    if (drift != nullptr)
        SetChannel(made->positionChannel, TweenVec3By, EaseLinear, {drift[0], drift[1], drift[2]});
    Envelope(*made, 0.15f, 0.7f);
    return made;
}

// Colours are ARGB. The alpha of `shine` is zero because SpawnShineFlash puts in the alpha of each
// of its layers; the zero alpha of `shineEnd` does count, as it is what the flash fades to.
struct KindColours {
    std::uint32_t glitter, shine, shineEnd;
};

// Rows 1 to 6, then the row of every other kind.
constexpr KindColours kKindColours[] = {
    {0xc8c85032, 0x00c85032, 0x00c83232}, {0xc86464c8, 0x006464c8, 0x003232c8},
    {0xc832c832, 0x0032c832, 0x00145014}, {0xc8969632, 0x00969632, 0x00969632},
    {0xc8643296, 0x00c86496, 0x0028143c}, {0xc8c86432, 0x00c86432, 0x00c86432},
    {0xc8c86432, 0x00c86432, 0x00c85032},
};

// Valid for any integer: kind 1 gives index 0 and kind 6 index 5, while 0, negative kinds and 7
// upwards give index 6.
const KindColours& KindRow(std::int32_t kind) {
    return kKindColours[kind >= 1 && kind <= 6 ? kind - 1 : 6];
}

}  // namespace

std::uint32_t KindGlitterColour(std::int32_t kind) {
    return KindRow(kind).glitter;
}

std::uint32_t KindShineColour(std::int32_t kind) {
    return KindRow(kind).shine;
}

std::uint32_t KindShineEndColour(std::int32_t kind) {
    return KindRow(kind).shineEnd;
}

// Both branches meet at 1 when x reaches 0.3. The rise is steepest at the start: x = 0.01875 is
// 0.0625 of the way and already gives 0.5. A negative x would make the square root NaN.
float EaseQuickRoot(double x) {
    if (x < 0.3) return static_cast<float>(std::sqrt(std::sqrt(x / 0.3)));
    return 1.0f;
}

// Differs from SpawnBillboardPuff in the growth curve alone.
CBillboard* SpawnBillboardPop(const char* texture, const float* position, double life,
                              float finalSize, std::uint32_t colour, std::int32_t layer) {
    return SpawnGrowingBillboard(texture, position, life, finalSize, colour, layer, EaseRoot4);
}

CBillboard* SpawnBillboardPuff(const char* texture, const float* position, double life,
                               float finalSize, std::uint32_t colour, std::int32_t layer) {
    return SpawnGrowingBillboard(texture, position, life, finalSize, colour, layer, EaseSqrt);
}

void SpawnSmokeBillboard(const float* position, std::uint32_t colour, float size,
                         const float* drift) {
    MakeSmokeBillboard(position, colour, size, drift);
}

// Makes a full-size puff above `position` and a smaller one beside it, 0.5 to 0.7 of `size` away
// on a random bearing and scaled by 0.5 to 0.7.
void SpawnSmokePuffs(const float* position, std::uint32_t colour, float size, const float* drift,
                     double startTime) {
    const float first[3] = {position[0], position[1] + 0.25f * size, position[2]};
    CBillboard* one = MakeSmokeBillboard(first, colour, size, drift);
    const float bearing = U() * kTwoPi;
    const float r = 0.7f - 0.2f * U();
    const float k = 0.5f + 0.2f * U();
    const float second[3] = {position[0] + r * size * std::cos(bearing), position[1] + 0.25f * size,
                             position[2] + r * size * std::sin(bearing)};
    CBillboard* two = MakeSmokeBillboard(second, colour, k * size, drift);
    // `startTime` goes into the clock unchanged, whereas the `delay` of other recipes is negated:
    // a wait of half a second is passed here as -0.5.
    for (CBillboard* made : {one, two})
        if (made != nullptr) made->time = startTime;
}

// `lifeDivisor` must not be zero. A larger one shortens the smoke: 2 turns the life of 0.8..1.2 s
// into 0.4..0.6 s.
bool SpawnSmokeTrio(const float* position, std::uint32_t colour, float size,
                    const float* offsetVelocity, double startTime, float lifeDivisor) {
    const float base = U() * kTwoPi;
    for (int i = 0; i < 3; ++i) {
        const double life = (0.8 + 0.4 * T()) / lifeDivisor;
        const float k = (0.4f + 0.2f * U()) * size;
        const float phi = U() * kTwoPi;
        // One random base bearing plus steps of a third of a turn spreads the three puffs evenly
        // while the trio as a whole faces a random way.
        const float bearing = base + static_cast<float>(i) * kTwoPi / 3;
        const float speed = (1.5f + U()) * size;
        const float rise = 3 * U() * size;
        const float spin = phi + U() * kPi / 2 - kPi / 4;
        CBillboard* made =
            NewBillboard("smoke_00", life, Start(position, k, k, phi, colour), kSmokeLayer);
        if (made == nullptr) continue;
        made->time = startTime;
        made->colour &= 0x00FFFFFFu;  // shown only once the envelope runs
        float velocity[3] = {speed * std::cos(bearing), 0, speed * std::sin(bearing)};
        if (offsetVelocity != nullptr)
            for (int axis = 0; axis < 3; ++axis) velocity[axis] += offsetVelocity[axis];
        // The outward velocity is level unless `offsetVelocity` adds height. `rise` is the
        // acceleration, positive on y, so the smoke climbs faster as it ages.
        SetChannel(made->positionChannel, TweenVec3Ballistic, EaseLinear,
                   {velocity[0], velocity[1], velocity[2]}, {0, rise, 0});
        SetChannel(made->sizeChannel, TweenVec2To, EaseLinear, {2.4f * k, 2.4f * k});
        SetChannel(made->angleChannel, TweenFloatBy, EaseLinear, {spin});
        Envelope(*made, 0.2f, 0.7f);
    }
    // The result is true even if registrations were refused, so it does not tell how many puffs
    // exist.
    return true;
}

// Stacks three quads of different size and alpha. The result is the small "ball_03" one: changing
// it leaves the two "shine_00" quads alone, and null means that the third was refused, not that
// nothing was made.
CBillboard* SpawnShineFlash(const float* position, std::uint32_t startColour, float size,
                            std::uint32_t endColour, double life, double delay) {
    struct Layer {
        const char* texture;
        float half, angle;
        std::uint32_t alpha;
    };
    const std::array<float, 4> end = ColourFractions(endColour);
    CBillboard* last = nullptr;
    for (const Layer& layer :
         {Layer{"shine_00", 0.6f, 0, 0xc8}, Layer{"shine_00", 1.4f, 0.1f, 0x64},
          Layer{"ball_03", 0.4f, 0, 0xf0}}) {
        const float half = layer.half * size;
        last = NewBillboard(
            layer.texture, life,
            Start(position, half, half, layer.angle, WithAlpha(startColour, layer.alpha)),
            kGlowLayer);
        if (last == nullptr) continue;
        // The colour tween includes alpha and takes the place of an envelope here. The flash fades
        // out because callers pass an end colour of zero alpha; with any other alpha it would
        // still be visible when its life ends.
        SetChannel(last->colourChannel, TweenVec4To, EaseLinear, {end[0], end[1], end[2], end[3]});
        last->time = -delay;
    }
    return last;
}

void SpawnBallGlitter(const float* position, std::uint32_t colour, float size) {
    // Only the particle's extent uses the clamped size; the speed follows the real one. At a size
    // of 10 the half extent stays within 0.225..0.54, as at 4.5.
    const float drawn = std::clamp(size, 1.5f, 4.5f);
    // Sizes of 4 and more fall at the full 33, a size of 2 at 13. The value reaches zero at 0.7
    // and changes sign below that.
    const float gravity = 33 - std::max(0.0f, (4 - size) * 10);
    for (int i = 0; i < 16; ++i) {
        const double life = 0.25 + 0.1 * T();
        const float half = (0.05f + 0.07f * U()) * drawn;
        CBillboard* made =
            NewBillboard("ball_03", life, Start(position, half, half, 0, colour), kGlowLayer);
        float dir[3];
        RandomDirection(dir);
        const float speed = (0.6f + 0.6f * U()) * 3 * size;
        if (made == nullptr) continue;
        SetChannel(made->positionChannel, TweenVec3Ballistic, EaseSqrt,
                   {dir[0] * speed, dir[1] * speed + 3 * size, dir[2] * speed}, {0, -gravity, 0});
        Envelope(*made, 0.2f, 0.8f);
    }
}

// `colour` tints the glitter alone; the flash keeps its fixed colours. Both get the same delay so
// that they start together.
void SpawnGlitterFlash(const float* position, std::uint32_t colour, float size, double delay) {
    SpawnGlitter(position, colour, size, delay, 0.2f, 0.3f);
    SpawnShineFlash(position, 0x00c86432, size, 0x00c83232, 0.2, delay);
}

void SpawnGlitterShine(const float* position, std::uint32_t glitterColour, float size,
                       std::uint32_t shineStart, std::uint32_t shineEnd) {
    SpawnGlitter(position, glitterColour, size, 0, 0.25f, 0.25f);
    SpawnShineFlash(position, shineStart, size, shineEnd, 0.2, 0);
    // A size of exactly 3 still plays "sb002". The sound starts at once, in step with the zero
    // delay of both bursts.
    PlaySoundEffect(size <= 3.0f ? "sb002" : "sb000", 100, 0);
}

void SpawnKindGlitter(const EffectRequest& request) {
    // `value` carries the bits of a float, so it is reinterpreted first and then truncated: 2.9
    // becomes kind 2, and 0.9 becomes 0, which takes the last row. In SpawnKindSlashFlash the same
    // field holds an angle.
    const auto kind = static_cast<std::int32_t>(std::bit_cast<float>(request.value));
    SpawnGlitterShine(request.position.data(), KindGlitterColour(kind), request.scale,
                      KindShineColour(kind), KindShineEndColour(kind));
}

// `lengthFactor` sets the width a spark starts with; `distanceFactor` sets both its final height
// and how far it flies.
void SpawnBallSparks(const float* position, std::uint32_t colour, float lengthFactor,
                     float distanceFactor, std::int32_t count, double life, double delay) {
    SpawnSparks("ball_03", position, colour, 0.5f * lengthFactor, 1.7f * distanceFactor,
                distanceFactor, count, life, delay, /*depthTest=*/true);
}

void SpawnHitSparks(const float* position, std::uint32_t colour, float lengthFactor,
                    float distanceFactor, double life, double delay) {
    SpawnSparks("hit2", position, colour, lengthFactor, distanceFactor, distanceFactor, 12, life,
                delay, /*depthTest=*/false);
}

void SpawnKindSlashFlash(const EffectRequest& request, double delay) {
    struct SlashColours {
        std::uint32_t streak, flash;
    };
    constexpr SlashColours kSlash[] = {{0xb4c83232, 0xffc83232}, {0xb43232c8, 0xff3232c8},
                                       {0x7864f064, 0xc864f064}, {0x64969632, 0xc8969632},
                                       {0xa0643296, 0xf0643296}, {0x6ec86432, 0xdcc86432},
                                       {0x786464c8, 0xc86464c8}};
    const auto kind = static_cast<std::int32_t>(request.height);
    const SlashColours& colours = kSlash[kind >= 1 && kind <= 6 ? kind - 1 : 6];
    float degrees = std::bit_cast<float>(request.value);
    // Brings a negative angle into the positive turn, then mirrors it when the first request angle
    // is negative: -30 becomes 330, and mirrored 30.
    if (degrees < 0) degrees += 360;
    if (request.angles[0] < 0) degrees = 360 - degrees;
    const float a = degrees * kPi / 180;
    const float s = request.scale;
    const float* at = request.position.data();
    constexpr double kLife = 0.2;

    // The streak starts 0.25 x s wide with no height and ends 5 x s high with no width, so it is
    // drawn out into a thin line.
    if (CBillboard* streak = NewBillboard("ball_03", kLife,
                                          Start(at, 0.25f * s, 0, a, colours.streak), kGlowLayer)) {
        SetChannel(streak->sizeChannel, TweenVec2To, EaseLinear, {0, 5 * s});
        Envelope(*streak, 0.1f, 0.7f);
        streak->time = -delay;
    }
    for (const auto& [texture, half] : {std::pair{"ball_02", 0.9f}, std::pair{"hit1", 1.2f}}) {
        CBillboard* flash =
            NewBillboard(texture, kLife, Start(at, 0, 0, a, colours.flash), kGlowLayer);
        if (flash == nullptr) continue;
        SetChannel(flash->sizeChannel, TweenVec2To, EaseSqrt, {half * s, half * s});
        Envelope(*flash, 0, 0.7f);
        flash->time = -delay;
    }
    if (CBillboard* ray =
            NewBillboard("hit2", kLife, Start(at, 0.225f * s, 0, a, colours.flash), kGlowLayer)) {
        // The ray narrows and lengthens while it moves 4 x s along its own angle in the x-y plane.
        // An angle of 0 sends it straight up, 90 degrees along +x; z does not change.
        SetChannel(ray->sizeChannel, TweenVec2To, EaseLinear, {0.075f * s, 1.5f * s});
        SetChannel(ray->positionChannel, TweenVec3To, EaseLinear,
                   {at[0] + 4 * s * std::sin(a), at[1] + 4 * s * std::cos(a), at[2]});
        Envelope(*ray, 0, 0.7f);
        ray->time = -delay;
    }
}

void SpawnSlashHit(const EffectRequest& request) {
    // No delay, because the sound below is played immediately.
    SpawnKindSlashFlash(request, 0);
    PlaySoundEffect("sb024", 100, 0);
}
