/*
 * Composes hit effects from short-lived billboards, primitives and sprites. The lower-level
 * spawners follow one pattern: build a start state, register the object under a texture, give up
 * on that piece if the result is null, then set tween channels, an alpha envelope and a start
 * time. The named hits at a higher level only combine these spawners with fixed colours, counts
 * and scales. Delays are passed down and end up as a negative start time, so pieces created in one
 * call can appear one after another. The palette functions stand apart and just look up four
 * colours for a kind.
 */
#include "effect/toolkit/hit_spawners.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "effect/engine/effect_camera.h"
#include "effect/engine/sound_effect.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"

namespace {

using namespace particle_recipe;

constexpr std::int32_t kBloodLayer = 2;
constexpr std::int32_t kGlowLayer = 5;
// Shared by the streak, the growing flashes and the rays of an impact, so pieces given the same
// delay also end together.
constexpr double kFlashLife = 0.2;

// The result is null when Register fails, so callers must test it before they set channels.
// Without an axis argument the primitive gets kUpAxis.
CPrimitive* NewPrimitive(const char* texture, double life, const SBillboardParam& param,
                         std::int32_t layer, const float* axis = kUpAxis) {
    return Register(texture, new CPrimitive(param, layer, 0, axis, life));
}

// A flash billboard of the impacts: from (0, 0) to `half` on EaseSqrt.
void GrowingFlash(const char* texture, const float* position, std::uint32_t colour, float angle,
                  float halfX, float halfY, double delay) {
    CBillboard* made =
        NewBillboard(texture, kFlashLife, Start(position, 0, 0, angle, colour), kGlowLayer);
    if (made == nullptr) return;
    SetChannel(made->sizeChannel, TweenVec2To, EaseSqrt, {halfX, halfY});
    Envelope(*made, 0, 0.7f);
    // A time below zero postpones the flash: it has to count up through `delay` seconds before its
    // life begins at 0.
    made->time = -delay;
}

// Halves the alpha byte, rounding down, and keeps the colour bytes: 0xdcc85032 has alpha 220, so
// the result is 0x6ec85032 with alpha 110.
std::uint32_t HalfAlpha(std::uint32_t colour) {
    return WithAlpha(colour, (colour >> 24) / 2);
}

// The blood sprites; `firstCell` picks each splash's first sheet cell.
void SpawnBlood(const float* position, float size, std::int32_t (*firstCell)(int)) {
    for (int i = 0; i < 12; ++i) {
        // One draw sets both the start size k and the end size 2k below, so each splash exactly
        // doubles whatever its random size.
        const float k = (0.3f + 0.3f * U()) * size;
        const float angle = U() * kTwoPi;
        SBillboardParam param = Start(position, k, k, angle, 0xffffffff);
        param.anchor = {0, 0.9f};
        auto* made = Register("blood_00", new CBBSprite(0.5, param, kBloodLayer));
        if (made == nullptr) continue;
        made->zEnable = 0;
        // The cycle time equals the sprite's life of 0.5 s, so the four cells are spread over one
        // whole life. Changing one of the two means changing the other.
        made->cells.loopMode = 2;
        made->cells.cycleTime = 0.5;
        made->cells.cellWidth = made->cells.cellHeight = 0.25f;
        made->cells.columns = 4;
        made->cells.cellCount = 4;
        // Cells are a quarter of the sheet wide and high, four to a row, so a first cell should be
        // a multiple of 4 for the run of four to stay within one row.
        made->cells.firstCell = firstCell(i);
        made->cells.curve = EaseLinear;
        SetChannel(made->sizeChannel, TweenVec2To, EaseLinear, {2 * k, 2 * k});
        SetChannel(made->anchorChannel, TweenVec2To, EaseLinear, {0, 1.1f});
        Envelope(*made, 0.1f, 0.8f);
        // Splashes start 5 ms apart, which puts the last of the twelve 0.055 s behind the first.
        made->time = -0.005 * i;
    }
}

// Fixes the life at 0.6 s. The argument order differs from SpawnBallSparks, which takes the length
// before the distance; both are floats, so a swap would compile unnoticed.
void Balls(const float* position, std::uint32_t colour, float distance, std::int32_t count,
           double delay, float length = 0.15f) {
    SpawnBallSparks(position, colour, length, distance, count, 0.6, delay);
}

// Fixes twelve sparks at spread 0.5, half the width that the red bursts get by calling
// SpawnArcHitSparks directly with 1.0.
void Arcs(const float* position, std::uint32_t colour, float size, double delay) {
    SpawnArcHitSparks(position, colour, 1.2f * size, 12, 0.5f, 0.8, delay);
}

// Both parts receive the same delay, so the flash and its sparks stay together when the hit is
// postponed.
void FireHit(const float* position, float size, float angle, double delay) {
    SpawnImpactFlash(position, 0xa0c85032, size, angle, 0xdcc85032, 1.2f, true, delay);
    Balls(position, 0x8cc86432, 1.1f * size, 8, delay);
}

using Palette = std::array<std::uint32_t, 4>;

// A null output pointer is skipped, so a caller can ask for only the colours it needs.
void StorePalette(const Palette& row, std::uint32_t* first, std::uint32_t* second,
                  std::uint32_t* third, std::uint32_t* fourth) {
    std::uint32_t* outs[] = {first, second, third, fourth};
    for (std::size_t i = 0; i < 4; ++i)
        if (outs[i] != nullptr) *outs[i] = row[i];
}

// Kinds 1 to 6 map to rows 0 to 5; everything else, including 0, negatives and 7, falls back to
// row 6. Each table indexed with this must therefore keep seven rows, the last being the default.
std::size_t PaletteRow(std::int32_t kind) {
    return kind >= 1 && kind <= 6 ? static_cast<std::size_t>(kind - 1) : 6;
}

// Each row holds the first to fourth output in order, as ARGB: 0xb4c83232 is alpha 180 with red
// 200, green 50 and blue 50.
constexpr Palette kPaletteA[] = {{0xb4c83232, 0xffc83232, 0xa0c85032, 0xf0c83232},
                                 {0xb43232c8, 0xff3232c8, 0xa06464c8, 0xf03232c8},
                                 {0x7864f064, 0xc864f064, 0x8c32c832, 0xf064f064},
                                 {0x64969632, 0xc8969632, 0x8cc86432, 0xf0969632},
                                 {0xa0643296, 0xf0643296, 0x8cc86496, 0xf0643296},
                                 {0x6ec86432, 0xdcc86432, 0x8c502814, 0xf0502814},
                                 {0x8c6464c8, 0xc86464c8, 0xb43232c8, 0xc86464c8}};
// In rows 0 to 5 this differs from kPaletteA only in the alphas of the second and third columns;
// the default row has other colours as well.
constexpr Palette kPaletteB[] = {{0xb4c83232, 0x78c83232, 0xdcc85032, 0xf0c83232},
                                 {0xb43232c8, 0x783232c8, 0xc86464c8, 0xf03232c8},
                                 {0x7864f064, 0x5a64f064, 0xc832c832, 0xf064f064},
                                 {0x64969632, 0x5a969632, 0xc8c86432, 0xf0969632},
                                 {0xa0643296, 0x6e643296, 0xdcc86496, 0xf0643296},
                                 {0x6ec86432, 0x64c86432, 0xdc502814, 0xf0502814},
                                 {0x8cc86432, 0x506464c8, 0xdcc85032, 0xf0c85032}};
// Matches kPaletteB except in the second column, where rows 0 to 5 change only the alpha and the
// default row changes the colour too.
constexpr Palette kPaletteC[] = {{0xb4c83232, 0xffc83232, 0xdcc85032, 0xf0c83232},
                                 {0xb43232c8, 0xff3232c8, 0xc86464c8, 0xf03232c8},
                                 {0x7864f064, 0xc864f064, 0xc832c832, 0xf064f064},
                                 {0x64969632, 0xc8969632, 0xc8c86432, 0xf0969632},
                                 {0xa0643296, 0xdc643296, 0xdcc86496, 0xf0643296},
                                 {0x6ec86432, 0xc8c86432, 0xdc502814, 0xf0502814},
                                 {0x8cc86432, 0xc8c86432, 0xdcc85032, 0xf0c85032}};

}  // namespace

