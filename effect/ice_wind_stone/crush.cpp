/*
 * Plays a rock's whole life from a single clock, split between two methods. Draw holds the
 * timetable: it lifts the rock, throws both showers, fades the mesh and finally releases it.
 * Update advances the break animation once Draw has set `animating`, and ends the effect when it
 * finds the mesh gone. SpawnCrushRock ties construction and mesh loading together, which has to
 * happen before the first update. The grid functions at the end only choose places, sizes and
 * start times for such rocks.
 */
#include "effect/ice_wind_stone/crush.h"

#include <algorithm>
#include <cmath>

#include "effect/engine/scissor_reach.h"
#include "effect/engine/sound_effect.h"
#include "effect/hits/ball_bursts.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"
#include "graphics/device/d3d_mesh.h"
#include "graphics/device/d3d_object.h"
#include "graphics/device/device_state_records.h"

namespace efEffect {

namespace {

using namespace particle_recipe;

constexpr std::int32_t kParticleLayer = 5;
constexpr double kSoundTime = 0.01;
// After the first shower: the second shower comes 0.8 s later, the fade
// starts 1.8 s later and the rock is gone 2.3 s later.
constexpr double kSecondShower = 0.8;
constexpr double kFadeStart = 1.8;
constexpr double kGone = 2.3;
constexpr std::uint32_t kFlameColour = 0x64c85032;

// A flame tube rising round the rock, fading out towards its top.
void SpawnFlameTube(const float* at, float sx, int i) {
    // For sx = 1 the three tubes get w = 9, 7.2 and 5.4. The y scale shrinks from w to w / 2 while
    // x and z open from 0 to 3 sx, so the tube starts as a line and widens.
    const float w = static_cast<float>(5 - i) / 5 * 9 * sx;
    SEffectModelParam param;
    std::copy_n(at, 3, param.position.begin());
    param.scale = {0, w, 0};
    param.angle = kTwoPi * U();
    param.topColour = param.bottomColour = kFlameColour;
    param.uvRect = {0, 0, 4, 1};
    auto* tube = new CEffectModel(1.5, param, kParticleLayer);
    if (!tube->mesh.CreateCylinder(12, 1.3f + static_cast<float>(i) / 15, 1.0f)) {
        delete tube;
        return;
    }
    GetEffectTexture(tube->texture, "effect09");
    tube->cullCCW = 0;
    // Clears only the alpha byte, 0x64c85032 becoming 0x00c85032: the colour stays the same over
    // the height while the opacity runs out at the top.
    tube->param.topColour &= 0x00FFFFFFu;
    SetChannel(tube->scaleChannel, TweenVec3To, EaseRoot4, {3 * sx, w / 2, 3 * sx});
    SetChannel(tube->angleChannel, TweenFloatTo, EaseLinear, {param.angle + 0.15707964f});
    SetChannel(tube->alphaChannel, TweenAlphaEnvelope, EaseSquare, {0.2f}, {0.6f});
}

}  // namespace

// `rise` is taken from the argument because the member `scale` is not filled until the body runs.
// The flash and tubes are spawned here, before there is a mesh, so they appear even if the model
// then fails to load.
CCrush::CCrush(const float* position_, const float* scale_)
    : CEffect(/*layer=*/0, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      spin(kTwoPi * U()),
      rise(-2 * scale_[1]) {
    std::copy_n(position_, 3, position.begin());
    std::copy_n(scale_, 3, scale.begin());
    const float raised[3] = {position[0], position[1] + 1, position[2]};
    const float sx = scale[0];
    SpawnPrimitivePop("circle_18", raised, 1.5, 5 * sx, 0xf0c86432, kParticleLayer);
    for (int i = 0; i < 3; ++i) SpawnFlameTube(raised, sx, i);
}

CCrush::~CCrush() {
    ReleaseD3DObject(mesh);
    resources.Clear();
}

bool CCrush::Update(double dt) {
    // True in the one update that passes 0.01 s. A rock whose clock was set back to a negative
    // time therefore makes its sound after the delay, not when it is created.
    if (time >= kSoundTime && time - dt < kSoundTime && soundSwitch != 0) {
        PlaySoundEffect("ef073", 100, 0);
        PlaySoundEffect("ef060", 100, 0);
    }
    if (mesh == nullptr) return false;
    if (animating != 0) animationTime += dt;
    return true;
}

// Fragments from random points of the disc of radius sx round the raised
// foot (pushed 1.6 sx further out with `ringOffset`), thrown up by `rise`
// (in units of sx) under gravity.
void CCrush::ThrowFragments(int count, bool ringOffset, float riseBase) const {
    const float sx = scale[0];
    for (int n = 0; n < count; ++n) {
        const float theta = kTwoPi * U();
        // Without a square root the points crowd towards the centre instead of covering the disc
        // evenly.
        const float distance = U() * sx;
        float at[3] = {position[0] + distance * std::cos(theta), position[1] + 1,
                       position[2] + distance * std::sin(theta)};
        if (ringOffset) {
            // A second, independent angle: the fragment is pushed 1.6 sx in any direction, so it
            // ends up between 0.6 and 2.6 sx from the centre.
            const float phi = kTwoPi * U();
            at[0] += 1.6f * sx * std::cos(phi);
            at[2] += 1.6f * sx * std::sin(phi);
        }
        const float size = (0.15f + 0.35f * U()) * sx;
        // Gives 140 to 254, which fits the alpha byte it is shifted into.
        const std::uint32_t alpha = 140 + vessik::core::random_u32() % 115;
        const double life = 0.8 + 0.3999999999999999 * Unit();
        CBillboard* fragment = Register(
            "ball_02",
            new CBillboard(life, Start(at, size, 0, alpha << 24 | 0xc86432), kParticleLayer));
        if (fragment == nullptr) continue;
        const float azimuth = kTwoPi * U();
        const float elevation = kTwoPi * U();
        float d[3];
        DirectionFromAngles(azimuth, elevation, d);
        const float k = 1.8f - 1.4f * U();
        const float m = 1 + U();
        // With sx = 2, riseBase = 6 and d[1] = 0 the upward part lies between 12 and 24. It grows
        // with sx while the pull of -30 does not, so bigger rocks throw higher.
        const float up = sx * (riseBase + riseBase * U() + k * d[1]);
        SetChannel(fragment->positionChannel, TweenVec3Ballistic, EaseLinear,
                   {sx * k * d[0] * m, up, sx * k * d[2] * m}, {0, -30, 0});
        Envelope(*fragment, 0, 0.7f);
    }
}

// Needs a mesh: the pointer is followed without a test, and Draw calls this only after its own
// null check.
void CCrush::SetMeshAlpha(std::int32_t alpha) const {
    ApplyAlphaData data;
    data.alpha = alpha;
    EnumMeshContainers(nullptr, mesh->frame_root, &ApplyMeshAlpha, &data);
}

bool CCrush::Draw() {
    const double t = time;
    const double T = breakTime;
    // Releasing the mesh is also the signal to Update, which returns false once the pointer is
    // null.
    if (t >= T + kGone) {
        ReleaseD3DObject(mesh);
        return false;
    }
    if (mesh == nullptr) return true;

    // Held at 1 after breakTime, so the rock rests. With scale y = 4, rise is -8: halfway through
    // (u = 0.5) the offset is 0.75 * -8 = -6, at the end 0, less the constant 2.4.
    const float u = static_cast<float>(std::min(1.0, t / T));
    mesh->translation = {position[0], position[1] + (1 - u * u) * rise - 0.6f * scale[1],
                         position[2]};
    mesh->scale = {1.2f * scale[0], 1.2f * scale[1], 1.2f * scale[2]};
    mesh->rotation = {0, spin, 0};
    mesh->flags |= kObjectRebuildRoot;

    // Both showers in order, even when one frame passes both times.
    if (broken == 0 && t >= T) {
        broken = 1;
        ThrowFragments(24, /*ringOffset=*/true, 6);
    }
    // Setting the flag also starts animationTime running in Update, so the break animation begins
    // with this shower.
    if (animating == 0 && t >= T + kSecondShower) {
        animating = 1;
        const float raised[3] = {position[0], position[1] + 1, position[2]};
        SpawnPrimitivePop("circle_11", raised, 0.7, 8 * scale[0], 0xc8c86432, kParticleLayer);
        ThrowFragments(12, /*ringOffset=*/false, 8);
        if (soundSwitch != 0) {
            PlaySoundEffect("ef060", 100, 0);
            PlaySoundEffect("ef061", 100, 0);
        }
    }

    mesh->SetAnimation(0, 0);
    // The rocks share one model, so each draw sets the pose from this rock's own time, as it does
    // the place and scale above; until the second shower that time is 0.
    mesh->Update(animating != 0 ? animationTime : 0);
    // Decides only whether to render; showers, sounds and the timetable go on for a rock out of
    // view.
    const bool shows = ScissorReach().MayShow(*mesh);

    if (t < T + kFadeStart) {
        // Full alpha is written again at each draw because the model is shared and another rock
        // may have left it half faded.
        SetMeshAlpha(255);
        if (shows) mesh->Render();
        return true;
    }
    // Half a second from 1 to 0: with T = 0.15 the fade starts at 1.95 s, t = 2.2 gives 0.5 and
    // alpha 127, and 0 is reached at 2.45 s, just when the mesh is released.
    const double fade = std::clamp(1 - 2 * (t - (T + kFadeStart)), 0.0, 1.0);
    SetMeshAlpha(static_cast<std::int32_t>(fade * 255));
    vessik::graphic::state_stack_t states;
    states.render(gpu::kRsAlphaBlendEnable, 1);
    states.render(gpu::kRsAlphaTestEnable, 0);
    states.render(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
    states.render(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
    // A see-through rock that wrote depth would hide whatever is drawn behind it later.
    states.render(gpu::kRsZWriteEnable, 0);
    if (shows) mesh->Render();
    return true;
}

CCrush* SpawnCrushRock(const float* foot, float size) {
    const float at[3] = {foot[0], foot[1] - size, foot[2]};
    const float scale[3] = {2 * size, 4 * size, 2 * size};
    auto* rock = new CCrush(at, scale);
    GetEffectObject(rock->mesh, "crush_break", "crush_break");
    return rock;
}

}  // namespace efEffect

namespace {

void PlayImpactSounds() {
    for (const char* sound : {"ef073", "ef810", "ef803", "ef806"}) PlaySoundEffect(sound, 100, 0);
}

}  // namespace

void SpawnCrushCross(const float* position, float size, double delay) {
    const float c = size / 10;
    ForEachDiamondCell(position, 1, c, [&](const SDiamondCell& cell) {
        SpawnBallBurst(cell.point, /*depthTest=*/0, 4 * c, 8 * c, /*red=*/0, 0.3,
                       -0.02 * cell.row - delay);
        // With size 12 the centre rock gets 1.5 and its four neighbours 1.
        const float k = size / 12 * (1.5f - 0.5f * static_cast<float>(cell.Distance()));
        efEffect::SpawnCrushRock(cell.point, k)->time = -delay;
    });
}

void SpawnCrushDiamond(const float* position, float size) {
    const float c = size / 10;
    ForEachDiamondCell(position, 2, c, [&](const SDiamondCell& cell) {
        // The factors are 1.5, 1 and 0.5 for distances 0 to 2. A radius of 3 would bring the outer
        // rocks to size 0, so radius and factor have to change together.
        efEffect::SpawnCrushRock(cell.point,
                                 (1.5f - 0.5f * static_cast<float>(cell.Distance())) * c);
    });
    PlayImpactSounds();
}

void SpawnCrushField(const float* position, float size) {
    const float c = size / 12;
    ForEachDiamondCell(position, 3, c, [&](const SDiamondCell& cell) {
        // Starts from 2 so that the outermost cells, at distance 3, still get 0.5 c.
        efEffect::SpawnCrushRock(cell.point,
                                 (2.0f - 0.5f * static_cast<float>(cell.Distance())) * c);
    });
    PlaySoundEffect("ef077", 90, 0);
    PlayImpactSounds();
}
