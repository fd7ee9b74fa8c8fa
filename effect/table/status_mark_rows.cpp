/*
 * Starts status marks, bubbles, webs, rings and cures at a request's position and scale. Many rows
 * forward to one spawner; the healing, binding, bubble and blind rows combine several parts or add
 * their own sounds. The rows hold no state and return null, so the caller has no handle with which
 * to stop or move a mark. A row that adds sounds must not repeat those its spawner already plays.
 */
#include "effect/table/status_mark_rows.h"

#include <initializer_list>

#include "effect/engine/sound_effect.h"
#include "effect/marks/bubble_wind_marks.h"
#include "effect/marks/concentrate.h"
#include "effect/marks/web_ring_marks.h"
#include "effect/table/healing_rows.h"
#include "effect/toolkit/particle_spawners.h"

namespace effect_rows {

namespace {

void PlaySounds(std::initializer_list<const char*> names) {
    for (const char* name : names) PlaySoundEffect(name, 100, 0);
}

}  // namespace

CEffect* WhiteCureRow(const EffectRequest& r) {
    SpawnWhiteCure(r.position.data(), r.scale);
    return nullptr;
}

CEffect* FallingLightCureRow(const EffectRequest& r) {
    SpawnFallingLightCure(r.position.data(), r.scale);
    return nullptr;
}

CEffect* GreenBubbleBurstRow(const EffectRequest& r) {
    SpawnGreenBubbleBurst(r.position.data(), r.scale);
    return nullptr;
}

// The whirl plays the wind sounds itself; played again here at once they
// would fall in the sounds' repeat block.
CEffect* WindVortexRow(const EffectRequest& r) {
    // The height has a fixed part as well as a scaled one: a scale of 10 gives 11 + 3.3 = 14.3,
    // and a scale of 0 still gives 3.3.
    SpawnWindVortex(r.position.data(), r.scale, r.scale * 1.1f + 3.3f, /*delay=*/0);
    return nullptr;
}

CEffect* RedDownerRow(const EffectRequest& r) {
    SpawnRedDowner(r.position.data(), r.scale);
    return nullptr;
}

CEffect* OrangeDownerRow(const EffectRequest& r) {
    SpawnOrangeDowner(r.position.data(), r.scale);
    return nullptr;
}

CEffect* DownerSparklesRow(const EffectRequest& r) {
    SpawnDownerSparkles(r.position.data(), r.scale);
    return nullptr;
}

CEffect* HealingCureRow(const EffectRequest& r) {
    // The healing row is called directly as a function with the same request, so it reads
    // position, scale and value for itself. Its result is dropped, and this row returns null
    // whatever it gives.
    HealingRow<false, 9, 0xc86464c8, 0, false>(r);
    new efEffect::CCureBadStatus(r.position.data(), r.scale, 0x78ffffff, /*spread=*/1.0f);
    return nullptr;
}

CEffect* SpiderWebsRow(const EffectRequest& r) {
    SpawnSpiderWebs(r.position.data(), r.scale);
    return nullptr;
}

CEffect* BindingWebsRow(const EffectRequest& r) {
    const float* p = r.position.data();
    // The layers keep fixed ratios to the scale: at 2 the flashes measure 4, while the faint web
    // and the concentration lines get 16.
    SpawnBillboardPuff("circle_11", p, 0.4, r.scale * 2, 0x6487cdeb, 5);
    // The second flash starts 0.08 s behind the first through a negative time, set only if the
    // spawner returned a puff.
    if (CBillboard* late = SpawnBillboardPuff("circle_11", p, 0.4, r.scale * 2, 0x6487cdeb, 5))
        late->time = -0.08;
    SpawnBillboardPuff("s_spiderweb", p, 0.6, r.scale * 8, 0x28ffffff, 5);
    new efEffect::CConcentrate(p, r.scale * 8, 0.2f, 0x786464c8, 5, 0.15, 0.005);
    // This is the same call as in SpiderWebsRow, so a change to that spawner shows in both marks.
    SpawnSpiderWebs(p, r.scale);
    return nullptr;
}

CEffect* VioletBubbleBurstRow(const EffectRequest& r) {
    // The count stays at 60 whatever the scale, so a larger request does not ask for more bubbles.
    SpawnBubbleBurst(r.position.data(), 0xa0c86496, r.scale, 60);
    PlaySounds({"ef072", "ef098", "ef077b"});
    return nullptr;
}

CEffect* BlindRow(const EffectRequest& r) {
    new efEffect::CBatBlind(r.position.data(), r.scale, 0xa0c86432);
    // These are the violet bubble row's three sounds with "ef103" added.
    PlaySounds({"ef072", "ef103", "ef098", "ef077b"});
    return nullptr;
}

CEffect* ConvergingRingsRow(const EffectRequest& r) {
    SpawnConvergingRings(r.position.data(), r.scale);
    return nullptr;
}

CEffect* ShrinkingRingsRow(const EffectRequest& r) {
    SpawnShrinkingRings(r.position.data(), r.scale);
    return nullptr;
}

CEffect* PulsingRingsRow(const EffectRequest& r) {
    SpawnPulsingRings(r.position.data(), r.scale);
    return nullptr;
}

}  // namespace effect_rows
