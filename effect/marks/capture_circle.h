// The capture circle: two rings of light turning opposite ways on the floor
// while balls of light fall into the circle and streaks fly in towards its
// rim. The rings come from CHokaku, the balls and streaks from
// SpawnHokakuSparks, which keeps nothing.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/effect_list.h"

namespace efEffect {

// Lays a flat turning ring every 0.1 s of its time until `duration`.
class CHokaku final : public CEffect {
public:
    // Layer 16, registered at once in a free slot. `spin` in radians a
    // second (its sign the turning direction), `duration` in seconds.
    CHokaku(const float* position, std::uint32_t colour, float spin, double duration, float size);
    // The rings due in this update all start at once with the same angle;
    // false once the time has reached `duration` (after that update's rings).
    bool Update(double dt) override;

    double duration;
    std::array<float, 3> position;  // the circle's centre on the floor
    float size;
    std::uint32_t colour;  // ARGB
    float spin;
};

}  // namespace efEffect

// The capture colour of element kind `kind` (1 to 7); grey for any other.
std::uint32_t CaptureColour(std::int32_t kind);

// Sixty balls falling into a circle of radius `size` round `position` and
// sixty streaks flying in to its rim, a pair every 0.01 s from `delay`
// seconds on; they start at 0.6 of the colour's alpha.
void SpawnHokakuSparks(const float* position, std::uint32_t colour, float size, double delay);

namespace effect_rows {

// The capture circle in the colour of the request's variant: the outer ring
// 1.3 times the scale at half the alpha, the inner one at the scale, and
// two waves of sparks half a second apart.
CEffect* CaptureCircleRow(const EffectRequest& request);

}  // namespace effect_rows
