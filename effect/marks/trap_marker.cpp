/*
 * Keeps a floor marker alive by renewing short-lived particles rather than by drawing one lasting
 * shape. CTrap holds the settings and passes them with its clock to SpawnTrapMarkerParticles,
 * which asks Ticks how many emissions of a period fall into the frame and builds that many quads,
 * domes, sparks or stars. The clock must already include the frame's dt when Update runs.
 * SpawnTalismanSeal keeps no state: one call creates the whole sequence and spaces its stages by
 * giving the later billboards negative start times.
 */
#include "effect/marks/trap_marker.h"

#include <cmath>

#include "effect/engine/growth_curves.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"

using namespace particle_recipe;

namespace {

// Ticks of period p between t - dt and t. The floors are taken signed so
// that a negative time (a start delay) never wraps into a huge count.
std::int64_t Ticks(double t, double dt, double p) {
    // With t 0.45, dt 0.3 and p 0.2 this is 2 - 0: the boundaries at 0.2 and 0.4. The next frame's
    // span starts where this one ends, so emission keeps its pace at any frame rate; a dt of 0
    // yields 0.
    return static_cast<std::int64_t>(std::floor(t / p)) -
           static_cast<std::int64_t>(std::floor((t - dt) / p));
}

CPrimitive* FlatQuad(const char* texture, const float* at, float half, float angle,
                     std::uint32_t colour, double life, std::int32_t layer) {
    auto* quad =
        Register(texture, new CPrimitive(Start(at, half, angle, colour), layer, 0, kUpAxis, life));
    // A null from Register is passed on, so callers test the result before they set channels.
    if (quad == nullptr) return nullptr;
    quad->faceEye = 0;
    quad->zEnable = 1;
    return quad;
}

// A random point of the disc of radius `size` about `centre`.
void DiscPoint(const float* centre, float size, float* out) {
    const float a = U() * kTwoPi;
    // The distance, not the area, is uniform, so points crowd the centre: half of them fall within
    // half the radius, a quarter of the disc.
    const float d = U() * size;
    out[0] = centre[0] + std::cos(a) * d;
    out[1] = centre[1];
    out[2] = centre[2] + std::sin(a) * d;
}

void Dome(const float* position, float size, std::uint32_t colour, std::int32_t layer, int j) {
    SEffectModelParam param;
    std::copy_n(position, 3, param.position.begin());
    param.scale = {0.9f * size, 1.8f * size, 0.9f * size};
    param.topColour = param.bottomColour = colour;
    param.uvRect = {0, 0, 1, 3};
    auto* dome = new CEffectModel(1.0, param, layer);
    // If the sphere cannot be built, the model is deleted before its texture or channels are
    // touched, and the marker goes without this dome.
    if (!dome->mesh.CreateSphere(16, 16, 0, 1.8849558f)) {
        delete dome;
        return;
    }
    GetEffectTexture(dome->texture, "effect06");
    // The two domes of a pair differ just here: v is 1 for j 0 and 1.4 for j 1, so their textures
    // shift by different amounts.
    const float v = 1 + 0.4f * float(j);
    SetChannel(dome->uvRectChannel, TweenVec4By, EaseLinear, {0.1f, v, 0.1f, v});
    SetChannel(dome->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.2f}, {0.7f});
    dome->param.bottomColour &= 0x00FFFFFFu;  // fades towards its rim
}

}  // namespace

namespace efEffect {

CTrap::CTrap(const float* position_, std::uint32_t colour_, std::uint8_t twinkle_,
             std::uint8_t dome_, float size_)
    : CMarker(position_, size_, colour_), twinkle(twinkle_), dome(dome_) {
    LoadTextureList(resources, {"ball_03"});
    // 0x80000000 becomes 0x80FFFFFF. Layer 6 also picks the weaker shadow and the "ball_03" sparks
    // later on. The test runs once, here; SetParam2 stores a new colour without choosing the layer
    // again.
    if ((colour & 0x00FFFFFFu) == 0) {
        colour |= 0x00FFFFFFu;
        particleLayer = 6;
    }
}

bool CTrap::Update(double dt) {
    if (alpha == 0) return true;
    // When the masks share no bit the frame length becomes 0, so every tick count below is 0 and
    // nothing is emitted.
    const double frame = (updateMask & EffectUpdateMask()) != 0 ? dt : 0;
    SpawnTrapMarkerParticles(position.data(), colour, size, alpha, particleLayer, twinkle, dome,
                             tall, time, frame);
    return true;
}

}  // namespace efEffect