// Grows from nothing to `finalSize` over its life. The pointer is returned so that the caller can
// adjust the effect further, and it is null when registration failed.
CBillboard* SpawnPrimitivePop(const char* texture, const float* position, double life,
                              float finalSize, std::uint32_t colour, std::int32_t layer) {
    CPrimitive* made = NewPrimitive(texture, life, Start(position, 0, 0, 0, colour), layer);
    if (made == nullptr) return nullptr;
    SetChannel(made->sizeChannel, TweenVec2To, EaseRoot4, {finalSize, finalSize});
    Envelope(*made, 0, 0.7f);
    return made;
}

CBillboard* SpawnPrimitivePuff(const char* texture, const float* position, double life,
                               float finalSize, std::uint32_t colour, const float* axis) {
    CPrimitive* made = NewPrimitive(texture, life, Start(position, 0, 0, 0, colour), kGlowLayer);
    if (made == nullptr) return nullptr;
    SetChannel(made->sizeChannel, TweenVec2To, EaseSqrt, {finalSize, finalSize});
    Envelope(*made, 0, 0.7f);
    // A null axis leaves the primitive on the default kUpAxis and lieAcrossAxis untouched; a given
    // one is copied, so the caller's array need not outlive the call.
    if (axis != nullptr) {
        std::copy_n(axis, 3, made->axis.begin());
        made->lieAcrossAxis = 1;
    }
    return made;
}

