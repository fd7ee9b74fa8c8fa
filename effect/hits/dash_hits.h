// Dash hits: a spinning wind streak flies from a fighter's start to a
// target over the travel time and the target bursts as it arrives, in a
// plain form with impact flashes or in the weapon-hit form. The burst
// strike is a heavier strike that waits out its delay and then lays its
// whole burst in one update. Everything ages on its own.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"

namespace efEffect {

class CBurstStrike final : public CEffect {
public:
    // Layer 16, registered at once, bursting `delay` seconds later.
    CBurstStrike(const float* position, float size, double delay);
    // Lays the burst; always false.
    bool Update(double dt) override;

    double duration = 1.0;
    std::array<float, 3> position;
    float size;
};

}  // namespace efEffect

// A "wind_00" streak of size `size` spinning three turns from `from` to
// `to` over `life`, starting `delay` seconds later.
void SpawnWindDash(const float* from, const float* to, float size, std::uint32_t colour,
                   double life, double delay);
// The streak over `travel` seconds and the strike at `to` as it arrives;
// `blue` recolours the plain form, `weaponForm` strikes with the weapon hit
// (which has no blue form); "ef907" at once.
void SpawnDashHit(const float* from, const float* to, float size, bool blue, bool weaponForm,
                  double travel);
// The blue dash; a size of 0 means 5.
void SpawnBlueDashHit(const float* from, const float* to, float size, bool weaponForm,
                      double travel);