void SpawnTrapMarkerParticles(const float* position, std::uint32_t colour, float size,
                              std::int32_t alpha, std::int32_t layer, std::uint8_t twinkle,
                              std::uint8_t dome, std::uint8_t tall, double t, double dt) {
    // The marker's fade scales the colour's own alpha: 0x64 (100) at alpha 128 gives 50, and
    // tinted(0.6f) then makes 30 of it. The shadows use fixed colours and do not follow this fade.
    const std::int64_t shown = std::int64_t(colour >> 24) * alpha / 255;
    const auto tinted = [colour, shown](float factor) {
        return WithAlpha(colour, static_cast<std::uint32_t>(float(shown) * factor));
    };
    const float s = size;

    for (std::int64_t n = Ticks(t, dt, 0.2); n > 0; --n)
        if (CPrimitive* shadow = FlatQuad("circle_02", position, 1.2f * s, 0,
                                          layer == 6 ? 0x3C000000u : 0x78000000u, 0.5, 2))
            Envelope(*shadow, 0.1f, 0.7f);

    // This count serves both the rings and the sparks. A ring lives 0.5 s at a period of 0.1 s, so
    // about five overlap, and each starts at the current time as its angle.
    const std::int64_t rings = Ticks(t, dt, 0.1);
    const auto angle = static_cast<float>(t);
    for (std::int64_t n = rings; n > 0; --n)
        if (CPrimitive* ring = FlatQuad("s_ring0", position, 0.9f * s, angle,
                                        tinted(dome != 0 ? 0.3f : 0.6f), 0.5, layer)) {
            SetChannel(ring->angleChannel, TweenFloatTo, EaseLinear, {angle + 0.2f});
            Envelope(*ring, 0.1f, 0.7f);
        }

    if (dome != 0) {
        // The first tick of the 0.5 s period would leave the marker without domes for half a
        // second, so the very first frame, where t equals dt, adds one pair.
        const std::int64_t first = t > 0 && t == dt ? 1 : 0;
        for (std::int64_t n = first + Ticks(t, dt, 0.5); n > 0; --n)
            for (int j = 0; j < 2; ++j) Dome(position, s, tinted(0.6f), layer, j);
    } else {
        // Discs start at size 0 and spread to 1.4 times the size; living 1.6 s at a 0.6 s period,
        // up to three are visible together.
        for (std::int64_t n = Ticks(t, dt, 0.6); n > 0; --n)
            if (CPrimitive* disc =
                    FlatQuad("circle_04", position, 0, 0, tinted(0.7f), 1.6, layer)) {
                SetChannel(disc->sizeChannel, TweenVec2To, EaseSqrt, {1.4f * s, 1.4f * s});
                Envelope(*disc, 0.1f, 0.7f);
            }
        for (std::int64_t n = rings; n > 0; --n) {
            float foot[3];
            DiscPoint(position, s, foot);
            // With s 1 and a draw of 0.5, a normal spark is 0.3 by 0.6 and a tall one 0.45 by 1.8.
            // The tall one then shrinks to w by w while it rises.
            const float w = (0.2f + 0.2f * U()) * s * (tall != 0 ? 1.5f : 1.0f);
            const float h = tall != 0 ? 4 * w : 2 * w;
            auto* spark = Register(layer == 6 ? "ball_03" : "ball_02",
                                   new CBillboard(1.4, Start(foot, w, h, 0, tinted(0.6f)), layer));
            if (spark == nullptr) continue;
            spark->zEnable = 1;
            const float rise = (2 + 0.5f * U()) * s;
            SetChannel(spark->positionChannel, TweenVec3To, EaseLinear,
                       {foot[0], foot[1] + rise, foot[2]});
            if (tall != 0) {
                SetChannel(spark->sizeChannel, TweenVec2To, EaseSqrt, {w, w});
                Envelope(*spark, 0.2f, 0.8f);
            } else {
                Envelope(*spark, 0.1f, 0.7f);
            }
        }
    }

    if (twinkle == 0) return;
    for (std::int64_t n = Ticks(t, dt, 0.25); n > 0; --n) {
        const double life = (0.5 + 0.3 * double(U())) * 2.2;
        const float z = (0.3f + 0.3f * U()) * s;
        const float phi = U() * kTwoPi;
        float at[3];
        DiscPoint(position, s, at);
        // The start colour has alpha 0, so a star shows only through its alpha channel set below.
        auto* star =
            Register("cross_00", new CBillboard(life, Start(at, z, z, phi, 0x00505050), 5));
        if (star == nullptr) continue;
        star->zEnable = 1;
        const float rise = (2 + 0.5f * U()) * s;
        SetChannel(star->positionChannel, TweenVec3To, EaseLinear, {at[0], at[1] + rise, at[2]});
        // The turn lies between one full turn backwards and one forwards.
        SetChannel(star->angleChannel, TweenFloatTo, EaseLinear, {phi + U() * 2 * kTwoPi - kTwoPi});
        const std::uint32_t n32 = vessik::core::random_u32();
        // The remainder gives 128 to 254, so with shown at 255 the peak is about 0.50 to 1.0, and
        // it shrinks with the marker's fade.
        const std::int64_t peak = (128 + std::int64_t(n32 % 127)) * shown / 255;
        SetChannel(star->alphaChannel, TweenFloatTo, EaseAbsSinFive, {float(peak) / 255.0f});
    }
}

