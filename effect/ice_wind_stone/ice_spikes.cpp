/*
 * Builds single ice spikes and their companion effects, and places them in several patterns. Each
 * pattern function fills an IceSpike, passes it to SpawnIceSpike for the crystal, and most then
 * describe the same spike to SpawnIceSpikeSet for swirls, glows and a flash. The two calls share
 * no state, so base, size and life have to be given alike to both. After spawning, the models and
 * billboards run on their own time, and a crystal ends in ShatterIceSpike. Sounds are queued with
 * delays picked to match those lives.
 */
#include "effect/ice_wind_stone/ice_spikes.h"

#include <algorithm>
#include <cmath>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/growth_curves.h"
#include "effect/engine/sound_effect.h"
#include "effect/healing/cross_flash.h"
#include "effect/ice_wind_stone/glaciation.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/spray_spawners.h"

namespace {

using namespace particle_recipe;

constexpr std::int32_t kLayer = 5;
constexpr std::uint32_t kIceColour = 0x006464c8;
constexpr std::uint32_t kFlashColour = 0xff6464c8;

// Divides by the length, so the vector must not be zero; the callers add an upward part before
// they call.
std::array<float, 3> UnitOf(float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    return {x / length, y / length, z / length};
}

std::uint32_t RandomSegments() {
    return 3 + (RawBit() ? 1u : 0u);
}

// A glow of the set on layer 5 without depth test; waits `delay`.
void Glow(const float* at, float half, std::uint32_t colour, double life, double delay) {
    CBillboard* glow = NewBillboard("ball_02", life, Start(at, half, 0, colour), kLayer);
    if (glow == nullptr) return;
    Envelope(*glow, 0.1f, 0.9f);
    if (delay != 0) glow->time = -delay;
}

}  // namespace

CEffectModel* SpawnIceSpike(const IceSpike& spike) {
    SEffectModelParam param;
    param.position = spike.base;
    param.scale = spike.startScale;
    param.angle = spike.yaw;
    param.topColour = param.bottomColour = kIceColour;
    param.uvRect = spike.uvRect;
    auto* model = new CEffectModel(spike.life, param, kLayer);
    // On failure the half-built model is deleted here and the caller gets null, so a caller that
    // changes the model afterwards has to test for it.
    if (!model->mesh.CreateSphere(spike.segments, spike.rings, 0, kPi)) {
        delete model;
        return nullptr;
    }
    GetEffectTexture(model->texture, "ice_00");
    model->onLifeEnd = ShatterIceSpike;
    // The fraction is cut off: a shardValue of 17 * 0.5 = 8.5 is stored as 8.
    model->onLifeEndValue = static_cast<std::uint32_t>(spike.shardValue);
    model->mesh.SetAlphaGradient(255, spike.endAlpha, EaseLinear);
    SetChannel(model->alphaChannel, TweenFloatTo, EaseAlwaysOne, {1});
    // The two random numbers are drawn only when the texture slides. The slide starts from
    // `uvRect`: the cluster spawner sets it to the full 2 by 3, while the patterns in this file
    // leave it at zero, so there the rectangle also widens to 2 by 3 on the way.
    if (spike.slideTexture) {
        const float u0 = 0.1f * U();
        const float v0 = 0.1f + 0.2f * U();
        SetChannel(model->uvRectChannel, TweenVec4To, EaseLinear, {u0, v0, 2, 3});
    }
    if (spike.axis != nullptr) {
        // Copied, so the caller's array has to last only for this call. With a null axis the model
        // keeps its own axis and `lieAcrossAxis` is left alone.
        std::copy_n(spike.axis, 3, model->axis.begin());
        model->lieAcrossAxis = 1;
    }
    const std::array<float, 3>& to = spike.finalScale;
    // Growth runs from `startScale`, whose height is 0 for spikes that rise from the ground, to
    // this size.
    SetChannel(model->scaleChannel, TweenVec3To, EaseQuickSqrt15, {to[0], to[1], to[2]});
    return model;
}

void SpawnIceSwirls(const float* base, float width, std::uint32_t colour, double delay) {
    for (int pair = 0; pair < 2; ++pair) {
        const double life = 0.7 + 0.2 * Unit();
        // One draw sizes both swirls of a pair, so their proportions hold: for e = 10 one goes
        // from 4 to 10, the other from 2 to 7.
        const float e = (0.8f + 0.4f * U()) * width;
        CBillboard* swirls[2] = {SpawnWindSwirl(life, base, 0.4f * e, e, colour, 2),
                                 SpawnWindSwirl(life, base, 0.2f * e, 0.7f * e, colour, 2)};
        if (delay == 0) continue;
        for (CBillboard* swirl : swirls)
            if (swirl != nullptr) swirl->time = -delay;
    }
}

