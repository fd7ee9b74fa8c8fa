/*
 * Builds particles in one pattern: construct a billboard or primitive, hand it to Register, then
 * set the channels that move, size, turn or colour it with no further calls from here. Register
 * can refuse and give null, so each builder checks the result before touching it. The named sprays
 * choose colours, layer and height and go through SpawnRing, which calls SpawnSprayBall for ten
 * points. The two ice darts share AimDart for their flight and alpha.
 */
#include "effect/toolkit/spray_spawners.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "core/random_engine.h"
#include "effect/engine/effect_resources.h"
#include "effect/engine/vertex_mgr.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"

namespace {

using namespace particle_recipe;

constexpr std::int32_t kSprayPoints = 10;

// Takes one byte of a packed colour as a fraction: 0x3cc85032 at shift 16 gives 0xc8, 200 / 255 or
// about 0.78.
float ChannelFraction(std::uint32_t colour, int shift) {
    return static_cast<float>((colour >> shift) & 0xFF) / 255.0f;
}

// A spray ball at each of ten random points of the ring; `second` colours
// add a second ball at the same point when not null.
struct SprayBall {
    std::uint32_t start, end;
    std::int32_t layer;
};
// Each point gets its own bearing, so the points are not evenly spaced and may fall close
// together. The second ball shares the point but makes its own draws in SpawnSprayBall, so the two
// fly apart.
void SpawnRing(const float* position, float radius, float scale, float rise, const SprayBall& first,
               const SprayBall* second) {
    for (std::int32_t i = 0; i < kSprayPoints; ++i) {
        const float bearing = U() * kTwoPi;
        const float at[3] = {position[0] + radius * std::cos(bearing), position[1] + rise,
                             position[2] + radius * std::sin(bearing)};
        SpawnSprayBall(at, scale, first.start, first.end, first.layer, 1.0);
        if (second != nullptr)
            SpawnSprayBall(at, scale, second->start, second->end, second->layer, 1.0);
    }
}

// The dart of SpawnIceDart and SpawnIceDartTrail: from `from` to `to` on
// EaseSqrt, its alpha rising from 0 to the colour's on `blink`.
void AimDart(CBillboard& dart, const float* to, std::uint32_t colour, EaseFunction blink) {
    // Both callers start the dart with its alpha byte cleared, and the colour's alpha is the
    // channel's target: 0x80 gives 128 / 255, about 0.5. How it gets there is up to `blink`.
    SetChannel(dart.positionChannel, TweenVec3To, EaseSqrt, {to[0], to[1], to[2]});
    SetChannel(dart.alphaChannel, TweenFloatTo, blink, {static_cast<float>(colour >> 24) / 255.0f});
}

}  // namespace

// Close to 0 at each multiple of 0.1 and 1 half way between: x = 0.05 gives sin(pi / 2) = 1. As an
// easing it does not settle at 1, so the value it drives ends near its start.
float EaseFastBlink(double x) {
    return static_cast<float>(std::fabs(std::sin(10 * kFloatPi * x)));
}

// `life` must not be 0, as the motion divides by it and by its square.
CBillboard* SpawnSprayBall(const float* position, float scale, std::uint32_t startColour,
                           std::uint32_t endColour, std::int32_t layer, double life) {
    const float k = (0.8f + 0.2f * U()) * scale;
    const float phi = U() * kTwoPi;
    auto* made =
        Register("ball_02", new CBillboard(life, Start(position, k, phi, startColour), layer));
    if (made == nullptr) return nullptr;
    const float theta = U() * kTwoPi;
    const float r = 5 * U();
    const float hx = r * std::cos(theta) * scale, hz = r * std::sin(theta) * scale;
    const float g = -1.3f - 0.3f * U();
    const float w = (7.5f + 4.5f * U()) * scale;
    const auto t = static_cast<float>(life);
    // Dividing by t and t squared makes the flight cover the same path whatever the life: hx = 4
    // over 2 s is a speed of 2. g is negative, so the second vector works against the outward
    // motion, while w carries the ball up.
    SetChannel(made->positionChannel, TweenVec3Ballistic, EaseLinear, {hx / t, scale / t, hz / t},
               {g * hx / (t * t), w / (t * t), g * hz / (t * t)});
    SetChannel(made->sizeChannel, TweenVec2To, EaseLinear, {1.6f * k, 1.6f * k});
    // The target is in the order red, green, blue, alpha, although alpha is the top byte of the
    // packed colour: 0x00ffffff becomes {1, 1, 1, 0}.
    SetChannel(made->colourChannel, TweenVec4To, EaseLinear,
               {ChannelFraction(endColour, 16), ChannelFraction(endColour, 8),
                ChannelFraction(endColour, 0), ChannelFraction(endColour, 24)});
    Envelope(*made, 0.2f, 0.6f);
    return made;
}