std::uint32_t TalismanColour(std::int32_t kind) {
    static constexpr std::uint32_t kByKind[] = {0xFFFA5A32, 0xFF5A5AFF, 0xFF6EDC6E, 0xFFF0F032,
                                                0xFF7832F0, 0xFFFAA032, 0xFF64B4FA};
    // Kinds count from 1, so kind 1 reads entry 0. The bounds must match the table's length, as
    // they keep the index inside it.
    return kind >= 1 && kind <= 7 ? kByKind[kind - 1] : 0xFFFFFFFFu;
}

double SpawnTalismanSeal(const float* position, std::int32_t kind, float size, std::uint8_t stick,
                         double delay) {
    constexpr float kRest = -0.7853982f;  // -pi/4
    const std::uint32_t c = TalismanColour(kind);
    const float s = size;
    const auto card = [&](double life, double start, float halfX, float halfY, float angle,
                          std::uint32_t colour) -> CBillboard* {
        CBillboard* made =
            NewBillboard("fuda", life, Start(position, halfX, halfY, angle, colour), 2);
        // A negative clock holds the card back: with start 0.7 it reaches 0 after 0.7 s.
        if (made != nullptr) made->time = -start;
        return made;
    };

    // The card shrinks to a third of its size while turning by 3 pi, one and a half turns, down to
    // kRest.
    if (CBillboard* landing = card(0.7, delay, 1.5f * s, 3 * s, 8.6393795f, c)) {
        SetChannel(landing->sizeChannel, TweenVec2To, EaseLinear, {0.5f * s, s});
        SetChannel(landing->angleChannel, TweenFloatTo, EaseLinear, {kRest});
        Envelope(*landing, 0.1f, 1.0f);
    }
    const double landed = 0.7 + delay;
    if (stick != 0) {
        // This card starts with the size and angle at which the landing one ends, so the change of
        // billboard does not show.
        if (CBillboard* resting = card(0.7, landed, 0.5f * s, s, kRest, c))
            Envelope(*resting, 0, 0.7f);
        if (CBillboard* flash = card(0.7, landed, 0.5f * s, s, kRest, WithAlpha(c, 0x80))) {
            SetChannel(flash->sizeChannel, TweenVec2To, EaseSqrt, {0.7f * s, 1.4f * s});
            Envelope(*flash, 0, 0.7f);
        }
        // With no delay the bursts start at 0.7 s and 0.78 s.
        for (int i = 0; i < 2; ++i)
            if (CBillboard* burst =
                    SpawnBillboardPuff("cross_01", position, 0.4, 3 * s, WithAlpha(c, 0x80), 5))
                burst->time = -(landed + 0.08 * i);
    } else if (CBillboard* falling = card(0.8, landed, 0.5f * s, s, kRest, c)) {
        SetChannel(falling->positionChannel, TweenVec3To, EaseSquare,
                   {position[0], position[1] - 1.5f * s, position[2]});
        SetChannel(falling->angleChannel, TweenFloatTo, EaseLinear, {-1.5707964f});
        Envelope(*falling, 0, 0.7f);
    }
    return delay + 0.7;
}
