/*
 * Composes flash effects from puffs, gathering sparks, glints, streaks, rings and sounds, all
 * created in one call and staggered by negative start times. Small helpers make a single kind of
 * part; the Spawn functions combine them, and some build on each other, as the double burst lays
 * its own parts and then runs the plain one in doubled form. The row functions at the end adapt an
 * EffectRequest to these spawners and return null, since the parts run on their own. A size of 0
 * is replaced only on some paths, before the size reaches SpawnGlintBurst.
 */
#include "effect/hits/glint_bursts.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "core/random_engine.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/tweens.h"
#include "effect/hits/ball_bursts.h"
#include "effect/hits/knife_skills.h"
#include "effect/hits/rotate_hit.h"
#include "effect/marks/concentrate.h"
#include "effect/table/effect_rows.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "effect/toolkit/spray_spawners.h"
#include "effect/toolkit/wave_models.h"
#include "vlib/easing.h"

using namespace particle_recipe;

namespace {

// Layer for nearly all parts here; one set of puffs in the upright flurry goes on layer 6.
constexpr std::int32_t kLayer = 5;
constexpr float kDefaultSize = 7.0f;

// Replaces exactly 0 by 7 and lets any other value through, negative ones included.
float OrDefault(float size) {
    return size == 0 ? kDefaultSize : size;
}

void PlaySounds(std::initializer_list<const char*> names, double delay) {
    for (const char* name : names) PlaySoundEffect(name, 100, delay);
}

// A puff of `texture` on `layer`, `delay` seconds late.
void Puff(const char* texture, const float* position, double life, float size, std::uint32_t colour,
          std::int32_t layer, double delay) {
    // The spawner may give null, so the start time is set only on a real puff.
    if (CBillboard* puff = SpawnBillboardPuff(texture, position, life, size, colour, layer))
        puff->time = -delay;
}

// Sparks thrown outwards from a random point near the centre, each up to
// 0.2 s late.
void GlintSparks(const float* p, std::int32_t count, float size) {
    for (std::int32_t i = 0; i < count; ++i) {
        float r[3];
        RandomDirection(r);
        // d is the reach that both ends of the path share: the spark starts at 0.5 d and ends at
        // 0.9 d along the same direction. For d = 4 it travels from 2 to 3.6 units out.
        const float d = std::sqrt(U()) * 0.8f * size;
        const float w = 0.15f + 1.05f * U();
        const float at[3] = {p[0] + 0.5f * d * r[0], p[1] + 0.5f * d * r[1],
                             p[2] + 0.5f * d * r[2]};
        CBillboard* spark =
            Register("ball_02", new CBillboard(0.4, Start(at, 0.5f * w, 0, 0xc8c85032), kLayer));
        // A spark that cannot be registered is skipped and the rest are still tried.
        if (spark == nullptr) continue;
        SetChannel(spark->positionChannel, TweenVec3To, EaseLinear,
                   {p[0] + 0.9f * d * r[0], p[1] + 0.9f * d * r[1], p[2] + 0.9f * d * r[2]});
        // Grows from half of w to all of it, quickly at first through the square-root easing.
        SetChannel(spark->sizeChannel, TweenVec2To, EaseSqrt, {w, w});
        Envelope(*spark, 0.1f, 0.7f);
        // The upper bound is 0 and the lower -0.2, so a spark starts at once or late, never
        // part-way through its life.
        spark->time = vessik::core::RandomRange(0, -0.2);
        spark->zEnable = 0;
    }
}

// A glint stretching from a thin line to `reach` upwards or sideways.
void Glint(const float* p, float reach, std::uint32_t colour, bool vertical, double delay) {
    // The starting thickness is a twentieth of the reach. The thin side closes to 0 as the long
    // side opens, so the glint sharpens while it stretches; `vertical` only swaps the two sides.
    const float thin = reach / 20;
    CBillboard* glint =
        Register("ball_03", new CBillboard(0.2,
                                           vertical ? Start(p, thin, 0, -0.1f, colour)
                                                    : Start(p, 0, thin, -0.1f, colour),
                                           kLayer));
    if (glint == nullptr) return;
    if (vertical)
        SetChannel(glint->sizeChannel, TweenVec2To, EaseLinear, {0, reach});
    else
        SetChannel(glint->sizeChannel, TweenVec2To, EaseLinear, {reach, 0});
    Envelope(*glint, 0.1f, 0.7f);
    glint->zEnable = 0;
    glint->time = -delay;
}

// One streak of the blue spark burst, flying back along its direction.
void SparkStreak(const float* p, float size, double delay) {
    const float w = (1.5f + 0.6f * U()) * size;
    const float theta = kTwoPi * U();
    const float length = (0.8f + 0.4f * U()) * w;
    // The direction lies in the xy plane, so the streak keeps the z of its point throughout.
    const float along[3] = {std::sin(theta), std::cos(theta), 0};
    auto* streak = Register("hit2", new CPrimitive(Start(p, 0.147f * length, 0, theta, 0xf03232c8),
                                                   kLayer, 1, along, 0.28));
    if (streak == nullptr) return;
    // Width falls to a third, from 0.147 to 0.049 of the length, while the streak opens from
    // nothing to its full length.
    SetChannel(streak->sizeChannel, TweenVec2To, EaseLinear, {0.049f * length, length});
    // The negative sign sends the streak against `along`, the direction it was built with.
    const float e = -(1.2f + 0.6f * U()) * w;
    SetChannel(streak->positionChannel, TweenVec3To, EaseLinear,
               {p[0] + e * along[0], p[1] + e * along[1], p[2]});
    Envelope(*streak, 0, 0.7f);
    streak->zEnable = 0;
    // The random part comes on top of the delay, so the streaks of a burst do not all appear in
    // the same frame.
    streak->time = -0.04 * Unit() - delay;
    streak->faceEye = 1;
}

// A ring on the point that opens while it spins at `spin` rad/s; skipped
// when its mesh cannot be made.
void SpinningRing(const float* p, float size, float spin) {
    SEffectModelParam param;
    std::copy_n(p, 3, param.position.begin());
    param.scale = {0, 0.15f * size, 0};
    param.topColour = param.bottomColour = 0xc8c83232;
    param.uvRect = {0, 0.01f, 6, 1};
    auto* ring = new CEffectModel(0.6, param, kLayer);
    // Without a mesh the model is deleted before any channel or texture is set, and the caller is
    // not told.
    if (!ring->mesh.CreateCylinder(32, 1.2f, 0.65f)) {
        delete ring;
        return;
    }
    GetEffectTexture(ring->texture, "effect01");
    // Only the two horizontal scales open, from 0 to 1.2 sizes; the height is already final.
    SetChannel(ring->scaleChannel, TweenVec3To, EaseLinear,
               {1.2f * size, 0.15f * size, 1.2f * size});
    SetChannel(ring->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0}, {0.35f});
    SetChannel(ring->angleChannel, TweenFloatBy, EaseLinear, {spin});
    // Replaces the shared alpha of 0xc8 by 255 at the top and 50 at the bottom, so the band fades
    // downwards.
    ring->param.topColour = WithAlpha(ring->param.topColour, 255);
    ring->param.bottomColour = WithAlpha(ring->param.bottomColour, 50);
}

