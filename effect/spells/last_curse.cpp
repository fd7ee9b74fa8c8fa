/*
 * Plays a timed curse through a single Update that works as a small timeline. The time window
 * covered by the current frame is compared with fixed marks, and the helper for each mark spawns
 * billboards, models or an explosion and then lets go of them. Before 3.0 a steady emission of
 * motes and streaks runs alongside the marks; after that the frames do one event or none. The
 * helpers share the position, the scale and the stage flag, and they depend on Update to call them
 * in order.
 */
#include "effect/spells/last_curse.h"

#include <algorithm>
#include <cmath>

#include "effect/engine/effect_class_kit.h"
#include "effect/engine/sound_effect.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/explosion.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "effect/toolkit/screen_fades.h"

namespace efEffect {

namespace {

using namespace particle_recipe;

constexpr std::int32_t kLayer = 2;
constexpr std::uint32_t kDark = 0xff141450;
// Both are on the doubled clock: 3.0 is 1.5 s of frames and 6.5 is 3.25 s.
constexpr double kGatherEnd = 3.0;
constexpr double kEnd = 6.5;

// The doubled clock crossed `mark` in this update.
bool Crossed(double before, double now, double mark) {
    // The window is open at its start and closed at its end, so neighbouring frames cannot both
    // claim a mark. With windows 0.97 to 1.0 and 1.0 to 1.03, the mark 1.0 fires in the first
    // alone.
    return before < mark && mark <= now;
}

}  // namespace

// The position is copied, so the caller's array may go away after construction.
CLastCurse::CLastCurse(const float* position_, float scale_)
    : CEffect(16, /*updateMask=*/1, /*drawMask=*/1, 0, 5), scale(scale_) {
    std::copy_n(position_, 3, position.begin());
}

bool CLastCurse::Update(double dt) {
    time += dt;
    const double now = time;
    // The window reaches back two steps because the clock moves by 2 * dt per frame. With dt =
    // 0.016 and now = 1.01 it starts at 0.978, so the mark at 1.0 falls inside. Using one dt here
    // would leave gaps in which marks are lost.
    const double before = now - 2 * dt;
    if (before < kGatherEnd) {
        Gather(now, before);
        // The glows are tested before the stage changes, so a long frame that crosses both 0.5 and
        // 1.0 still spawns them. The whirl test comes last so that streaks start in the same frame
        // that sets the stage.
        if (stage == 0 && Crossed(before, now, 0.5)) Glows();
        if (stage == 0 && Crossed(before, now, 1.0)) stage = 1;
        if (stage == 1) Whirl(now, before);
        if (Crossed(before, now, 1.0) || Crossed(before, now, 2.0))
            PlaySoundEffect("ef104", 100, 0);
        return true;
    }
    // One event per frame: a frame over several marks runs only the first.
    if (Crossed(before, now, 3.8) || Crossed(before, now, 3.9) || Crossed(before, now, 4.0)) {
        ClosingRing();
        PlaySoundEffect("ef082", 100, 0);
        return true;
    }
    if (Crossed(before, now, 4.5)) {
        Blast();
        return true;
    }
    if (Crossed(before, now, 5.5)) {
        CScreenFade::Create(0xff000000, 1.5, 0.333, 0.666);
        return true;
    }
    return now < kEnd;
}

void CLastCurse::Gather(double now, double before) {
    const float s = scale;
    // The step passed is the doubled one, matching the clock, so the 0.03 interval is about 0.015
    // s of frame time.
    for (std::int64_t k = EmissionTicks(now, now - before, 0.03); k > 0; --k) {
        const double life = 0.8 + 0.19999999999999996 * Unit();
        const float size = (1.8f + 1.8f * U()) * s;
        const float reach = (10 + 5 * U()) * s;
        const float azimuth = kTwoPi * U();
        const float elevation = kTwoPi * U();
        float d[3];
        DirectionFromAngles(azimuth, elevation, d);
        // Motes start 10 to 15 times the scale away and end on the target itself, which is why the
        // tween's goal is the bare position.
        const float from[3] = {position[0] + reach * d[0], position[1] + reach * d[1],
                               position[2] + reach * d[2]};
        CBillboard* mote = NewBillboard("ball_02", life, Start(from, size, 0, 0xc8141450), kLayer);
        if (mote == nullptr) continue;
        SetChannel(mote->positionChannel, TweenVec3To, EaseSquare,
                   {position[0], position[1], position[2]});
        Envelope(*mote, 0.2f, 0.9f);
    }
}

void CLastCurse::Glows() {
    for (const float grow : {5.0f, 10.0f}) {
        CBillboard* glow =
            NewBillboard("ball_03", 4.2, Start(position.data(), 0, 0, kDark), kLayer);
        if (glow == nullptr) continue;
        SetChannel(glow->sizeChannel, TweenVec2To, EaseSqrt, {grow * scale, grow * scale});
        Envelope(*glow, 0.4f, 0.9f);
    }
}

void CLastCurse::Whirl(double now, double before) {
    // The base width grows with the clock: at scale 1 it is 2.5 when now is 1 and about 3.33 when
    // now is 3. The growth term is added to the scale, not multiplied by it, so small curses widen
    // relatively more.
    const auto w0 = static_cast<float>(((now - 1) / 6 + scale) * 2.5);
    const float under[3] = {position[0], position[1] - 2 * scale, position[2]};
    std::int64_t k = 0;
    for (std::int64_t ticks = EmissionTicks(now, now - before, 0.3); ticks > 0; --ticks) {
        // The counter k advances even when a streak is refused, and a tick adds two, so a pair
        // keeps one streak turning each way.
        for (int pair = 0; pair < 2; ++pair, ++k) {
            const double life = 1.0 + 0.30000000000000004 * Unit();
            const float w = (0.9f + 0.200000048f * U()) * w0;
            SBillboardParam start = Start(under, 0.5f * w, 0, 0, 0xc8141450);
            start.anchor = {0, -1};
            CBillboard* streak = NewBillboard("ball_02", life, start, kLayer);
            if (streak == nullptr) continue;
            SetChannel(streak->sizeChannel, TweenVec2To, EaseLinear, {1.25f * w, 5 * w});
            SetChannel(streak->angleChannel, TweenFloatTo, EaseSqrt, {k % 2 == 0 ? -kPi : kPi});
            Envelope(*streak, 0.4f, 0.9f);
        }
    }
}

void CLastCurse::ClosingRing() {
    const float s = scale;
    SEffectModelParam param;
    param.position = position;
    // The zero y scale flattens the cylinder into a disc-like ring, which then shrinks from 40
    // times the scale to nothing in 0.5 s.
    param.scale = {40 * s, 0, 40 * s};
    param.topColour = kDark;
    param.bottomColour = 0x00141450;
    param.uvRect = {0, 0, 8, 1};
    auto* ring = new CEffectModel(0.5, param, kLayer);
    if (!ring->mesh.CreateCylinder(32, 0.3f, 1.0f)) {
        // Without a mesh there is nothing to draw, so the model is removed here instead of being
        // left to live out its 0.5 s.
        delete ring;
        return;
    }
    GetEffectTexture(ring->texture, "effect06");
    SetChannel(ring->scaleChannel, TweenVec3To, EaseSquare, {0, 0, 0});
    SetChannel(ring->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.3f}, {1.0f});
    // Opaque dark blue inside, clear outside.
    const float inside[4] = {20 / 255.0f, 20 / 255.0f, 80 / 255.0f, 1};
    const float outside[4] = {20 / 255.0f, 20 / 255.0f, 80 / 255.0f, 0};
    ring->mesh.SetColourGradient(inside, outside, EaseLinear);
    ring->faceCamera = 1;
    ring->zEnable = 0;
}

