// Rows of the effect numbers that start upper hits, poison bubbles and blood;
// several ranges of effect numbers use them.
#pragma once

#include <cstdint>

#include "effect/hits/upper_hits.h"
#include "effect/spells/poison_blood.h"
#include "effect/table/effect_rows.h"

namespace effect_rows {

// A request spawner that hands nothing back.
template <void (*spawn)(const EffectRequest&)>
CEffect* RequestSpawnerRow(const EffectRequest& r) {
    spawn(r);
    return nullptr;
}

// An upper hit pushed by the request's yaw (its facing), handed back.
template <std::uint8_t rising, std::uint8_t orange>
CEffect* UpperHitRow(const EffectRequest& r);

// The side thunder hit, handing back its lightning volt.
CEffect* ThunderSideHitRow(const EffectRequest& r);

// The impact frame (two rings, a white ring, a hit burst and a ring burst)
// under a straight upper hit: red for 0, blue for 1.
template <std::uint8_t blue>
CEffect* FramedUpperHitRow(const EffectRequest& r);

// A blood splash at the request's scale divided by `divisor`.
template <int divisor>
CEffect* BloodSplashRow(const EffectRequest& r);

CEffect* BloodBlotRow(const EffectRequest& r);

// A bubble stream along the level direction of the request's yaw.
template <std::uint32_t colour>
CEffect* BubblePoisonRow(const EffectRequest& r);

extern template CEffect* UpperHitRow<1, 1>(const EffectRequest&);
extern template CEffect* UpperHitRow<0, 1>(const EffectRequest&);
extern template CEffect* UpperHitRow<0, 0>(const EffectRequest&);
extern template CEffect* FramedUpperHitRow<0>(const EffectRequest&);
extern template CEffect* FramedUpperHitRow<1>(const EffectRequest&);
extern template CEffect* BloodSplashRow<1>(const EffectRequest&);
extern template CEffect* BloodSplashRow<3>(const EffectRequest&);
extern template CEffect* BubblePoisonRow<0xc832c832>(const EffectRequest&);
extern template CEffect* BubblePoisonRow<0xc8c86432>(const EffectRequest&);

}  // namespace effect_rows