CBillboard* SpawnWindSwirl(double life, const float* position, float startSize, float endSize,
                           std::uint32_t colour, std::int32_t layer) {
    const float phi = U() * kTwoPi;
    auto* made = Register("wind_00", new CPrimitive(Start(position, startSize, phi, colour), layer,
                                                    1, kUpAxis, life));
    if (made == nullptr) return nullptr;
    made->zEnable = 1;
    SetChannel(made->sizeChannel, TweenVec2To, EaseSqrt, {endSize, endSize});
    const float rate = 0.5f + 0.5f * U();
    // The random bit picks the direction of the turn; the fixed 0.5 in the rate keeps the swirl
    // turning even if U() gives 0.
    SetChannel(made->angleChannel, TweenFloatBy, EaseLinear, {RawBit() ? rate : -rate});
    Envelope(*made, 0.2f, 0.6f);
    return made;
}

// Moves much like SpawnSprayBall, but with a weaker lift and no upward speed of its own: without
// `extraVelocity` the rise comes from w alone. No colour channel is set here, and `life` must not
// be 0.
CBillboard* SpawnRisingSmoke(const float* position, std::uint32_t colour, float scale,
                             const float* extraVelocity, double life) {
    const float k = (0.4f + 0.2f * U()) * scale;
    auto* made = Register("smoke", new CBillboard(life, Start(position, k, 0, colour), 5));
    if (made == nullptr) return nullptr;
    const float theta = U() * kTwoPi;
    const float r = 5 * U();
    const float g = -1.3f - 0.3f * U();
    const float w = (1.5f + 0.5f * U()) * scale;
    const float hx = r * std::cos(theta) * scale, hz = r * std::sin(theta) * scale;
    const float e[3] = {extraVelocity != nullptr ? extraVelocity[0] : 0,
                        extraVelocity != nullptr ? extraVelocity[1] : 0,
                        extraVelocity != nullptr ? extraVelocity[2] : 0};
    const auto t = static_cast<float>(life);
    // The extra velocity is divided by the life too, so it acts as a distance over the whole life:
    // 3 over 2 s moves the smoke 1.5 per second. It is left out of the second vector, so the pull
    // back works on hx and hz alone.
    SetChannel(made->positionChannel, TweenVec3Ballistic, EaseLinear,
               {(hx + e[0]) / t, e[1] / t, (hz + e[2]) / t},
               {g * hx / (t * t), w / (t * t), g * hz / (t * t)});
    SetChannel(made->sizeChannel, TweenVec2To, EaseLinear, {2.4f * k, 2.4f * k});
    Envelope(*made, 0.2f, 0.6f);
    return made;
}

CBillboard* SpawnWindRing(const float* position, std::uint32_t colour, std::int32_t layer,
                          double life, float startSize, float endSize) {
    const float phi = U() * kTwoPi;
    auto* made =
        Register("wind_03", new CBillboard(life, Start(position, startSize, phi, colour), layer));
    if (made == nullptr) return nullptr;
    made->zEnable = 0;
    // A growing ring and a shrinking one take different easings; equal sizes fall to EaseSquare,
    // where the choice makes no difference.
    SetChannel(made->sizeChannel, TweenVec2To, endSize > startSize ? EaseSqrt : EaseSquare,
               {endSize, endSize});
    // The turn scales with the life, one full turn per second: a ring living 2 s turns twice.
    SetChannel(made->angleChannel, TweenFloatTo, EaseLinear,
               {phi + kTwoPi * static_cast<float>(life)});
    Envelope(*made, 0.3f, 0.7f);
    return made;
}

bool SpawnTornadoSwirl(const float* position, std::uint32_t colour, float startSize, float endSize,
                       float orbitRadius, float startBearing, std::int32_t layer, double life) {
    const float phi = U() * kTwoPi;
    const float m1 = RawBit() ? 1.0f : 0.0f;
    const float m2 = RawBit() ? 1.0f : 0.0f;
    SBillboardParam param = Start(position, startSize, phi, colour);
    // Each bit swaps one pair of texture edges, so the swirl shows in one of four mirrorings: m1 =
    // 1 and m2 = 0 give {1, 0, 0, 1}.
    param.uvRect = {m1, m2, 1 - m1, 1 - m2};
    auto* made = Register("wind_00", new CPrimitive(param, layer, 0, kUpAxis, life));
    if (made == nullptr) return false;
    made->colour &= 0x00FFFFFFu;  // unseen until its first update
    const auto t = static_cast<float>(life);
    // The bearing moves on by pi per second at a constant radius, so a life of 2 s is one full
    // orbit. Meanwhile the picture itself turns at twice that rate.
    SetChannel(made->positionChannel, AnimOrbit, EaseLinear, {startBearing, 0, orbitRadius},
               {startBearing + kPi * t, 0, orbitRadius});
    SetChannel(made->sizeChannel, TweenVec2To, EaseSquare, {endSize, endSize});
    SetChannel(made->angleChannel, TweenFloatTo, EaseLinear, {phi + kTwoPi * t});
    Envelope(*made, 0.2f, 0.8f);
    return true;
}