// The ball-burst grid, ring hit and impact sounds of the glint grid hits,
// all 0.2 s late.
void GridHit(const EffectRequest& r, std::int32_t cells,
             std::initializer_list<const char*> sounds) {
    const float* p = r.position.data();
    // The grid, the ring hit and the sounds need the same 0.2 s; the ring gets it as a negative
    // start time. Change all three together.
    SpawnBallBurstGrid(p, cells, r.scale, 0.2);
    (new efEffect::CRotateHit(p, 1.2f * r.scale, 0xc8c85032, 0.3))->time = -0.2;
    PlaySounds(sounds, 0.2);
}

}  // namespace

void SpawnGlintBurst(const float* p, std::uint8_t doubled, float s, std::uint8_t vertical) {
    // Two equal puffs 0.08 s apart overlap for most of their 0.4 s.
    Puff("circle_04", p, 0.4, 5.2f * s, 0x50ffffff, kLayer, 0);
    Puff("circle_04", p, 0.4, 5.2f * s, 0x50ffffff, kLayer, 0.08);
    // The spark life and interval are the single-precision values.
    new efEffect::CConcentrate(p, 7 * s, 0.2f, 0x78c85032, kLayer, 0.15f, 0.005f);
    SpawnGlitterFlash(p, 0xc8c86432, s, 0);
    // The doubled form lays every small puff and glint twice at a lower alpha. A pair of puffs
    // sums to 150 against 100 for a single one, and a pair of glints to 180 against 120, so it
    // gains half as much again and not twice.
    const int copies = doubled != 0 ? 2 : 1;
    for (int i = 0; i < 3; ++i)
        for (int n = 0; n < copies; ++n)
            Puff("circle_30", p, 0.3, 1.6f * s, doubled != 0 ? 0x4bc86496 : 0x64c86496, kLayer,
                 0.05 * i);
    GlintSparks(p, doubled != 0 ? 64 : 32, s);
    // At size 7 a glint reaches 52.5 units, or 70 when doubled.
    const float reach = (doubled != 0 ? 10.0f : 7.5f) * s;
    const std::uint32_t colour = doubled != 0 ? 0x5ac85032 : 0x78c85032;
    // The factor j + 1 starts the glints at 0.04, 0.08 and 0.12 s, just after the first puffs.
    for (int j = 0; j < 3; ++j)
        for (int n = 0; n < copies; ++n) Glint(p, reach, colour, vertical != 0, 0.04 * (j + 1));
    PlaySounds({"ef909", "ef933", "ef044", "ef703", "sb022"}, 0);
}