// Tweens linearly between two sizes, so it can shrink as well as grow. Only success is reported;
// the caller gets no pointer with which to delay or alter the ring.
bool SpawnCircleRing(const float* position, double life, float startSize, float finalSize,
                     std::uint32_t colour, std::int32_t layer, bool zEnable) {
    CPrimitive* made =
        NewPrimitive("circle_18", life, Start(position, startSize, 0, colour), layer);
    if (made == nullptr) return false;
    SetChannel(made->sizeChannel, TweenVec2To, EaseLinear, {finalSize, finalSize});
    Envelope(*made, 0, 0.7f);
    made->zEnable = zEnable ? 1 : 0;
    return true;
}

void SpawnArcHitSparks(const float* position, std::uint32_t colour, float size, std::int32_t count,
                       float spread, double life, double delay) {
    for (std::int32_t i = 0; i < count; ++i) {
        // The bearing serves twice: as the sprite's angle, and through its sine and cosine as the
        // horizontal unit vector that sets both the axis and the line of travel.
        const float a = U() * kTwoPi;
        const float v = (0.8f + 0.4f * U()) * size;
        // The reach is negative, so a spark travels against `out`: at bearing 0, `out` is (0, 0,
        // 1) and the spark ends 1.2 to 1.8 sizes towards negative z.
        const float reach = (-1.2f - 0.6f * U()) * size;
        // Scatters the starts over at most a twentieth of `life`. For a life of 0.8 s that is up
        // to 0.04 s, and each spark then lasts 0.35 of it, 0.28 s.
        const double wait = delay + 0.05 * life * Unit();
        const float out[3] = {std::sin(a), 0, std::cos(a)};
        CPrimitive* made =
            NewPrimitive("hit2", 0.35 * life, Start(position, 0.21f * v * spread, 0, a, colour),
                         kGlowLayer, out);
        if (made == nullptr) continue;
        // The spark narrows to a third of its start width while its length grows from 0 to v.
        SetChannel(made->sizeChannel, TweenVec2To, EaseLinear, {0.07f * v * spread, v});
        SetChannel(made->positionChannel, TweenVec3To, EaseLinear,
                   {position[0] + reach * out[0], position[1], position[2] + reach * out[2]});
        Envelope(*made, 0, 0.7f);
        made->lieAcrossAxis = 1;
        made->faceEye = 1;
        made->time = -wait;
    }
}

// Passes every argument on unchanged, so the two entry points give the same sparks.
void SpawnArcHitSparksEx(const float* position, std::uint32_t colour, float size,
                         std::int32_t count, float spread, double life, double delay) {
    SpawnArcHitSparks(position, colour, size, count, spread, life, delay);
}

