// Rows of the floor markers their caller keeps (trap markers, the square
// trap, the flower light, the yin-yang aura) and of the talisman seals.
#pragma once

#include <cstdint>

#include "effect/engine/sound_effect.h"
#include "effect/marks/square_trap.h"
#include "effect/marks/trap_marker.h"
#include "effect/marks/yinyang.h"
#include "effect/table/effect_rows.h"

namespace effect_rows {

// An unregistered trap marker handed to the caller; `tall` is switched on
// after construction.
template <std::uint32_t colour, std::uint8_t twinkle, std::uint8_t dome, std::uint8_t tall>
CEffect* TrapMarkerRow(const EffectRequest& r) {
    auto* trap = new efEffect::CTrap(r.position.data(), colour, twinkle, dome, r.scale);
    trap->tall = tall;
    return trap;
}

// A square trap of the colour handed back to the caller, registered.
template <std::uint32_t kColour>
CEffect* SquareTrapRow(const EffectRequest& r) {
    return new efEffect::CSquareTrap(r.position.data(), r.scale, kColour);
}

inline CEffect* FlowerLightRow(const EffectRequest& r) {
    return new efEffect::CFlowerLight(r.position.data(), r.scale);
}

inline CEffect* YinyangRow(const EffectRequest& r) {
    return SpawnYinyang(r.position.data(), r.scale);
}

// `count` seals 0.08 s apart; a non-zero value makes them stick. The
// closing sounds wait for the first seal to land.
template <int count>
CEffect* TalismanSealRow(const EffectRequest& r) {
    const std::uint8_t stick = ValueOf(r) != 0 ? 1 : 0;
    const double landed = SpawnTalismanSeal(r.position.data(), r.variant, r.scale, stick, 0);
    for (int i = 1; i < count; ++i)
        SpawnTalismanSeal(r.position.data(), r.variant, r.scale, stick, 0.08 * i);
    PlaySoundEffect("ef037", 100, 0);
    if (stick != 0) {
        PlaySoundEffect("ef906", 90, landed);
        PlaySoundEffect("ef014", 100, landed);
    } else {
        PlaySoundEffect("se023", 100, landed);
    }
    return nullptr;
}

}  // namespace effect_rows