// `glowDelay` holds back swirls and glows, `flashDelay` only the cross flash. The two glints and
// the flash each get their own random height straight above `base`, even when the spike itself
// leans.
void SpawnIceSpikeSet(const IceSpikeSet& set) {
    const float* b = set.base.data();
    SpawnIceSwirls(b, set.swirlWidth, set.swirlColour, set.glowDelay);
    Glow(b, 1.2f * set.radius, 0x406464c8, set.life, set.glowDelay);
    for (const std::uint32_t colour : {0xa0643296u, 0xa03232c8u}) {
        const float at[3] = {b[0], b[1] + U() * set.height, b[2]};
        Glow(at, 0.8f * set.radius, colour, set.life, set.glowDelay);
    }
    const float at[3] = {b[0], b[1] + U() * set.height, b[2]};
    const double life = 1.5 + 0.7 * Unit();
    const float size = (4 + 4 * U()) * set.flashSize;
    SpawnCrossFlash(at, kFlashColour, life, size, kPi / 4, set.flashDelay);
}

void SpawnEffect488(const float* position, const float* direction, float size) {
    // Adding 1 to y bends the direction upwards: a level (1, 0, 0) becomes (0.71, 0.71, 0), and a
    // zero direction gives an upright spike.
    const std::array<float, 3> axis = UnitOf(direction[0], direction[1] + 1, direction[2]);
    IceSpike spike;
    std::copy_n(position, 3, spike.base.begin());
    spike.segments = RandomSegments();
    spike.axis = axis.data();
    spike.shardValue = 17 * size;
    spike.startScale = {4 * size, 0, 4 * size};
    spike.slideTexture = true;
    spike.finalScale = {4 * size, 24 * size, 4 * size};
    SpawnIceSpike(spike);
    // The radius, height and life repeat the spike's own numbers; 0.8 is also the default life in
    // IceSpike and the delay of the closing sounds, so a change to one needs the others.
    SpawnIceSpikeSet({.base = spike.base,
                      .radius = 4 * size,
                      .height = 24 * size,
                      .life = 0.8,
                      .swirlWidth = 7 * size,
                      .flashSize = size});
    PlaySoundEffect("ef376", 100, 0);
    PlaySoundEffect("ef051", 100, 0);
    PlaySoundEffect("ef095", 100, 0.8);
    PlaySoundEffect("ef376", 100, 0.8);
}

void SpawnEffect336(const float* position, std::int32_t count, float scale,
                    std::int32_t extraSound) {
    // At scale 6, d is 1 and m is 7.8: spikes are about 4 thick and 24 high before their height
    // factor, with feet 3.9 off on both axes or 6.24 off on one.
    const float d = scale / 6, m = 1.3f * scale;
    const std::array<float, 3> offsets[9] = {{0, 0, 0},
                                             {0.5f * m, 0, -0.5f * m},
                                             {-0.5f * m, 0, 0.5f * m},
                                             {-0.5f * m, 0, -0.5f * m},
                                             {0.5f * m, 0, 0.5f * m},
                                             {0, 0, 0.8f * m},
                                             {0, 0, -0.8f * m},
                                             {0.8f * m, 0, 0},
                                             {-0.8f * m, 0, 0}};
    constexpr float kHeights[9] = {1.3f, 1, 1, 1, 1, 0.8f, 0.8f, 0.8f, 0.8f};
    // The order of the table decides what a smaller count shows: 1 is the centre, 5 adds the
    // diagonals, 9 the outer cross. A count of 0 or less places no spike, yet the sounds still
    // play.
    const std::int32_t spikes = std::clamp(count, 0, 9);
    for (std::int32_t i = 0; i < spikes; ++i) {
        const std::array<float, 3>& offset = offsets[i];
        IceSpike spike;
        for (int n = 0; n < 3; ++n)
            spike.base[std::size_t(n)] = position[n] + offset[std::size_t(n)];
        spike.life = 0.8 - 0.01 * i;
        const float r = 4 * d * (0.9f + 0.2f * U());
        const float h = 24 * d * kHeights[i];
        spike.segments = RandomSegments();
        // The 14 does not scale, so larger groups spread wider: an outer spike leans about 13
        // degrees at scale 3 and 24 at scale 6.
        const std::array<float, 3> axis = UnitOf(offset[0], offset[1] + 14, offset[2]);
        spike.axis = axis.data();
        spike.shardValue = 17 * d;
        spike.startScale = {r, 0, r};
        spike.slideTexture = true;
        spike.finalScale = {r, h, r};
        // The returned pointer is not needed; if the crystal fails, its companion effects are
        // still spawned.
        SpawnIceSpike(spike);
        SpawnIceSpikeSet({.base = spike.base,
                          .radius = r,
                          .height = h,
                          .life = spike.life,
                          .swirlWidth = 9 * d,
                          .flashSize = d});
    }
    PlaySoundEffect("ef376", 100, 0);
    PlaySoundEffect("ef051", 100, 0);
    PlaySoundEffect("ef095", 100, 0.8);
    PlaySoundEffect("ef376", 100, 0.8);
    if (extraSound != 0) PlaySoundEffect("ef806", 100, 0.8);
}

