// The beam head: a glowing head that flies straight from a start point to an
// end point in a given time, drawing a narrowing beam behind it and dropping
// sparks, and fades out on arrival. Beside it the shot that fires two heads
// at a target, the coloured explosion that meets them there, and the
// cross-shaped grid of impacts. Colours come from a kind: 1, 4, 5 and 7 have
// sets of their own, every other value takes the green one. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/effect_list.h"

class CEffectBeam;

namespace efEffect {

class CBeamHead final : public CEffect {
public:
    // Layer 16, registered at once, its time `startTime` (below 0 a delay).
    // The head starts at `start`; `tail` is the life of a beam point and the
    // fade of the glow after arrival, `flight` the time to reach `end`.
    CBeamHead(const float* start, const float* end, float size, double tail, double flight,
              std::int32_t kind, double startTime);

    // Makes the beam and its glow while it has none (true, nothing else,
    // while that fails); moves the head, adds its point to the beam and
    // drops at most one spark. False in the update in which the head
    // arrives, also at once for a flight of 0.
    bool Update(double dt) override;

    std::uint8_t arrived = 0;
    double tail;
    double flight;
    std::array<float, 3> current;
    std::array<float, 3> start;
    std::array<float, 3> end;
    float size;
    std::int32_t kind;
    // The trail, an effect of its own in the list that ends itself once its
    // glow has faded; not owned. Touched only while `beamSerial` says it is
    // still the beam this head made.
    CEffectBeam* beam = nullptr;
    std::uint64_t beamSerial = 0;

private:
    bool MakeBeam();
    void DropSpark();
};

}  // namespace efEffect

// The beam, glow and spark colours (ARGB) of a head of that kind.
struct SBeamHeadColours {
    std::uint32_t beam, glow, spark;
};
const SBeamHeadColours& BeamHeadColours(std::int32_t kind);

// Sparks and flashes at `position`, two heads of size 1.2 flying to `target`
// in `arrival` seconds, and the kind's explosion there when they arrive.
// The scale reaches only the explosion.
void SpawnBeamHeadShot(const float* position, const float* target, float scale, std::int32_t kind,
                       double arrival);
// Two puffs in the kind's colour, a white one and a CExplosion of palette
// `kind`, all starting after `delay` seconds.
void SpawnKindExplosion(const float* position, std::int32_t kind, float scale, double delay);
// Twelve impacts 5 units apart in a cross around `position` (10 units each
// way whatever the scale), the inner ones first, 0.1 s apart.
void SpawnCrossImpactGrid(const float* position, float scale);

namespace effect_rows {

CEffect* KindExplosionRow(const EffectRequest& request);  // kind 1 at the scale
// Two heads to the request's second point, its variant the kind and its
// value the flight time.
CEffect* BeamHeadShotRow(const EffectRequest& request);
CEffect* CrossImpactGridRow(const EffectRequest& request);

}  // namespace effect_rows
