/*
 * Feeds lasting markers with short-lived particles. The marker classes share size, colour and
 * alpha through CMarker, whose setters change them between frames; each Update asks EmissionTicks
 * how many emissions are due in the frame that ends at the marker's time, and spawns them from the
 * current values. CCircleTrap goes through SpawnCircleMarkerParticles and shares SpawnStar with
 * CTwinkle, while the dust, bubble and smoke markers use spawners of their own. Update returns
 * true throughout, so a marker never ends itself.
 */
#include "effect/marks/trap_markers.h"

#include <bit>
#include <cmath>

#include "core/random_engine.h"
#include "effect/engine/growth_curves.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "effect/toolkit/spray_spawners.h"

namespace {

using namespace particle_recipe;

constexpr std::int32_t kEffectLayer = 16;
constexpr std::int32_t kShadowLayer = 2;
constexpr std::int32_t kDarkLayer = 6;

// The alpha is expected in 0 to 255, since it is cast to unsigned: a negative one would become
// huge. Colour alpha 100 at alpha 128 gives 12800 / 255 = 50.
std::uint32_t ScaledAlpha(std::uint32_t colour, std::int32_t alpha) {
    return (colour >> 24) * static_cast<std::uint32_t>(alpha) / 255;
}

// Replaces the colour's alpha by a share of the scaled one: share 0.6 of 50 gives 30. The RGB part
// stays.
std::uint32_t Fraction(std::uint32_t colour, float share, std::uint32_t scaled) {
    return WithAlpha(colour, static_cast<std::uint32_t>(share * static_cast<float>(scaled)));
}

// A quad lying on the floor, depth-tested.
CPrimitive* FlatQuad(const char* texture, const float* position, float half, float angle,
                     std::uint32_t colour, std::int32_t layer, double life, double age) {
    CPrimitive* quad = Register(texture, new CPrimitive(Start(position, half, angle, colour), layer,
                                                        /*lieAcrossAxis=*/0, kUpAxis, life));
    if (quad == nullptr) return nullptr;
    Envelope(*quad, 0.1f, 0.7f);
    // Starting the clock at the age puts a quad that was due earlier in the frame at the right
    // point of its fade and tweens.
    quad->time = age;
    return quad;
}

// A random point of the disc of `radius` round `position`, on its plane.
std::array<float, 3> DiscPoint(const float* position, float radius) {
    const float theta = kTwoPi * U();
    // A uniform distance makes points denser towards the centre; half of them land within half the
    // radius.
    const float d = U() * radius;
    return {position[0] + d * std::cos(theta), position[1], position[2] + d * std::sin(theta)};
}

// Straight up by 2 to 2.5 radii over the particle's life. `from` must be the particle's start
// point, or it would drift sideways.
void SetRise(CBillboard& particle, const std::array<float, 3>& from, float radius) {
    const float rise = (2 + 0.5f * U()) * radius;
    SetChannel(particle.positionChannel, TweenVec3To, EaseLinear,
               {from[0], from[1] + rise, from[2]});
}

// A star that rises from the disc, turns and flashes; `alphaBase` and
// `alphaSpan` pick its peak alpha share.
void SpawnStar(const float* position, float radius, std::uint32_t scaled, std::uint32_t alphaBase,
               std::uint32_t alphaSpan, double age) {
    const double life = (0.5 + 0.3 * U()) * 2.2;
    const std::array<float, 3> at = DiscPoint(position, radius);
    const float half = (0.3f + 0.3f * U()) * radius;
    const float phi = kTwoPi * U();
    CBillboard* star =
        Register("cross_00", new CBillboard(life, Start(at.data(), half, phi, 0x00505050), 5));
    if (star == nullptr) return;
    SetRise(*star, at, radius);
    // Ends up to one full turn from phi, in either direction.
    SetChannel(star->angleChannel, TweenFloatTo, EaseLinear, {phi + 2 * kTwoPi * U() - kTwoPi});
    const std::uint32_t n = vessik::core::random_u32();
    // Base 128 with span 127 picks 128 to 254, base 180 with span 75 picks 180 to 254, so both
    // stay below 255. The span must not be 0, as it is a divisor. The result is scaled by the
    // marker's alpha and brought to 0 to 1.
    const float peak = static_cast<float>((alphaBase + n % alphaSpan) * scaled / 255) / 255.0f;
    SetChannel(star->alphaChannel, TweenFloatTo, EaseAbsSinFive, {peak});
    star->time = age;
}

}  // namespace

