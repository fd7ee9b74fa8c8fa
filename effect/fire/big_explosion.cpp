/*
 * Builds a large explosion from short-lived parts and starts the smaller fire blasts that share
 * its look. The first Update of CExplosion calls Build, which creates the one-off parts, and every
 * update then emits swirls until its own time runs out. Each part gets a start state and channel
 * targets when it is made and then runs on its own clock, so the parts outlive the object that
 * made them. The free functions below fire once and keep no state. Parts that can be refused are
 * tested for null before their channels are set.
 */
#include "effect/fire/big_explosion.h"

#include <algorithm>
#include <cmath>

#include "core/random_engine.h"
#include "effect/engine/effect_class_kit.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_effect.h"
#include "effect/fire/fire_and_smoke.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/explosion.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "effect/toolkit/spray_spawners.h"
#include "effect/toolkit/wave_models.h"

namespace {

using namespace particle_recipe;

// Bright parts go to layer 5; the black domes and the darker swirls go to layer 2.
constexpr std::int32_t kLayer = 5;
constexpr std::int32_t kDarkLayer = 2;
// Twice kSwirlUntil, so these parts are still fading when the CExplosion that made them has ended.
constexpr double kPartLife = 1.5;  // domes, ring and bands
constexpr double kSwirlTick = 0.1;
constexpr double kSwirlUntil = 0.75;
// That is 108 degrees: the shell passes its equator and ends about 0.31 radii below the centre.
constexpr float kDomeRim = 1.8849558f;  // 0.6 pi from the upper pole

// One row per palette number with colours of its own, then the default.
struct PaletteRow {
    // Matched by value and not used as an index, so rows may stand in any order and numbers may be
    // missing.
    std::int32_t number;
    SExplosionPalette colours;
};
// Colours follow the field order swirl, ring, fire, dome1, dome2, with alpha in the top byte:
// 0x64c89664 is alpha 100, red 200, green 150, blue 100.
constexpr PaletteRow kPalettes[] = {
    {1, {0x64c89664, 0xc8c86432, 0xfac85032, 0x64643296, 0x7dc83232}},
    {4, {0x64502814, 0xc8ffd700, 0xfac86432, 0x64969632, 0x7d3c3c14}},
    {5, {0x64502814, 0xc8c86496, 0xfaffe6b4, 0x64643296, 0x7d28143c}},
    {7, {0x6428143c, 0xc887cdeb, 0xfa5fbeff, 0x646464c8, 0x7d3232c8}},
};
constexpr SExplosionPalette kDefaultPalette = {0x64145014, 0xc864fa14, 0xfa32c832, 0x6464f064,
                                               0x7d3c3c14};

// A byte of alpha from a fraction: truncated, kept within 0..255.
std::uint32_t AlphaByte(float fraction, float full) {
    // The clamp works on the truncated integer: 0.5 of 255 gives 127, while 1.5 of 255 gives 382
    // and is held at 255. `full` is the alpha reached at fraction 1.
    return static_cast<std::uint32_t>(
        std::clamp(static_cast<std::int32_t>(fraction * full), 0, 255));
}

// A flat glow or ring lying on the ground plane, growing and fading with the
// given channels left to the caller.
CPrimitive* GroundQuad(const char* texture, const float* position, float half, std::uint32_t colour,
                       double life) {
    // The result can be null, so callers test it before they touch a channel.
    return Register(texture, new CPrimitive(Start(position, half, 0, colour), kLayer,
                                            /*lieAcrossAxis=*/0, kUpAxis, life));
}

}  // namespace

// Searches the rows in order and falls back to the default. The reference points at constants, so
// it stays valid after the call.
const SExplosionPalette& ExplosionPalette(std::int32_t palette) {
    for (const PaletteRow& row : kPalettes)
        if (row.number == palette) return row.colours;
    return kDefaultPalette;
}