void SpawnGlintBurstDefault(const float* p, float size) {
    SpawnGlintBurst(p, /*doubled=*/0, OrDefault(size), /*vertical=*/0);
}

void SpawnDoubleGlintBurst(const float* p, float size) {
    // The default is settled once and then used for every part, because SpawnGlintBurst takes its
    // size as given.
    const float s = OrDefault(size);
    Puff("circle_04", p, 0.4, 3.8f * s, 0x50ff6446, kLayer, 0);
    Puff("circle_04", p, 0.4, 3.8f * s, 0x50ff6446, kLayer, 0.08);
    new efEffect::CConcentrate(p, 9 * s, 0.2f, 0x78ffffff, kLayer, 0.15, 0.005);
    SpawnArcHitSparks(p, 0xf0502814, 1.5f * s, 16, 0.7f, 0.8, 0);
    SpawnArcHitSparks(p, 0xf0502814, 2.1f * s, 16, 0.7f, 0.8, 0);
    SpawnGlintBurst(p, /*doubled=*/1, s, /*vertical=*/0);
}

void SpawnBlueSparkBurst(const float* p, float s, double delay) {
    // Each round pairs a smaller tinted puff with a larger white one, and the second round follows
    // 0.08 s later.
    for (int i = 0; i < 2; ++i) {
        Puff("circle_04", p, 0.4, 3.8f * s, 0x5087cdeb, kLayer, delay + 0.08 * i);
        Puff("circle_04", p, 0.4, 5.2f * s, 0x50ffffff, kLayer, delay + 0.08 * i);
    }
    (new efEffect::CConcentrate(p, 7 * s, 0.2f, 0x783232c8, kLayer, 0.15, 0.005))->time = -delay;
    (new efEffect::CConcentrate(p, 9 * s, 0.2f, 0x78ffffff, kLayer, 0.15, 0.005))->time = -delay;
    for (int i = 0; i < 16; ++i) SparkStreak(p, s, delay);
}