// `factor` scales only the two shine flashes, not the rings. `count` applies to each of the two
// textures, so 2 makes four rings, and with a delay of 0.2 each pair starts at 0.2 and 0.25 s.
void SpawnRingBurst(const float* position, std::uint32_t colour, float size, std::int32_t count,
                    float factor, double delay) {
    SpawnShineFlash(position, 0x00c86432, 1.5f * size * factor, 0x00c83232, 0.2, delay);
    SpawnShineFlash(position, 0x00c86432, 2 * size * factor, 0x00c83232, 0.2, delay);
    for (const auto& [texture, grow] :
         {std::pair{"circle_11", 1.5f}, std::pair{"circle_30", 2.8f}}) {
        for (std::int32_t i = 0; i < count; ++i) {
            CBillboard* ring = SpawnBillboardPuff(texture, position, 0.3, grow * size,
                                                  HalfAlpha(colour), kGlowLayer);
            if (ring != nullptr) ring->time = -0.05 * i - delay;
        }
    }
}

// Two equal rings follow each other by 0.05 s; a ring that fails to register does not stop the
// other.
void SpawnDoubleRing(const float* position, std::uint32_t colour, float size, double delay) {
    for (int i = 0; i < 2; ++i) {
        CBillboard* ring = SpawnBillboardPuff("circle_11", position, 0.4, 1.5f * size,
                                              HalfAlpha(colour), kGlowLayer);
        if (ring != nullptr) ring->time = -0.05 * i - delay;
    }
}

void SpawnImpactFlash(const float* position, std::uint32_t core, float size, float angle,
                      std::uint32_t halo, float factor, bool rays, double delay) {
    // Above 1, the flashes' width takes only 30% of the extra factor while their height takes all
    // of it: factor 2 gives 1.3 times the width and twice the height. At 1 or below the width
    // stays at 1.
    const float g = factor <= 1 ? 1.0f : 1 + 0.3f * (factor - 1);
    if (CBillboard* streak =
            NewBillboard("ball_03", kFlashLife,
                         Start(position, 0.3f * size * factor, 0, angle, core), kGlowLayer)) {
        // The streak starts wide with no height and ends with no width at five sizes high, so it
        // turns from a flat line into an upright one in its own rotated frame.
        SetChannel(streak->sizeChannel, TweenVec2To, EaseLinear, {0, 5 * size});
        Envelope(*streak, 0.1f, 0.7f);
        streak->time = -delay;
    }
    GrowingFlash("ball_02", position, halo, angle, 0.4f * size * g, 0.4f * size * factor, delay);
    GrowingFlash("ball_02", position, halo, angle, 0.9f * size * g, 0.9f * size * factor, delay);
    GrowingFlash("hit1", position, halo, angle, 1.2f * size * g, 1.2f * size * factor, delay);
    if (!rays) return;
    for (int i = 0; i < 2; ++i) {
        SBillboardParam param = Start(position, 0.3f * size * factor, 0, angle, HalfAlpha(halo));
        // The anchors 2.5 and 3.0 set the two rays at different distances from the hit point, and
        // the second also starts 0.05 s later.
        param.anchor = {0, 2.5f + 0.5f * static_cast<float>(i)};
        CBillboard* ray = NewBillboard("hit2", kFlashLife, param, kGlowLayer);
        if (ray == nullptr) continue;
        SetChannel(ray->sizeChannel, TweenVec2To, EaseLinear, {0.1f * size * factor, 1.5f * size});
        Envelope(*ray, 0, 0.7f);
        ray->time = -0.05 * i - delay;
    }
}

// Uses the same three growing flashes as SpawnImpactFlash at factor 1, unrotated and without the
// streak or the rays.
void SpawnPlainImpactFlash(const float* position, std::uint32_t colour, float size, double delay) {
    GrowingFlash("ball_02", position, colour, 0, 0.4f * size, 0.4f * size, delay);
    GrowingFlash("ball_02", position, colour, 0, 0.9f * size, 0.9f * size, delay);
    GrowingFlash("hit1", position, colour, 0, 1.2f * size, 1.2f * size, delay);
}

