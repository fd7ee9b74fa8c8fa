/*
 * Each row hands the request's position, and in some rows its scale, to crush or ball burst
 * spawners, adds sounds where it has its own, and returns nullptr. The rows that lay several
 * bursts stagger them through the last argument, which grows more negative with each burst.
 */
#include "effect/table/crush_rows.h"

#include "effect/engine/sound_effect.h"
#include "effect/hits/ball_bursts.h"
#include "effect/ice_wind_stone/crush.h"

namespace effect_rows {

CEffect* CrushRockRow(const EffectRequest& r) {
    const float s = r.scale;
    SpawnBallBurst(r.position.data(), /*depthTest=*/1, 0.4f * s, 0.8f * s, /*red=*/0, 0.3, 0);
    // At scale 12 the rock gets 1.25 and the burst above gets 4.8 and 9.6.
    efEffect::SpawnCrushRock(r.position.data(), 1.25f * s / 12);
    PlaySoundEffect("ef060", 100, 0);
    PlaySoundEffect("ef061", 100, 0);
    return nullptr;
}

CEffect* CrushCrossRow(const EffectRequest& r) {
    SpawnCrushCross(r.position.data(), r.scale, 0.0);
    for (const char* sound : {"ef073", "ef810", "ef803", "ef806"}) PlaySoundEffect(sound, 100, 0);
    return nullptr;
}

CEffect* CrushDiamondRow(const EffectRequest& r) {
    SpawnCrushDiamond(r.position.data(), r.scale);
    return nullptr;
}

CEffect* CrushFieldRow(const EffectRequest& r) {
    SpawnCrushField(r.position.data(), r.scale);
    return nullptr;
}

CEffect* BallGridRotateHitRow(const EffectRequest& r) {
    SpawnBallGridRotateHit(r.position.data(), r.scale);
    return nullptr;
}

CEffect* BallBurstPairRow(const EffectRequest& r) {
    // The last argument is 0, then -0.02; the sizes are fixed, so the request's scale plays no
    // part.
    for (int k = 0; k < 2; ++k)
        SpawnBallBurst(r.position.data(), /*depthTest=*/0, 3.0f, 6.0f, /*red=*/0, 0.3, -0.02 * k);
    return nullptr;
}

CEffect* RingRotateHitRow(const EffectRequest& r) {
    SpawnRingRotateHit(r.position.data(), false);
    return nullptr;
}

CEffect* RedRingRotateHitRow(const EffectRequest& r) {
    SpawnRingRotateHit(r.position.data(), true);
    return nullptr;
}

CEffect* CircledRingRotateHitRow(const EffectRequest& r) {
    // The square's edge from (10, 0, 0) round through -z, 5 units a step.
    constexpr float kRing[16][2] = {
        {10, 0},  {10, -5}, {10, -10}, {5, -10}, {0, -10}, {-5, -10}, {-10, -10}, {-10, -5},
        {-10, 0}, {-10, 5}, {-10, 10}, {-5, 10}, {0, 10},  {5, 10},   {10, 10},   {10, 5}};
    const float* p = r.position.data();
    // The index k % 16 wraps, so (10, 0) is used at k = 0 with -0.04 and again at k = 16 with
    // -0.296; the last burst, k = 31, gets -0.536.
    for (int k = 0; k < 32; ++k) {
        const float at[3] = {p[0] + kRing[k % 16][0], p[1], p[2] + kRing[k % 16][1]};
        SpawnBallBurst(at, /*depthTest=*/0, 3.0f, 6.0f, /*red=*/0, 0.3, -0.016 * k - 0.04);
    }
    SpawnRingRotateHit(p, false);
    return nullptr;
}

}  // namespace effect_rows