void SpawnBlueSparkVolley(const float* p, std::uint8_t loud, float s) {
    // All eight bursts, 128 streaks among them, are created in this one call and start between 0
    // and 0.7 s later. The sounds play once at the start and are not repeated per burst.
    for (int i = 0; i < 8; ++i) SpawnBlueSparkBurst(p, s, 0.1 * i);
    PlaySoundEffect("ef026", 95, 0);
    if (loud != 0) PlaySoundEffect("ef300", 100, 0);
}

void SpawnBlueSlash(const float* p, float z, float angle, float facing, float f, double delay) {
    Puff("circle_11", p, 0.4, 2.6f * z, 0x50644bc8, kLayer, delay);
    const float rho = KnifeAimAngle(angle, facing);
    // The slash starts this far before the point and ends as far behind it. With z = 8 and f = 6
    // the reach is 70, so it covers 140 units in 0.2 s.
    const float reach = 5 * (z + f);
    const float along[3] = {std::sin(rho), std::cos(rho), 0};
    const float from[3] = {p[0] - reach * along[0], p[1] - reach * along[1], p[2]};
    if (auto* slash = Register(
            "ball_03", new CPrimitive(Start(from, 0.03f * z, 0.03f * z * f, rho + kPi, 0xc86464c8),
                                      kLayer, 1, along, 0.2))) {
        SetChannel(slash->positionChannel, TweenVec3To, EaseLinear,
                   {p[0] + reach * along[0], p[1] + reach * along[1], p[2]});
        // Opens from a sliver to a long blade: for z = 8 and f = 6 the width goes from 0.24 to 1.2
        // and the length from 1.44 to 96.
        SetChannel(slash->sizeChannel, TweenVec2To, EaseLinear, {0.15f * z, 2 * z * f});
        slash->faceEye = 1;
        slash->zEnable = 0;
        slash->time = -delay;
    }
    // The slash moves linearly over 0.2 s, so it crosses the point after 0.1 s. Flashes, sparks
    // and sounds are timed to that moment; a new slash life needs a new offset here.
    const double after = delay + 0.1;
    const float z2 = 0.7f * z;
    for (int k = 0; k < 2; ++k) {
        // Two flashes 0.05 s apart, each opening from nothing to 1.4 times z; one that cannot be
        // made is left out.
        CBillboard* flash = NewBillboard("hit1", 0.2, Start(p, 0, 0, 0xc86464c8), kLayer);
        if (flash == nullptr) continue;
        SetChannel(flash->sizeChannel, TweenVec2To, EaseSqrt, {2 * z2, 2 * z2});
        Envelope(*flash, 0, 0.7f);
        flash->time = -(after + 0.05 * k);
    }
    SpawnHitSparks(p, 0xc83264c8, 0.1f, z2, 1.0, after);
    SpawnArcHitSparks(p, 0x643250c8, 1.2f * z2, 16, 0.7f, 0.8, after);
    PlaySounds({"ef908", "ef703"}, after);
}