void SpawnHitRays(const float* position, float size, float angle, float factor, double life) {
    for (int i = 0; i < 2; ++i) {
        SBillboardParam param =
            Start(position, 0.1f * size * factor, 1.5f * size, angle, 0xc8c85032);
        param.anchor = {0, -2 - 0.1f * static_cast<float>(i)};
        CBillboard* ray = NewBillboard("hit2", life, param, kGlowLayer);
        if (ray == nullptr) continue;
        // The ray collapses to a tenth of its length while its width triples: with size 10 and
        // factor 1.2 it goes from 1.2 by 15 to 3.6 by 1.5.
        SetChannel(ray->sizeChannel, TweenVec2To, EaseLinear, {0.3f * size * factor, 0.15f * size});
        Envelope(*ray, 0.1f, 0.9f);
        ray->time = -0.02 * i;
    }
}

void SpawnCrossStar(const float* position, float size) {
    for (int i = 0; i < 3; ++i) {
        CBillboard* star =
            NewBillboard("cross_01", 1.2, Start(position, 6 * size, 0, 0x78c85032), kGlowLayer);
        if (star == nullptr) continue;
        // Each star shrinks from six sizes to one, and the three start 0.1 s apart.
        SetChannel(star->sizeChannel, TweenVec2To, EaseQuickRoot, {size, size});
        Envelope(*star, 0.01f, 1.0f);
        star->time = -0.1 * i;
    }
    PlaySoundEffect("ef014", 90, 0);
    // The last arguments 0, 0.1 and 0.2 of these three calls match the start offsets of the three
    // stars, so a change to the star spacing needs the same change here. The sounds play even if a
    // star failed to register.
    PlaySoundEffect("ef044", 100, 0);
    PlaySoundEffect("ef044", 100, 0.1);
    PlaySoundEffect("ef044", 100, 0.2);
    PlaySoundEffect("ef109b", 100, 0);
}

void SpawnBloodSplash(const float* position, float size) {
    // Splashes 0, 4 and 8 start at cell 4 and the other nine at cell 12. The lambda must stay
    // without captures, since SpawnBlood takes a plain function pointer.
    SpawnBlood(position, size, [](int i) { return i % 4 == 0 ? 4 : 12; });
}

void SpawnBloodBurst(const float* position, float size) {
    // Alternates the two cell runs, six splashes each, where SpawnBloodSplash favours the run from
    // cell 12.
    SpawnBlood(position, size, [](int i) { return i % 2 == 0 ? 4 : 12; });
    auto* centre = Register(
        "blood_00", new CBBSprite(0.5, Start(position, 0.9f * size, 0, 0xffffffff), kBloodLayer));
    if (centre == nullptr) return;
    centre->zEnable = 0;
    centre->cells.loopMode = 2;
    centre->cells.cycleTime = 0.5;
    centre->cells.cellWidth = centre->cells.cellHeight = 0.25f;
    centre->cells.columns = 4;
    centre->cells.cellCount = 4;
    centre->cells.firstCell = 0;
    centre->cells.curve = EaseLinear;
    // The centre sprite also doubles, from 0.9 to 1.8 sizes; the splashes around it end at 0.6 to
    // 1.2.
    SetChannel(centre->sizeChannel, TweenVec2To, EaseLinear, {1.8f * size, 1.8f * size});
    Envelope(*centre, 0.1f, 0.8f);
}

void SpawnFireHitFlash(const float* position, float size, float angle) {
    FireHit(position, size, angle, 0);
}

void SpawnFireHitBurst(const float* position, float size, float angle, double delay) {
    FireHit(position, size, angle, delay);
    Arcs(position, 0xf0c85032, size, delay);
}

void SpawnRoseHitBurst(const float* position, float size, float angle) {
    // Factor 2 makes the flashes twice as high and 1.3 times as wide, and the rays are left out.
    // The balls below use twice the default length.
    SpawnImpactFlash(position, 0x78dc4669, size, angle, 0xc8dc4669, 2.0f, false, 0);
    Balls(position, 0x8cc86496, 1.1f * size, 6, 0, 0.3f);
    Arcs(position, 0xf0c83232, size, 0);
}