void CLastCurse::Blast() {
    const float s = scale;
    const float* p = position.data();
    // Two level flashes that thin out.
    for (const float height : {1.0f, 4.0f}) {
        CBillboard* flash =
            NewBillboard("ball_02", 2.0, Start(p, 120 * s, height * s, 0, kDark), kLayer);
        if (flash != nullptr) SetChannel(flash->sizeChannel, TweenVec2To, EaseLinear, {120 * s, 0});
    }
    if (CBillboard* core = NewBillboard("ball_03", 2.0, Start(p, 15 * s, 0, kDark), kLayer))
        Envelope(*core, 0, 0.2f);
    // The halo keeps widening from 30 to 36 times the scale while its height falls to zero, so it
    // collapses into a line.
    if (CBillboard* halo = NewBillboard("ball_03", 2.0, Start(p, 30 * s, 0, kDark), kLayer))
        SetChannel(halo->sizeChannel, TweenVec2To, EaseLinear, {36 * s, 0});
    SpawnBillboardPop("circle_17", p, 0.6, 60 * s, 0xc8141450, kLayer);
    SpawnBillboardPop("ring00", p, 2.0, 50 * s, 0x64000000, kLayer);
    const float above[3] = {p[0], p[1] + 5 * s, p[2]};
    new CExplode(above, /*puffScale=*/10 * s, /*innerRadius=*/0, /*outerRadius=*/40 * s,
                 /*ball=*/0, kDark, /*group=*/1, /*depthTest=*/1, /*duration=*/3.0);
    for (const char* sound : {"ef929", "ef078", "ef079"}) PlaySoundEffect(sound, 100, 0);
}

}  // namespace efEffect
