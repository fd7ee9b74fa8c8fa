/*
 * Builds four effects around a point out of timed billboards and flat ring meshes: a closing
 * vortex, a sphere and a ring of glowing balls, and a black hole. The three spawn functions run
 * once, set the channels and start times of their parts and keep no hold on them; staggering comes
 * from negative start times. CBlackHole stays alive as an effect instead: it makes its visible
 * parts on a single step and then lasts as long as its private carrier does.
 */
#include "effect/spells/vortex_orbs.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_resources.h"
#include "effect/engine/growth_curves.h"
#include "effect/engine/sound_effect.h"
#include "effect/ice_wind_stone/blizzard.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/lightning.h"
#include "effect/toolkit/particle_recipe.h"

namespace {

using namespace particle_recipe;

constexpr std::int32_t kLayer = 5;
// On the effect's own time; CBlackHole makes its visible parts on the step that crosses it.
constexpr double kLightAt = 0.01;

// Variants 1 to 6 give the same colour on both orbs; only 7 and the default differ, so each caller
// passes those two in. The top byte is the alpha: 0xa064f064 is a green at alpha 0xa0.
std::uint32_t SharedOrbColour(std::int32_t variant, std::uint32_t seventh,
                              std::uint32_t otherwise) {
    switch (variant) {
        case 1:
            return 0xe6c83232;
        case 2:
            return 0xff3232c8;
        case 3:
            return 0xa064f064;
        case 4:
            return 0xa0969632;
        case 5:
            return 0xf0643296;
        case 6:
            return 0xb4c86432;
        case 7:
            return seventh;
        default:
            return otherwise;
    }
}

// A registered billboard with the given start values, null when refused.
CBillboard* Particle(const char* texture, double life, const float* at, float half, float angle,
                     std::uint32_t colour, std::int32_t layer = kLayer) {
    return Register(texture, new CBillboard(life, Start(at, half, angle, colour), layer));
}

// The three rings of the orbs, each shown or hidden at random on every
// update.
void FlickeringRings(const float* at, float size, std::uint32_t colour, double life, bool depthTest,
                     double delay) {
    for (int i = 0; i < 3; ++i) {
        CBillboard* ring = Particle("circle_11", life, at, size, 0, colour);
        if (ring == nullptr) continue;
        SetChannel(ring->alphaChannel, TweenAlphaEnvelope, EaseRandomOnOff, {0}, {1.0f});
        ring->zEnable = depthTest ? 1 : 0;
        // Starting below zero makes the ring wait: with a delay of 0.4 and a life of 1.2 it ends
        // 1.6 s after the spawn.
        ring->time = -delay;
    }
}

}  // namespace

std::uint32_t OrbSphereColour(std::int32_t variant) {
    return SharedOrbColour(variant, 0xa0ffffff, 0xa0ffffff);
}

// Variant 7 gets the same blue as variant 2 here, while the sphere gives it the default white.
std::uint32_t OrbRingColour(std::int32_t variant) {
    return SharedOrbColour(variant, 0xff3232c8, 0xa06464c8);
}

// At a = 0 the point is already R away from `from`, so `from` is the centre and not the starting
// place. The fourth root pulls it in fast at first: at a = 1/16 half the radius is gone, while the
// bearing has turned only pi/64. At a = 1 it has made two full turns and sits H above the centre.
// The curve must not go below 0, where the roots give NaN.
bool AnimSpiralIn(float* out, const float* from, double time, double life, EaseFunction curve,
                  const float* argA, const float*) {
    const float a = curve(TweenProgress(time, life));
    const float h = argA[0] + 4 * kPi * a * a;
    const float r = argA[1] * (1 - std::sqrt(std::sqrt(a)));
    out[0] = from[0] + std::sin(h) * r;
    out[1] = from[1] + a * a * a * argA[2];
    out[2] = from[2] + std::cos(h) * r;
    return true;
}