void SpawnBlueHitFlash(const float* position, float size, float angle) {
    SpawnImpactFlash(position, 0x8c5a5ae6, size, angle, 0xc85a5ae6, 1.0f, true, 0);
    // Half as many balls as SpawnBlueHitBurst, over a shorter distance, and no arcs follow; the
    // flash itself is identical.
    Balls(position, 0x8c6464c8, 0.8f * size, 4, 0);
}

void SpawnBlueHitBurst(const float* position, float size, float angle) {
    SpawnImpactFlash(position, 0x8c5a5ae6, size, angle, 0xc85a5ae6, 1.0f, true, 0);
    Balls(position, 0x8c6464c8, 1.1f * size, 8, 0);
    Arcs(position, 0xf03232c8, size, 0);
}

void SpawnOrangeGlitterBurst(const float* position, float size) {
    SpawnBallGlitter(position, 0xc8c86432, 1.5f * size);
    SpawnRingBurst(position, 0xf0c85032, size, 1, 1.4f, 0);
}

void SpawnRedGlitterBurst(const float* position, float size) {
    SpawnBallGlitter(position, 0xc8c86432, size);
    SpawnRingBurst(position, 0xf0c83232, size, 2, 1.4f, 0);
    // Called directly instead of through Arcs because this burst wants spread 1.0, which doubles
    // the width of the sparks.
    SpawnArcHitSparks(position, 0xf0c83232, 1.2f * size, 12, 1.0f, 0.8, 0);
}

void SpawnRedHitFlash(const float* position, float size) {
    SpawnHitSparks(position, 0xc8c83232, 0.15f, 1.4f * size, 0.6, 0);
    // This pair equals the shine flashes SpawnRingBurst makes at factor 1, here without any rings.
    SpawnShineFlash(position, 0x00c86432, 1.5f * size, 0x00c83232, 0.2, 0);
    SpawnShineFlash(position, 0x00c86432, 2 * size, 0x00c83232, 0.2, 0);
}

void SpawnRedSparkBurst(const float* position, float size) {
    SpawnHitSparks(position, 0xc8c86432, 0.1f, size, 1.0, 0);
    SpawnShineFlash(position, 0x00c86432, 1.5f * size, 0x00c83232, 0.2, 0);
    SpawnShineFlash(position, 0x00c86432, 2 * size, 0x00c83232, 0.2, 0);
    SpawnArcHitSparks(position, 0xf0c83232, 1.2f * size, 12, 1.0f, 0.8, 0);
}

void KindPaletteA(std::int32_t kind, std::uint32_t* first, std::uint32_t* second,
                  std::uint32_t* third, std::uint32_t* fourth) {
    StorePalette(kPaletteA[PaletteRow(kind)], first, second, third, fourth);
}

void KindPaletteB(std::int32_t kind, std::uint32_t* first, std::uint32_t* second,
                  std::uint32_t* third, std::uint32_t* fourth) {
    StorePalette(kPaletteB[PaletteRow(kind)], first, second, third, fourth);
}

void KindPaletteC(std::int32_t kind, std::uint32_t* first, std::uint32_t* second,
                  std::uint32_t* third, std::uint32_t* fourth) {
    StorePalette(kPaletteC[PaletteRow(kind)], first, second, third, fourth);
}

CBillboard* SpawnSparkBall(const float* position, std::uint32_t colour, double life, float height,
                           float width, float angle, float anchorEndY) {
    // The parameters list height before width, but sizes are built width first. The sprite starts
    // at 70% of both and grows to the full values.
    SBillboardParam param = Start(position, 0.7f * width, 0.7f * height, angle, colour);
    param.uvRect = {0, 0, 0.25f, 1};
    CBillboard* made = NewBillboard("spark_ball", life, param, kGlowLayer);
    if (made == nullptr) return nullptr;
    SetChannel(made->sizeChannel, TweenVec2To, EaseSqrt, {width, height});
    SetChannel(made->anchorChannel, TweenVec2To, EaseSqrt, {0, anchorEndY});
    Envelope(*made, 0.1f, 0.8f);
    return made;
}