void SpawnRaisedRingBurst(const float* p, float h, float s) {
    // Puffs, gathering sparks and waves use the raised point; the spinning rings and wind streaks
    // stay at the original one.
    const float high[3] = {p[0], p[1] + h, p[2]};
    for (const std::uint32_t colour : {0x78ffffffu, 0x78c86432u})
        new efEffect::CConcentrate(high, 6 * s, 0.2f, colour, kLayer, 0.15, 0.005);
    for (const double delay : {0.0, 0.08, 0.16})
        if (CBillboard* puff =
                SpawnPrimitivePuff("circle_11", high, 0.4, 3.75f * s, 0x64c86432, nullptr))
            puff->time = -delay;
    for (const double delay : {0.0, 0.08})
        if (CBillboard* puff =
                SpawnPrimitivePuff("circle_04", high, 0.4, 7.5f * s, 0x64ffffff, nullptr))
            puff->time = -delay;
    const float wave[3] = {high[0], high[1] + 0.1f, high[2]};
    // Three waves follow each other 0.05 s apart. The size is a float, so 8 * s / 3 keeps its
    // fraction.
    for (int k = 0; k < 3; ++k)
        if (CEffectModel* model =
                SpawnWaveModel(wave, 0x64dc4b4b, 8 * s / 3, 0x64964b64, 0.3f, 0.5))
            model->time = -0.05 * k;
    // The two rings are alike but for the sign of the spin, 0.3 pi each way, so they turn against
    // each other.
    SpinningRing(p, s, 0.9424778f);
    SpinningRing(p, s, -0.9424778f);
    for (int i = 0; i < 10; ++i) {
        // Gives 100 to 149, small enough to be shifted into the top byte without losing bits.
        const std::uint32_t alpha = 100 + vessik::core::random_u32() % 50;
        const double life = 0.35 + 0.15 * Unit();
        const float endSize = (0.8f + 0.9f * U()) * s;
        const float angle = kTwoPi * U();
        if (CPrimitive* streak =
                SpawnWindStreak(p, 1.0f, endSize, angle, alpha << 24 | 0x00ffffffu, kUpAxis, life))
            streak->time = -0.025 * i;
    }
    PlaySounds({"ef044", "ef061", "ef703", "ef908", "ef933"}, 0);
}

void SpawnKnifeGridBurst(const float* p, float s) {
    SpawnKnifeRingBurst(p, 0xdcc85032, 0.6f * s, 1.5707963705062866f);
    // Nine bursts in a square grid: the offsets -5, 0 and 5 times s / 10 put the outer ones half a
    // size from the centre.
    for (const int z : {-5, 0, 5}) {
        const int c = z / 5;
        for (const int x : {-5, 0, 5}) {
            const float at[3] = {p[0] + static_cast<float>(x) * s / 10, p[1],
                                 p[2] + static_cast<float>(z) * s / 10};
            // With c at -1, 0 and 1 the rows get -0.18, -0.20 and -0.22, a slight sweep along z
            // around the 0.2 s of the ring hit and the sounds.
            SpawnBallBurst(at, /*depthTest=*/0, 0.4f * s, 0.8f * s, /*red=*/0, 0.3,
                           -(0.2 + 0.02 * c));
        }
    }
    (new efEffect::CRotateHit(p, 1.2f * s, 0xf0c83232, 0.3))->time = -0.2;
    PlaySounds({"ef060", "ef061", "ef073", "ef810"}, 0.2);
}