// Rings, smoke and sparkles are all made in this one call, and their start times spread them out.
// The rings start 0.1 s apart and live 0.7 s, so the last runs from 0.9 to 1.6 s; the last smoke
// ends at about 1.78 s.
void SpawnEffect678(const float* position, float scale) {
    const float s = scale;
    for (int i = 0; i < 10; ++i) {
        SEffectModelParam param;
        std::copy_n(position, 3, param.position.begin());
        // The y scale of 0 flattens the cylinder: its radii 0.5 and 1.0 become a band from 2 * s
        // to 4 * s, which the scale channel then shrinks to a point.
        param.scale = {4 * s, 0, 4 * s};
        param.topColour = 0x506464c8;
        param.bottomColour = 0x783232c8;
        param.uvRect = {0, 0, 8, 1};
        auto* ring = new CEffectModel(0.7, param, kLayer);
        // Without a mesh the ring runs out its life unseen.
        if (!ring->mesh.CreateCylinder(32, 0.5f, 1.0f)) continue;
        GetEffectTexture(ring->texture, "effect06");
        SetChannel(ring->scaleChannel, TweenVec3To, EaseLinear, {0, 0, 0});
        SetChannel(ring->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.4f}, {0.9f});
        const std::array<float, 4> from = ColourFractions(0x506464c8);
        const std::array<float, 4> to = ColourFractions(0x783232c8);
        ring->mesh.SetColourGradient(from.data(), to.data(), EaseLinear);
        ring->time = -0.1 * i;
    }

    const float grey = 240.0f / 255.0f;
    // Six arms 60 degrees apart, with 50 puffs each, one every 0.02 s. The puffs of an arm follow
    // the same path, so the stagger alone draws them out into a spiral trail.
    for (int o = 0; o < 6; ++o) {
        for (int j = 0; j < 50; ++j) {
            const float k = (0.3f + 0.15f * U()) * s;
            const float phi = U() * kTwoPi;
            CBillboard* puff = Particle("smoke", 0.8, position, k, phi, 0x78f0f0f0, 2);
            if (puff == nullptr) continue;
            SetChannel(puff->positionChannel, AnimSpiralIn, EaseLinear,
                       {float(o) * kPi / 3, 6 * s, 5 * s});
            SetChannel(puff->sizeChannel, TweenVec2To, EaseSqrt, {1.5f * k, 1.5f * k});
            Envelope(*puff, 0.15f, 0.7f);
            const float g = (0.7f + 0.3f * U()) * grey;
            // The alpha target 120 / 255 equals the starting 0x78, so this channel changes only
            // the grey, by a factor of 0.7 to 1 for U() between 0 and 1.
            SetChannel(puff->colourChannel, TweenVec4To, EaseSquare, {g, g, g, 120.0f / 255.0f});
            puff->time = -0.02 * j;
        }
    }

    // Sparkle i stays where it is put, at the radius the spiral has for a = f, so later ones
    // appear nearer the axis and higher. For i = 24, f is 0.96: before the random factors the
    // radius is about 0.06 * s and the lift 4.8 * s, and it starts at 1.36 s.
    for (int i = 0; i < 25; ++i) {
        const float f = float(i) / 25;
        const float theta = U() * kTwoPi;
        const float rho = (1 - std::sqrt(std::sqrt(f))) * 6 * s * (0.9f + 0.2f * U());
        const float lift = (0.7f + 0.6f * U()) * 5 * s * f;
        const float w = (0.15f + 0.15f * U()) * s;
        const float at[3] = {position[0] + rho * std::cos(theta), position[1] + lift,
                             position[2] + rho * std::sin(theta)};
        CBillboard* sparkle = Particle("cross_01", 0.3, at, w, 0.7853982f, 0xffffffff);
        if (sparkle == nullptr) continue;
        Envelope(*sparkle, 0.4f, 0.6f);
        sparkle->zEnable = 0;
        sparkle->time = -(0.4 + 0.04 * i);
    }
    for (const char* sound : {"ef048", "ef075", "ef098", "ef112", "ef077"})
        PlaySoundEffect(sound, 100, 0);
}

// The balls light up one level after another but go out together: a wait of 0.4 * f plus a life of
// 1.6 - 0.4 * f is 1.6 s for each. At k = 15, f is 0.5, so the ball waits 0.2 s and lives 1.4 s.
// The rings keep to the same end with 0.4 s of delay and 1.2 s of life.
void SpawnEffect128(const float* position, std::int32_t variant, float scale) {
    const std::uint32_t colour = OrbSphereColour(variant);
    const float s = scale;
    for (int k = 0; k < 30; ++k) {
        const float f = float(k) / 30;
        // The latitude runs from -90 degrees to 84 degrees at k = 29, so no ball sits on the top
        // pole; at k = 0 the cosine is about zero and the six balls share the bottom one.
        const float alpha = f * kPi - kPi / 2;
        for (int j = 0; j < 6; ++j) {
            const float beta = float(j) * kPi / 3;
            const float at[3] = {position[0] + s * std::cos(alpha) * std::cos(beta),
                                 position[1] + s * std::sin(alpha),
                                 position[2] + s * std::cos(alpha) * std::sin(beta)};
            CBillboard* ball = Particle("ball_02", 1.6 - 0.4 * f, at, 0.2f * s, 0, colour);
            if (ball == nullptr) continue;
            Envelope(*ball, 0.1f, 0.9f);
            ball->time = -0.4 * f;
        }
    }
    FlickeringRings(position, s, colour, 1.2, false, 0.4);
    PlaySoundEffect("ef048", 100, 0);
    PlaySoundEffect("ef075b", 100, 0);
    PlaySoundEffect("ef228", 100, 0.4);
    PlaySoundEffect("ef109b", 100, 0.4);
}