CBillboard* SpawnSparkBallFade(const float* position, std::uint32_t colour, float height,
                               float width, float angle, float anchorStartY, double life) {
    SBillboardParam param = Start(position, width, height, angle, colour);
    param.anchor = {0, anchorStartY};
    // Selects the same left quarter of the texture as SpawnSparkBall, with v running from 1 to 0
    // so that the image is upside down.
    param.uvRect = {0, 1, 0.25f, 0};
    CBillboard* made = NewBillboard("spark_ball", life, param, kGlowLayer);
    if (made == nullptr) return nullptr;
    // Shrinks to 40% of the start size, so a width of 2 ends at 0.8, while the anchor moves from
    // `anchorStartY` to 0.4.
    SetChannel(made->sizeChannel, TweenVec2To, EaseSqrt, {0.4f * width, 0.4f * height});
    SetChannel(made->anchorChannel, TweenVec2To, EaseSquare, {0, 0.4f});
    Envelope(*made, 0.2f, 0.9f);
    return made;
}

CBillboard* SpawnBallStreak(const float* position, std::uint32_t colour, float height, float width,
                            const float* direction, float distance, double life) {
    CPrimitive* made =
        NewPrimitive("ball_03", life, Start(position, 0.7f * width, 0.7f * height, 0, colour),
                     kBloodLayer, direction);
    if (made == nullptr) return nullptr;
    made->faceEye = 1;
    SetChannel(made->sizeChannel, TweenVec2To, EaseSqrt, {width, height});
    // `direction` is not normalised, so the distance travelled is `distance` times its length. It
    // is also the primitive's axis and is read without a null test.
    SetChannel(made->positionChannel, TweenVec3To, EaseSqrt,
               {position[0] + distance * direction[0], position[1] + distance * direction[1],
                position[2] + distance * direction[2]});
    Envelope(*made, 0.1f, 0.8f);
    return made;
}

void SpawnCrossSlashHit(const float* position, float size, float angle) {
    // The turn about the vertical axis that brings (0, 0, 1) onto the
    // camera's horizontal view direction.
    const gpu::Vector3& view = EffectCamera().viewDir;
    // With the camera looking straight up or down the horizontal length is 0; the fallback of sine
    // 0 and cosine 1 avoids the division and means no turn.
    const float across = std::hypot(view.x, view.z);
    const float sinTurn = across > 0 ? view.x / across : 0;
    const float cosTurn = across > 0 ? view.z / across : 1;
    const float theta = angle - 0.4f * kPi;
    const float reach = 0.6f * size;
    // Tilts an offset by theta in the upright plane, then turns it to face the camera. At angle
    // 0.4 pi theta is 0, so with size 10 the offset is 6 straight up, and `before` and `after` lie
    // below and above the hit.
    const float o[3] = {std::sin(theta) * cosTurn * reach, std::cos(theta) * reach,
                        -std::sin(theta) * sinTurn * reach};
    const float before[3] = {position[0] - o[0], position[1] - o[1], position[2] - o[2]};
    const float after[3] = {position[0] + o[0], position[1] + o[1], position[2] + o[2]};
    // Two opposite turns at three points, with two rays per call, make twelve rays along the
    // slash. They live 0.2 s, which is the delay given to everything below, so the burst opens as
    // the rays fade.
    for (const float turn : {angle, angle + kPi})
        for (const float* at : {before, position, after}) SpawnHitRays(at, size, turn, 1.2f, 0.2);
    SpawnBallSparks(position, 0x8cc86432, 0.15f, 1.1f * size, 8, 0.6, 0.2);
    SpawnRingBurst(position, 0xdcc85032, size, 1, 1.1f, 0.2);
    // The factors 1.65 and 2.2 are 1.5 and 2 times 1.1, so both ends of the slash get flashes as
    // large as those SpawnRingBurst has just placed at the centre.
    for (const float* at : {before, after})
        for (const float grow : {1.65f, 2.2f})
            SpawnShineFlash(at, 0x00c86432, grow * size, 0x00c83232, 0.2, 0.2);
}