namespace efEffect {

CExplosion::CExplosion(const float* position_, float size_, std::uint8_t withSounds_,
                       float waveAlpha_, std::int32_t palette_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      size(size_),
      withSounds(withSounds_),
      waveAlpha(waveAlpha_),
      palette(palette_) {
    // Copies the three floats, so the caller's array need not outlive the constructor. Nothing is
    // spawned until the first Update.
    std::copy_n(position_, 3, position.begin());
}

bool CExplosion::Update(double dt) {
    const SExplosionPalette& colours = ExplosionPalette(palette);
    // The flag is set before building, so the one-off parts and the sounds come once however many
    // updates follow.
    if (started == 0) {
        started = 1;
        Build(colours);
    }
    // Runs before the end test, so a long last step still emits: a step from 0.65 to 0.85 s
    // crosses 0.7 and 0.8, adds two pairs and then returns false.
    for (std::int64_t n = EmissionTicks(time, dt, kSwirlTick); n > 0; --n) {
        const double life = 1.4 + 0.4 * Unit();
        // Between 1.35 and 1.8 times size. The darker swirl below shares this draw and the life,
        // and is 1.2 times as wide, so it shows around the bright one.
        const float w = (0.9f + 0.3f * U()) * 1.5f * size;
        SpawnWindSwirl(life, position.data(), w, 0.2f * w, WithAlpha(colours.fire, 0x64), kLayer);
        SpawnWindSwirl(life, position.data(), 1.2f * w, 0.2f * w, colours.swirl, kDarkLayer);
    }
    return time < kSwirlUntil;
}

void CExplosion::Build(const SExplosionPalette& colours) {
    struct Dome {
        std::uint32_t colour;
        std::int32_t layer;
        float v;  // how fast the fire scrolls up or down the dome, per second
    };
    // The two black shells scroll against the four coloured ones, since their v is negative.
    const Dome domes[] = {{0x7d000000, kDarkLayer, -0.4f}, {0x64000000, kDarkLayer, -0.8f},
                          {colours.dome1, kLayer, 1.0f},   {colours.ring, kLayer, 1.2f},
                          {colours.fire, kLayer, 1.4f},    {colours.dome2, kLayer, 1.6f}};
    for (const Dome& d : domes) {
        SEffectModelParam param;
        param.position = position;
        param.topColour = param.bottomColour = d.colour;
        param.uvRect = {0, 0, 1, 3};
        auto* dome = new CEffectModel(kPartLife, param, d.layer);
        if (!dome->mesh.CreateSphere(16, 16, 0, kDomeRim)) {
            // A dome without a mesh is dropped at once, and the loop goes on with the others.
            delete dome;
            continue;
        }
        GetEffectTexture(dome->texture, "effect06");
        // Only the alpha byte is cleared; the hue stays, so the fade does not drift towards
        // another colour.
        dome->param.bottomColour &= 0x00FFFFFFu;  // clear towards the rim
        SetChannel(dome->scaleChannel, TweenVec3To, EaseSqrt, {size, size, size});
        SetChannel(dome->uvRectChannel, TweenVec4By, EaseLinear, {0.1f, d.v, 0.1f, d.v});
        SetChannel(dome->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0}, {0.6f});
    }

    // Starts with a half size of 0 and opens to 1.6 times size.
    if (CPrimitive* ring = GroundQuad("circle_18", position.data(), 0, colours.ring, kPartLife)) {
        SetChannel(ring->sizeChannel, TweenVec2To, EaseSqrt, {1.6f * size, 1.6f * size});
        Envelope(*ring, 0, 0.7f);
    }

    const std::uint32_t bandColour = WithAlpha(colours.fire, 0x78);
    for (int i = 0; i < 3; ++i) {
        // The bands start size, 0.8 size and 0.6 size high. Each begins with no width and ends at
        // full width and half its height, so it flattens as it spreads.
        const float height = float(5 - i) / 5 * size;
        SEffectModelParam param;
        param.position = position;
        param.scale = {0, height, 0};
        param.angle = kTwoPi * U();
        param.topColour = param.bottomColour = bandColour;
        param.uvRect = {0, 0, 4, 1};
        auto* band = new CEffectModel(kPartLife, param, kLayer);
        if (!band->mesh.CreateCylinder(12, 1.3f + float(i) / 15, 1.0f)) {
            delete band;
            continue;
        }
        GetEffectTexture(band->texture, "effect09");
        band->param.topColour &= 0x00FFFFFFu;  // clear at its upper rim
        SetChannel(band->scaleChannel, TweenVec3To, EaseSqrt, {size, height / 2, size});
        // The target counts from the band's own random start angle: the bands turn by -18, 0 and
        // +18 degrees, so the middle one does not turn.
        SetChannel(band->angleChannel, TweenFloatTo, EaseLinear,
                   {param.angle + float(i - 1) * kPi / 10});
        SetChannel(band->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.2f}, {0.6f});
    }

    if (waveAlpha > 0) {
        // At a waveAlpha of 0.5 this gives 127, and the wave's second colour below gets 30 out of
        // its 60. Zero or less skips both the puff and the wave.
        const std::uint32_t strong = AlphaByte(waveAlpha, 255);
        SpawnBillboardPuff("circle_11", position.data(), 1.05, 1.65f * size,
                           WithAlpha(colours.ring, strong), kLayer);
        SpawnWaveModelOnTop(position.data(), WithAlpha(colours.ring, strong), 3.3f * size,
                            WithAlpha(0x6464c8, AlphaByte(waveAlpha, 60)), 1.0f, 0.9);
    }

