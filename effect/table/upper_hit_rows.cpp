/*
 * Builds upper hits, blood and poison bubbles from a request. The upper hit and the side thunder
 * hit are handed back to the caller, while the other rows return null. The row templates have
 * their bodies here and are only declared in the header, so other sources can use just the
 * argument sets instantiated at the end.
 */
#include "effect/table/upper_hit_rows.h"

#include <cmath>

#include "effect/thunder_shots/lightning_volt.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_spawners.h"

namespace effect_rows {

template <std::uint8_t rising, std::uint8_t orange>
CEffect* UpperHitRow(const EffectRequest& r) {
    return new efEffect::CUpperHitEx(r.position.data(), r.angles[0], r.scale, rising, orange);
}

CEffect* ThunderSideHitRow(const EffectRequest& r) {
    return SpawnThunderSideHit(r);
}

template <std::uint8_t blue>
CEffect* FramedUpperHitRow(const EffectRequest& r) {
    const float* p = r.position.data();
    const float s = r.scale;
    // The `blue` argument picks this colour, the hit burst, the ring burst's colour and the look
    // of the upper hit, so one instance stays in one colour family.
    const std::uint32_t ring = blue != 0 ? 0x646464c8 : 0x64c86432;
    SpawnBillboardPuff("circle_11", p, 0.4, 3 * s, ring, 5);
    if (CBillboard* late = SpawnBillboardPuff("circle_11", p, 0.4, 3 * s, ring, 5))
        late->time = -0.08;
    // Twice as wide as the coloured rings: a scale of 2 gives 12 against their 6.
    SpawnBillboardPuff("circle_04", p, 0.4, 6 * s, 0x64ffffff, 5);
    if (blue != 0)
        SpawnBlueHitBurst(p, s, 0);
    else
        SpawnFireHitBurst(p, s, 0, 0);
    SpawnRingBurst(p, blue != 0 ? 0xc85a5ae6 : 0xdcc85032, s, 2, 1.0f, 0);
    new efEffect::CUpperHitEx2(p, s, blue);
    return nullptr;
}

template <int divisor>
CEffect* BloodSplashRow(const EffectRequest& r) {
    // The division is done in floating point, so a scale of 2 with divisor 3 gives about 0.67. A
    // divisor of 0 must not be instantiated.
    battle_effects::SpawnBloodSplash(r.position.data(), r.scale / divisor);
    return nullptr;
}

CEffect* BloodBlotRow(const EffectRequest& r) {
    SpawnBloodBlot(r.position.data(), r.scale);
    return nullptr;
}

template <std::uint32_t colour>
CEffect* BubblePoisonRow(const EffectRequest& r) {
    const float direction[3] = {std::sin(r.angles[0]), 0, std::cos(r.angles[0])};
    new efEffect::CBubblePoison(r.position.data(), direction, r.scale, colour);
    return nullptr;
}

// A new argument set needs a line here and its extern twin in the header; without the
// instantiation its users fail to link.
template CEffect* UpperHitRow<1, 1>(const EffectRequest&);
template CEffect* UpperHitRow<0, 1>(const EffectRequest&);
template CEffect* UpperHitRow<0, 0>(const EffectRequest&);
template CEffect* FramedUpperHitRow<0>(const EffectRequest&);
template CEffect* FramedUpperHitRow<1>(const EffectRequest&);
template CEffect* BloodSplashRow<1>(const EffectRequest&);
template CEffect* BloodSplashRow<3>(const EffectRequest&);
template CEffect* BubblePoisonRow<0xc832c832>(const EffectRequest&);
template CEffect* BubblePoisonRow<0xc8c86432>(const EffectRequest&);

}  // namespace effect_rows