void SpawnEffect688(const float* position, std::int32_t variant, float scale) {
    const std::uint32_t colour = OrbRingColour(variant);
    const SEffectCamera& camera = EffectCamera();
    // The camera's angles are read once, so the balls are placed to face the camera as it stood at
    // the spawn and do not follow it later.
    const gpu::Quaternion facing = gpu::QuaternionMultiply(
        gpu::QuaternionMultiply(gpu::QuaternionRotationAxis({0, 1, 0}, camera.yaw),
                                gpu::QuaternionRotationAxis(camera.viewRight, camera.pitch)),
        gpu::QuaternionRotationAxis(camera.viewDir, camera.roll));
    const gpu::Matrix turn = gpu::MatrixRotationQuaternion(facing);
    for (int i = 0; i < 60; ++i) {
        const float theta = float(i) / 60 * kTwoPi;
        const gpu::Vector3 d =
            gpu::Vec3TransformNormal({std::sin(theta), std::cos(theta), 0}, turn);
        const float at[3] = {position[0] + scale * d.x, position[1] + scale * d.y,
                             position[2] + scale * d.z};
        if (CBillboard* ball = Particle("ball_02", 0.6, at, 0.2f * scale, 0, colour))
            Envelope(*ball, 0.1f, 0.9f);
    }
    FlickeringRings(position, scale, colour, 0.6, true, 0);
}

namespace efEffect {

// The carrier is kept here and not passed to Register, so Update has to advance it. Its size grows
// from 0 to `size`.
CBlackHole::CBlackHole(const float* position_, float size_, double duration_, double startTime)
    : CEffect(kLayer, /*updateMask=*/1, /*drawMask=*/1, startTime, /*mode=*/5),
      duration(duration_),
      size(size_) {
    std::copy_n(position_, 3, position.begin());
    carrier = std::make_unique<CBillboard>(duration, Start(position_, 0, 0, 0xffffffff), kLayer);
    SetChannel(carrier->sizeChannel, TweenVec2To, EaseRoot16, {size, size});
}

bool CBlackHole::Update(double dt) {
    if (!carrier) return false;
    // A masked effect gets a step of 0: the carrier stands still, and the crossing test below
    // cannot pass, since it would need t to be both below kLightAt and not below it.
    const double d = (updateMask & EffectUpdateMask()) != 0 ? dt : 0.0;
    const double t = time;
    // `time` already includes this step, so the test passes once: a step from 0.008 to 0.018
    // crosses the mark, and the next one starts beyond it.
    if (t >= kLightAt && t - d < kLightAt) {
        CThunderBall::Create(position.data(), 1.1f * size, size / 15, 1, duration);
        if (CBillboard* disc = Particle("circle_19", duration, position.data(), 0, 0, 0xb4643296)) {
            SetChannel(disc->sizeChannel, TweenVec2To, EaseRoot16, {1.4f * size, 1.4f * size});
            Envelope(*disc, 0, 0.8f);
            disc->zEnable = 0;
        }
        for (int i = 0; i < 2; ++i) {
            CBillboard* ring =
                Particle("circle_02", duration, position.data(), 0, 0, 0xffffffff, 6);
            if (ring == nullptr) continue;
            SetChannel(ring->sizeChannel, TweenVec2To, EaseRoot16, {size, size});
            Envelope(*ring, 0, 0.8f);
            ring->zEnable = 0;
        }
    }
    // Moved by hand, as nothing else advances the carrier; the result of its Update then decides
    // when this effect ends.
    carrier->time += d;
    return carrier->Update(d);
}

// Uses the carrier as the last Update left it, so the area widens with its size channel.
void CBlackHole::CollectRecords(std::vector<SEffectRect>& records) {
    CollectCarrierRect(carrier.get(), records);
}

}  // namespace efEffect
