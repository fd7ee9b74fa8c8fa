// Rows that fire a shot or an arrow from the request's position to its
// second point; several ranges of effect numbers use them.
#pragma once

#include <cstdint>

#include "effect/table/effect_rows.h"
#include "effect/thunder_shots/arrow.h"

namespace effect_rows {

// A charged shot from the position to the second point; a nonzero height,
// or a fixed switch, picks blue.
template <void (*kSpawn)(const float*, const float*, float, std::uint8_t, double), int kBlue>
CEffect* ChargedShotRow(const EffectRequest& r) {
    const std::uint8_t blue = kBlue >= 0 ? std::uint8_t(kBlue) : (r.height != 0 ? 1 : 0);
    kSpawn(r.position.data(), r.secondPoint.data(), r.scale, blue, ValueOf(r));
    return nullptr;
}

// An arched shot over the midpoint raised by the height.
template <void (*kSpawn)(const float*, const float*, float, float, std::uint8_t, double),
          std::uint8_t kWeaponHit>
CEffect* ArchedShotRow(const EffectRequest& r) {
    kSpawn(r.position.data(), r.secondPoint.data(), r.height, r.scale, kWeaponHit, ValueOf(r));
    return nullptr;
}

// An arrow over the midpoint raised by the height with the given beam,
// trail, impact level and colour; `kMapleHit` adds the maple-leaf hit to its
// impact.
template <int kBeamTenths, int kTrailTenths, int kLevel, std::uint8_t kBlue, bool kMapleHit>
CEffect* ArrowRow(const EffectRequest& r) {
    const float* p = r.position.data();
    const float* q = r.secondPoint.data();
    const float apex[3] = {(p[0] + q[0]) / 2, (p[1] + q[1]) / 2 + r.height, (p[2] + q[2]) / 2};
    auto* arrow =
        new efEffect::CArrow(p, apex, q, r.scale, r.scale * float(kBeamTenths) / 10,
                             r.scale * float(kTrailTenths) / 10, 0, kLevel, kBlue, ValueOf(r));
    if (kMapleHit) arrow->mapleHit = 1;
    return nullptr;
}

}  // namespace effect_rows