    if (withSounds != 0)
        for (const char* sound : {"ef929b", "ef078b", "ef079"}) PlaySoundEffect(sound, 100, 0);
}

}  // namespace efEffect

void SpawnOrangeExplosion(const EffectRequest& request) {
    const float* at = request.position.data();
    const float s = request.scale;
    SpawnPrimitivePop("circle_11", at, 0.7, 2 * s, 0xc8c85032, kLayer);
    // Both glows are identical and lie on the same spot.
    for (int glow = 0; glow < 2; ++glow)
        if (CPrimitive* made = GroundQuad("ball_03", at, 0.28f * s, 0xffc86432, 0.66))
            Envelope(*made, 0.1f, 0.8f);
    // The pointer is not kept, because the effect registers itself when constructed.
    new efEffect::CExplosion(at, s, /*withSounds=*/1, /*waveAlpha=*/1.0f, /*palette=*/1);
}

void SpawnFireSparkBurst(const float* position, float size) {
    for (int i = 0; i < 20; ++i) {
        // The first ten sparks have a half size of 0.28 to 0.42, the other ten half of that.
        const float k = i < 10 ? 1.0f : 0.5f;
        const float half = (1.4f + 0.7f * U()) * 0.2f * k;
        U();  // a draw the burst takes and never uses: kept for the order of draws
        CBillboard* spark =
            NewBillboard("ball_02", 0.49, Start(position, half, 0, 0xa0c85032), kLayer);
        // A refused spark also skips its remaining random draws, so the sparks after it get other
        // values.
        if (spark == nullptr) continue;
        // From -1.68 to -2.52 times size. The sign only mirrors a random direction, so sparks
        // still fly outwards.
        const float reach = (-1.2f - 0.6f * U()) * 1.4f * size;
        float d[3];
        RandomDirection(d);
        SetChannel(
            spark->positionChannel, TweenVec3To, EaseSqrt,
            {position[0] + d[0] * reach, position[1] + d[1] * reach, position[2] + d[2] * reach});
        Envelope(*spark, 0, 0.9f);
        // A time below 0 delays the spark, here by up to 0.07 s, so the burst does not start all
        // at once.
        spark->time = -0.07 * Unit();
    }
}

namespace {

// Shared body of the two public blasts; `arcs` adds the fanning sparks and the fourth sound.
void FireBlast(const float* position, float size, bool arcs) {
    SpawnPlainImpactFlash(position, 0xdcc83232, size, 0);
    SpawnBallSparks(position, 0x8cc85032, 0.15f, 1.1f * size, 8, 0.6, 0);
    if (arcs) SpawnArcHitSparks(position, 0xf0c83232, 1.2f * size, 12, 0.5f, 0.8, 0);
    SpawnBillboardPuff("circle_11", position, 0.4, 1.2f * size, 0x64c85032, kLayer);
    // Repeats the puff above 0.05 s later, which gives a double pulse.
    if (CBillboard* late =
            SpawnBillboardPuff("circle_11", position, 0.4, 1.2f * size, 0x64c85032, kLayer))
        late->time = -0.05;
    SpawnFireSparkBurst(position, 0.6f * size);
    new efEffect::CExplode(position, /*puffScale=*/0.3f * size, /*innerRadius=*/0.3f * size,
                           /*outerRadius=*/0.8f * size, /*ball=*/1, 0x00c85032, /*group=*/-1,
                           /*depthTest=*/1, /*duration=*/0.4);
    for (const char* sound : {"sb002", "sb005", "ef061"}) PlaySoundEffect(sound, 100, 0);
    if (arcs) PlaySoundEffect("ef060", 100, 0);
}

}  // namespace

void SpawnFireBlast(const float* position, float size) {
    FireBlast(position, size, false);
}

void SpawnFireBlastArcs(const float* position, float size) {
    FireBlast(position, size, true);
}

void SpawnFireSmokeThrow(const float* position, float size, double life, double phase) {
    for (int i = 0; i < 20; ++i) {
        const float r = vessik::core::random_uniform_float({0.8f, 1.2f});
        // A phase of 0.1 starts each puff at -0.3, a wait of 0.3 s.
        SpawnThrownSmoke(position, 0xa0c85032, life, r * size, /*depthTest=*/0, phase - 0.4,
                         /*spread=*/5.0f, kLayer);
    }
}