namespace effect_rows {

CEffect* GlintBurstRow(const EffectRequest& r) {
    SpawnGlintBurstDefault(r.position.data(), r.scale);
    return nullptr;
}

CEffect* DoubleGlintBurstRow(const EffectRequest& r) {
    SpawnDoubleGlintBurst(r.position.data(), r.scale);
    return nullptr;
}

CEffect* RaisedRingBurstRow(const EffectRequest& r) {
    // The request's value is the height the burst is raised by, and its scale the size.
    SpawnRaisedRingBurst(r.position.data(), ValueOf(r), r.scale);
    return nullptr;
}

CEffect* GlintGridHitRow(const EffectRequest& r) {
    // The glint always has the default size; the request's scale sizes just the grid and its ring.
    SpawnGlintBurst(r.position.data(), /*doubled=*/0, kDefaultSize, /*vertical=*/0);
    GridHit(r, 3, {"ef060", "ef061", "ef073", "ef810"});
    return nullptr;
}

CEffect* DoubleGlintGridHitRow(const EffectRequest& r) {
    // Heavier than the plain grid hit: the double burst, a cell argument of 4 instead of 3 and two
    // more sounds.
    SpawnDoubleGlintBurst(r.position.data(), kDefaultSize);
    GridHit(r, 4, {"ef060", "ef061", "ef073", "ef810", "ef803", "ef806"});
    return nullptr;
}

CEffect* QuietSparkVolleyRow(const EffectRequest& r) {
    SpawnBlueSparkVolley(r.position.data(), /*loud=*/0, r.scale);
    return nullptr;
}

CEffect* LoudSparkVolleyRow(const EffectRequest& r) {
    SpawnBlueSparkVolley(r.position.data(), /*loud=*/1, r.scale);
    return nullptr;
}

CEffect* DeepBlueSprayRow(const EffectRequest& r) {
    SpawnDeepBlueSpray(r.position.data(), r.scale, ValueOf(r));
    return nullptr;
}

CEffect* BlueSlashFlurryRow(const EffectRequest& r) {
    for (int i = 0; i < 9; ++i) {
        float d[3];
        RandomDirection(d);
        const float at[3] = {r.position[0] + 1.2f * d[0], r.position[1] + 1.2f * d[1],
                             r.position[2] + 1.2f * d[2]};
        // Size 8 and length factor 6 are fixed, so the request's scale plays no part. The nine
        // slashes start 0.15 s apart, the last after 1.2 s, each around its own point near the
        // target.
        SpawnBlueSlash(at, 8.0f, 360 * U(), /*facing=*/0, /*lengthFactor=*/6.0f, 0.15 * i);
    }
    return nullptr;
}

CEffect* UprightGlintFlurryRow(const EffectRequest& r) {
    const float* p = r.position.data();
    const float z = OrDefault(r.scale);
    Puff("circle_04", p, 0.4, 3.8f * z, 0x50ff6446, kLayer, 0);
    Puff("circle_04", p, 0.4, 3.8f * z, 0x50ff6446, kLayer, 0.08);
    for (int i = 0; i < 4; ++i) Puff("circle_02", p, 0.4, 3 * z, 0x80808080, 6, 0.05 * i);
    new efEffect::CConcentrate(p, 9 * z, 0.2f, 0x78ffffff, kLayer, 0.15, 0.005);
    // Eight rounds of the two spark arcs, 0.025 s apart, thicken the burst over its first 0.175 s.
    for (int k = 0; k < 8; ++k) {
        SpawnArcHitSparks(p, 0xf0501414, 1.5f * z, 16, 0.7f, 0.8, 0.025 * k);
        SpawnArcHitSparks(p, 0xf0501414, 2.1f * z, 16, 0.7f, 0.8, 0.025 * k);
    }
    SpawnGlintBurst(p, /*doubled=*/1, z, /*vertical=*/1);
    return nullptr;
}

CEffect* UprightGlintBurstRow(const EffectRequest& r) {
    const float* p = r.position.data();
    const float z = OrDefault(r.scale);
    Puff("circle_04", p, 0.4, 3.8f * z, 0x50ff6446, kLayer, 0);
    Puff("circle_04", p, 0.4, 3.8f * z, 0x50ff6446, kLayer, 0.08);
    new efEffect::CConcentrate(p, 9 * z, 0.2f, 0x78ffffff, kLayer, 0.15, 0.005);
    SpawnArcHitSparks(p, 0xf0502814, 1.5f * z, 16, 0.7f, 0.8, 0);
    SpawnArcHitSparks(p, 0xf0502814, 2.1f * z, 16, 0.7f, 0.8, 0);
    // Apart from the vertical flag this row lays the same parts as SpawnDoubleGlintBurst, so a
    // change to one look usually belongs in both.
    SpawnGlintBurst(p, /*doubled=*/1, z, /*vertical=*/1);
    return nullptr;
}

CEffect* KnifeGridBurstRow(const EffectRequest& r) {
    SpawnKnifeGridBurst(r.position.data(), r.scale);
    return nullptr;
}

}  // namespace effect_rows
