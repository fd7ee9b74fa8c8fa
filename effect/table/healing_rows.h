// The healing rows of several ranges of effect numbers: one healing at the
// request's position with its scale as the spiral's radius.
#pragma once

#include <cstdint>

#include "effect/healing/healing.h"
#include "effect/table/effect_rows.h"

namespace effect_rows {

// The column is the request's value high, or twice its scale; sizes in
// tenths; with `kCentreFlash` a star flash of 3.6 x the scale.
template <bool kColumnFromScale, int kSizeTenths, std::uint32_t kColour, std::int32_t kBursts,
          bool kCentreFlash>
CEffect* HealingRow(const EffectRequest& r) {
    const float height = kColumnFromScale ? r.scale * 2 : ValueOf(r);
    new efEffect::CHealing(r.position.data(), r.scale, height, float(kSizeTenths) / 10, kColour,
                           kBursts, kCentreFlash ? r.scale * 3.6f : 0);
    return nullptr;
}

}  // namespace effect_rows