CBillboard* SpawnIceDart(const float* from, const float* to, std::uint32_t colour, float size,
                         double life) {
    // The start colour has its alpha removed because AimDart brings it in; the full `colour` must
    // still be passed on there, since its top byte is the target.
    auto* made =
        Register("ball_02", new CBillboard(life, Start(from, size, 0, colour & 0x00FFFFFFu), 5));
    if (made == nullptr) return nullptr;
    AimDart(*made, to, colour, EaseRandomOff);
    return made;
}

CBillboard* SpawnIceDartTrail(const float* from, const float* to, std::uint32_t colour, float size,
                              double life) {
    auto* dart = new CBBAfter(life, Start(from, size, 0, colour & 0x00FFFFFFu), 5);
    // The trail settings go in before Register, so `dart` is not touched again if registration is
    // refused.
    dart->afterInterval = 0.1;
    dart->afterLife = life;
    auto* made = Register("cross_00", dart);
    if (made == nullptr) return nullptr;
    made->zEnable = 0;
    AimDart(*made, to, colour, EaseFastBlink);
    return made;
}

void SpawnFireSpray(const float* position, float radius, float scale) {
    // An end colour of 0 takes the balls to clear black, so they darken as they fade.
    SpawnRing(position, radius, scale, 0, {0x3cc85032, 0, 5}, nullptr);
}

void SpawnBlueSpray(const float* position, float radius, float scale) {
    SpawnRing(position, radius, scale, 0, {0x506464c8, 0, 5}, nullptr);
}

void SpawnDeepBlueSpray(const float* position, float radius, float scale) {
    SpawnRing(position, radius, scale, 0, {0x500000ff, 0x00ffffff, 5}, nullptr);
}

void SpawnDustSpray(const float* position, float radius, float scale) {
    // The main balls turn black on layer 2, keeping an alpha target of 50, while the fainter glow
    // balls go to clear on layer 5. Both start 0.6 above `position`. SpawnRing uses the pointer to
    // `glow` during the call alone, so a local is enough.
    const SprayBall glow{0x1e6464c8, 0, 5};
    SpawnRing(position, radius, scale, 0.6f, {0x646464c8, 0x32000000, 2}, &glow);
}

void SpawnDeepDustSpray(const float* position, float radius, float scale) {
    const SprayBall glow{0x1e3232c8, 0, 5};
    SpawnRing(position, radius, scale, 0.6f, {0x643232c8, 0x32000000, 2}, &glow);
}

void SpawnElementSpray(const float* position, float radius, float scale, std::int32_t variant) {
    constexpr std::uint32_t kColours[] = {0x00000000, 0xb43232c8, 0x64c86432, 0x78643296,
                                          0x6432c832, 0x64000000, 0x64969632, 0x78c85032};
    // A variant of -3 reads entry 0 and 9 reads entry 7. Entry 0 is clear from start to end, yet
    // its ten balls are still spawned.
    const std::uint32_t colour = kColours[std::clamp(variant, 0, 7)];
    // The layer is chosen by comparing the colour itself, so a change to the black entry of the
    // table has to be made here as well, or that variant moves to layer 5.
    SpawnRing(position, radius, scale, 0, {colour, 0, colour == 0x64000000 ? 2 : 5}, nullptr);
}

// The numbering is not that of SpawnElementSpray: variant 1 is a red here and a blue there.
// Nothing is clamped either; a number without a case, such as 0, 9 or -1, keeps the faint white
// set first.
void SpawnElementSprayLight(const float* position, float radius, float scale,
                            std::int32_t variant) {
    std::uint32_t colour = 0x32ffffff;
    switch (variant) {
        case 1:
            colour = 0x3cc85032;
            break;
        case 2:
        case 7:
            colour = 0x503232c8;
            break;
        case 3:
            colour = 0x3232c832;
            break;
        case 4:
            colour = 0x32969632;
            break;
        case 5:
            colour = 0x46643296;
            break;
        case 6:
            colour = 0x3cc86432;
            break;
        case 12:
            colour = 0x3c000000;
            break;
        default:
            break;
    }
    // Variant 12, the black one, goes to layer 2 like the black of SpawnElementSpray.
    SpawnRing(position, radius, scale, 0, {colour, 0, variant == 12 ? 2 : 5}, nullptr);
}