void SpawnEffect667(const float* position, float scale, std::int32_t extraSound) {
    const float d = scale / 6;
    for (int c = 0; c < 5; ++c) {
        float offset[3] = {0, 0, 0};
        // The first icicle falls on the point itself; the others alternate, odd ones towards
        // negative x and even ones towards positive x, with a random z on either side.
        if (c != 0) {
            offset[0] = (0.7f + 0.5f * U()) * scale;
            if (c % 2 == 1) offset[0] = -offset[0];
            offset[2] = (2 * U() - 1) * scale;
        }
        const float f = c == 0 ? 1.4f : 0.8f;
        // Lives step down from 1.6 to 1.2 s, so the central icicle, which is also the largest,
        // shatters last.
        const double life = 1.6 - 0.1 * c;
        const float drop = c == 0 ? 20 : 14 + 4 * U();
        const std::array<float, 3> ground = {position[0] + offset[0], position[1] + offset[1],
                                             position[2] + offset[2]};
        const float r = 4 * d * (0.9f + 0.2f * U()) * f;
        const float h = 12 * d * f;
        IceSpike spike;
        spike.base = {ground[0], ground[1] + drop, ground[2]};
        spike.life = life;
        spike.segments = 5;
        spike.shardValue = 17 * d;
        // Equal to the gradient's start of 255, so the icicle is as opaque at one pole as at the
        // other, unlike spikes using the default -240.
        spike.endAlpha = 255;
        spike.startScale = {0, 2 * kPi * U(), 0};
        spike.slideTexture = true;
        spike.finalScale = {r, h, r};
        // The model starts `drop` above the ground and this channel brings it down; no axis is
        // set, so the icicle is not laid along one.
        if (CEffectModel* icicle = SpawnIceSpike(spike))
            SetChannel(icicle->positionChannel, TweenVec3To, EaseDropHalf,
                       {ground[0], ground[1], ground[2]});
        // Uses the ground point, not the raised base of the spike, so the effects appear where the
        // icicle lands. They wait half its life and then run for a full one: for the first icicle
        // the glows last from 0.8 to 2.4 s.
        SpawnIceSpikeSet({.base = ground,
                          .radius = r,
                          .height = h,
                          .life = life,
                          .swirlWidth = 9 * d,
                          .flashSize = d,
                          .flashDelay = life / 2,
                          .glowDelay = life / 2});
    }
    PlaySoundEffect("ef376", 100, 0.55);
    PlaySoundEffect("ef051", 100, 0.55);
    PlaySoundEffect("ef095", 100, 1.1);
    PlaySoundEffect("ef376", 100, 1.1);
    if (extraSound != 0) PlaySoundEffect("ef806", 100, 1.1);
}

void SpawnEffect686(const float* position, float size) {
    for (int rock = 0; rock < 2; ++rock) {
        IceSpike spike;
        std::copy_n(position, 3, spike.base.begin());
        spike.life = 1.0;
        spike.segments = 5;
        spike.rings = 5;
        spike.yaw = 2 * kPi * U();
        spike.shardValue = 2 * size;
        spike.endAlpha = 255;
        // The rock's final size is drawn after its mesh is made.
        CEffectModel* model = SpawnIceSpike(spike);
        if (model != nullptr) {
            const float a = (0.9f + 0.2f * U()) * size;
            const float b = (0.9f + 0.2f * U()) * size;
            // Replaces the target set by SpawnIceSpike, which was the default `finalScale` of
            // zero. Width and depth share `a`, so the rock stays round about its height.
            SetChannel(model->scaleChannel, TweenVec3To, EaseQuickSqrt15, {a, b, a});
        }
        for (const std::uint32_t colour : {0xa0643296u, 0xa03232c8u}) {
            float dir[3];
            RandomDirection(dir);
            // The root pushes points outwards: a draw of 0.25 gives half of `size`, and with draws
            // up to 1 none lies further out than `size`.
            const float reach = std::sqrt(U()) * size;
            const float at[3] = {position[0] + dir[0] * reach, position[1] + dir[1] * reach,
                                 position[2] + dir[2] * reach};
            // Waits 0.1 s and lives 1.3 s, so the glow lasts until 1.4 s, beyond the rock's end at
            // 1.0 s.
            Glow(at, 0.5f * size, colour, 1.3, 0.1);
        }
        for (int flash = 0; flash < 2; ++flash) {
            float dir[3];
            RandomDirection(dir);
            const float reach = std::sqrt(U()) * 1.5f * size;
            const float at[3] = {position[0] + dir[0] * reach, position[1] + dir[1] * reach,
                                 position[2] + dir[2] * reach};
            SpawnCrossFlash(at, kFlashColour, 1.3, (0.5f + 0.5f * U()) * size, kPi / 4, 0.1);
        }
    }
    PlaySoundEffect("ef051", 100, 0.1);
    // Falls on the rocks' life of 1.0 s, when both shatter.
    PlaySoundEffect("ef095", 100, 1.0);
}

// Moves the point back by 1 along z whatever the scale, then hands the new effect to the caller
// without keeping it here.
efEffect::CGlaciation* SpawnEffect146(const EffectRequest& request) {
    const float at[3] = {request.position[0], request.position[1], request.position[2] - 1};
    return new efEffect::CGlaciation(at, request.scale, 1.3, 0);
}