void SpawnCircleMarkerParticles(const float* position, float radius, std::int32_t alpha,
                                std::uint32_t colour, std::int32_t layer, bool twinkle, double t,
                                double dt) {
    const std::uint32_t scaled = ScaledAlpha(colour, alpha);
    const bool dark = layer == kDarkLayer;

    // With dt 1.0 the shadows' ages run 1.0, 0.8, 0.6 and so on; in a short frame the one due
    // shadow is dt old. The shadow colours are fixed, so `alpha` does not fade them.
    std::int64_t n = EmissionTicks(t, dt, 0.2);
    for (std::int64_t k = 0; k < n; ++k)
        FlatQuad("circle_02", position, 1.2f * radius, 0, dark ? 0x3c000000 : 0x78000000,
                 kShadowLayer, 0.5, dt - double(k) * 0.2);

    n = EmissionTicks(t, dt, 0.1);
    for (std::int64_t k = 0; k < n; ++k) {
        // Rings of the same frame share this start angle and differ by their age alone, which
        // places them along the 0.2 turn.
        const float angle = static_cast<float>(t);
        if (CPrimitive* ring =
                FlatQuad("s_ring0", position, 0.9f * radius, angle, Fraction(colour, 0.6f, scaled),
                         layer, 0.5, dt - double(k) * 0.1))
            SetChannel(ring->angleChannel, TweenFloatTo, EaseLinear, {angle + 0.2f});
    }

    n = EmissionTicks(t, dt, 0.6);
    for (std::int64_t k = 0; k < n; ++k) {
        // Starts at size 0 and spreads past the marker's radius to 1.4 times it.
        if (CPrimitive* disc = FlatQuad("circle_04", position, 0, 0, Fraction(colour, 0.7f, scaled),
                                        layer, 1.6, dt - double(k) * 0.6))
            SetChannel(disc->sizeChannel, TweenVec2To, EaseSqrt, {1.4f * radius, 1.4f * radius});
    }

    n = EmissionTicks(t, dt, 0.1);
    for (std::int64_t k = 0; k < n; ++k) {
        const std::array<float, 3> at = DiscPoint(position, radius);
        // Between 0.2 and 0.4 of the radius; the second size is twice this, which makes the spark
        // upright.
        const float w = (0.2f + 0.2f * U()) * radius;
        CBillboard* spark = Register(
            dark ? "ball_03" : "ball_02",
            new CBillboard(1.4, Start(at.data(), w, 2 * w, 0, Fraction(colour, 0.6f, scaled)),
                           layer));
        if (spark == nullptr) continue;
        SetRise(*spark, at, radius);
        Envelope(*spark, 0.1f, 0.7f);
        spark->time = dt - double(k) * 0.1;
    }

    if (!twinkle) return;
    n = EmissionTicks(t, dt, 0.25);
    for (std::int64_t k = 0; k < n; ++k)
        SpawnStar(position, radius, scaled, 128, 127, dt - double(k) * 0.25);
}

void SpawnBarrierBubble(const efEffect::CMagicBarrier& barrier, double time) {
    const float s = barrier.size;
    // The centre is lifted by s above the barrier's point and stays there while the bubble grows
    // to 1.7 s.
    const float at[3] = {barrier.position[0], barrier.position[1] + s, barrier.position[2]};
    CBillboard* bubble =
        Register("mag_deff", new CBillboard(1.6, Start(at, s, 0, barrier.colour), 5));
    if (bubble == nullptr) return;
    SetChannel(bubble->sizeChannel, TweenVec2To, EaseSqrt, {1.7f * s, 1.7f * s});
    Envelope(*bubble, 0.2f, 0.7f);
    bubble->time = time;
}

