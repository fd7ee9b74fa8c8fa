/*
 * Starts ice, petal, leaf, smoke and fire effects at a request's position. Some rows forward to a
 * single spawner, while others layer several spawns and sounds with delays, so one call sets up a
 * short sequence in full. The two gathering-fire rows read the request's scale and the others use
 * fixed sizes. The rows share no state, and each returns null, so the caller gets no handle to
 * what was started.
 */
#include "effect/table/ice_petal_rows.h"

#include <cmath>

#include "effect/engine/sound_effect.h"
#include "effect/fire/gathering_fire.h"
#include "effect/fire/smoke_cloud.h"
#include "effect/hits/sword_skills.h"
#include "effect/ice_wind_stone/ice_spike_clusters.h"
#include "effect/spells/petal_bursts.h"
#include "effect/toolkit/particle_spawners.h"
#include "effect/toolkit/smoke_effects.h"

namespace effect_rows {

CEffect* IceSpikeClusterRow(const EffectRequest& r) {
    SpawnIceSpikeCluster(r.position.data(), 0.6f, 0.9f, 0, 1.0f, 4.0f, 0);
    return nullptr;
}

CEffect* IceSpikeRingRow(const EffectRequest& r) {
    const float* p = r.position.data();
    SpawnIceSpikeCluster(p, 0.6f, 0.9f, 0, 1.0f, 4.0f, 0);
    for (int i = 0; i < 8; ++i) {
        // Steps of pi / 4 close the circle in eight: i = 0 lies 10 units along +x, i = 1 at about
        // (7.07, 7.07) and i = 2 along +z. The height stays that of the centre.
        const float a = static_cast<float>(i) * 3.14159265f / 4;
        const float at[3] = {p[0] + 10 * std::cos(a), p[1], p[2] + 10 * std::sin(a)};
        SpawnIceSpikeCluster(at, 0.3f, 0.9f, 0, 1.0f, 4.0f, 0);
    }
    PlaySoundEffect("ef806", 100, 0);
    PlaySoundEffect("ef803", 100, 0);
    for (const char* sound : {"ef095", "ef376", "ef806", "ef803"}) PlaySoundEffect(sound, 100, 0.8);
    return nullptr;
}

CEffect* IceSpikeTowerRow(const EffectRequest& r) {
    SpawnIceSpikeTower(r.position.data(), 1.0f, 0);
    return nullptr;
}

CEffect* RedKnifeFlurryRow(const EffectRequest& r) {
    SpawnRedKnifeFlurry(r.position.data());
    return nullptr;
}

CEffect* SakuraBlowRow(const EffectRequest& r) {
    SpawnSakuraBlow(r.position.data());
    return nullptr;
}

CEffect* SakuraKnifeFlurryRow(const EffectRequest& r) {
    SpawnSakuraKnifeFlurry(r.position.data());
    return nullptr;
}

CEffect* MapleHitRow(const EffectRequest& r) {
    SpawnMapleHit(r.position.data(), 5.0f);
    PlaySoundEffect("sb023", 100, 0);
    return nullptr;
}

CEffect* MapleBurstStackRow(const EffectRequest& r) {
    const float* p = r.position.data();
    for (int i = 0; i < 4; ++i) {
        // The bursts climb and wait together: i = 0 to 3 gives heights of 0, 0.8, 1.6 and 2.4 with
        // delays of 0, 0.1, 0.2 and 0.3.
        const float at[3] = {p[0], p[1] + 0.8f * i, p[2]};
        SpawnMapleBurst(at, 4.0f, 0.1 * i);
    }
    new efEffect::CSmokeBall(p, 1.5);
    return nullptr;
}

CEffect* SmokeCloudRow(const EffectRequest& r) {
    SpawnSmokeCloud(r.position.data());
    return nullptr;
}

CEffect* BlueMolotovStormRow(const EffectRequest& r) {
    SpawnBlueMolotovStorm(r.position.data());
    return nullptr;
}

CEffect* GatheringFireRow(const EffectRequest& r) {
    SpawnGatheringFire(r.position.data(), r.scale);
    return nullptr;
}

CEffect* GatheringFirePillarRow(const EffectRequest& r) {
    const float* p = r.position.data();
    // Only an exact 0 selects the default; a negative scale passes through. At the default of 6
    // the puffs measure 18 and 36 and the pillar gets 9.
    const float s = r.scale == 0 ? 6.0f : r.scale;
    SpawnBillboardPuff("circle_11", p, 0.4, 3 * s, 0x64c86432, 5);
    // The second of two equal puffs starts with a negative time, so it trails the first by 0.08 s.
    // The spawner's result is tested because there may be no puff to delay.
    if (CBillboard* late = SpawnBillboardPuff("circle_11", p, 0.4, 3 * s, 0x64c86432, 5))
        late->time = -0.08;
    SpawnBillboardPuff("circle_04", p, 0.4, 6 * s, 0x64ffffff, 5);
    new efEffect::CPillarSkill7(p, 1.5f * s, 0, 0);
    SpawnGatheringFire(p, s);
    return nullptr;
}

CEffect* MapleStormRow(const EffectRequest& r) {
    SpawnMapleStorm(r.position.data());
    return nullptr;
}

}  // namespace effect_rows