namespace efEffect {

CMarker::CMarker(const float* position_, float size_, std::uint32_t colour_)
    : CPointEffect(position_, kEffectLayer, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0,
                   /*mode=*/0),
      size(size_),
      colour(colour_) {}

void CMarker::SetParam1(std::uint32_t sizeBits) {
    // The bits are reinterpreted, not converted: 0x3F800000 becomes 1.0, where a numeric
    // conversion would give 1065353216.
    size = std::bit_cast<float>(sizeBits);
}

void CMarker::SetParam2(std::uint32_t colour_) {
    colour = colour_;
}

void CMarker::SetParam3(std::uint32_t alpha_) {
    alpha = static_cast<std::int32_t>(alpha_);
}

CCircleTrap::CCircleTrap(const float* position_, float size_)
    : CMarker(position_, size_, 0x64ffffff) {
    LoadTextureList(resources, {"ball_03"});
    // Must equal the time handed to the spawner below, so that the first Update carries on after
    // the warmed-up second and does not emit it again.
    time = 1.0;
    SpawnCircleMarkerParticles(position.data(), size, alpha, colour, particleLayer, twinkle != 0,
                               1.0, 1.0);
}

bool CCircleTrap::Update(double dt) {
    // After a pause emission resumes with the ticks of the current frame; those missed while alpha
    // was 0 are not made up.
    if (alpha != 0)
        SpawnCircleMarkerParticles(position.data(), size, alpha, colour, particleLayer,
                                   twinkle != 0, time, dt);
    return true;
}

CTwinkle::CTwinkle(const float* position_, float size_) : CMarker(position_, size_, 0xffffffff) {
    LoadTextureList(resources, {"cross_00"});
}

CTwinkle* CTwinkle::Create(const float* position, float size) {
    return new CTwinkle(position, size);
}

bool CTwinkle::Update(double dt) {
    if (alpha == 0) return true;
    const std::uint32_t scaled = ScaledAlpha(colour, alpha);
    // Age 0 means that several stars due in one long frame start together. SpawnStar has a fixed
    // RGB, so the marker's colour counts here through its alpha byte alone.
    for (std::int64_t n = EmissionTicks(time, dt, 0.2); n > 0; --n)
        SpawnStar(position.data(), size, scaled, 180, 75, 0);
    return true;
}

CEncount::CEncount(const float* position_, float size_) : CMarker(position_, size_, 0) {}

bool CEncount::Update(double dt) {
    struct Emitter {
        double period;
        float raise;  // of the centre and the ring radius, times the size
    };
    // The lowest emitter is the fastest, 20 sprays a second against 5 for the slowest. Alpha is
    // not consulted, so the dust goes on at alpha 0.
    const Emitter emitters[] = {{0.05, 0}, {0.1, 0.8f}, {0.15, 0.65f}, {0.2, 0.55f}};
    for (const Emitter& e : emitters) {
        const float centre[3] = {position[0], position[1] + e.raise * size, position[2]};
        // A raised emitter's ring is as wide as it is high: size 2 and raise 0.8 give 1.6 for
        // both. The floor emitter would get radius 0 this way, so it takes the full size.
        const float ring = (e.raise == 0 ? 1.0f : e.raise) * size;
        for (std::int64_t n = EmissionTicks(time, dt, e.period); n > 0; --n)
            SpawnDustSpray(centre, ring, 0.35f * size);
    }
    return true;
}

CMagicBarrier::CMagicBarrier(const float* position_, float size_, std::uint32_t colour_)
    : CMarker(position_, size_, colour_) {}

bool CMagicBarrier::Update(double dt) {
    if (alpha == 0) return true;
    // A bubble lives 1.6 s at a 0.3 s period, so five or six overlap.
    for (std::int64_t n = EmissionTicks(time, dt, 0.3); n > 0; --n) SpawnBarrierBubble(*this, 0);
    return true;
}

CSmokeTest::CSmokeTest(const float* position_, float size_)
    : CMarker(position_, size_, 0x80808080) {
    LoadTextureList(resources, {"smoke_00"});
}

CSmokeTest* CSmokeTest::Create(const float* position, float size) {
    return new CSmokeTest(position, size);
}

bool CSmokeTest::Update(double dt) {
    // The rate divides the period below, so 0 has to leave here. Rate 2 halves the period to 0.03
    // s.
    if (alpha == 0 || rate == 0) return true;
    const std::uint32_t puffColour = WithAlpha(colour, ScaledAlpha(colour, alpha));
    for (std::int64_t n = EmissionTicks(time, dt, 0.06 / rate); n > 0; --n) {
        const float first = kTwoPi * U();
        const float second = kTwoPi * U();
        float u[3];
        DirectionFromAngles(first, second, u);
        // Blends between 3 * size and a fixed 1: size 0.1 gives distances from 0.3 to 1, size 1
        // gives 3 down to 1.
        const float d = 3 * size + U() * (1 - 3 * size);
        const float at[3] = {position[0] + d * u[0], position[1] + d * u[1],
                             position[2] + d * u[2]};
        const float puffSize = (1 + U()) * size;
        // The horizontal part points back towards the column's axis, in proportion to the
        // distance; the upward part is 3 to 5.
        const float drift[3] = {-0.5f * d * u[0], 3 + 2 * U(), -0.5f * d * u[2]};
        SpawnSmokeTrio(at, puffColour, puffSize, drift, 0, static_cast<float>(rate));
    }
    return true;
}

}  // namespace efEffect
