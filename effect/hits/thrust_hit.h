// The hit of a thrust or a lunge: twisting cones, tube rings travelling
// along the thrust and a few tube flashes with ring billboards, in a red or a
// blue scheme; the spark-ball burst and the ice shards that frame it; and the
// white flare that a requester keeps. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "effect/engine/billboard.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/effect_resources.h"

namespace efEffect {

// The hit of a thrust: twisting cones, tube rings travelling along it and a
// few tube flashes with ring billboards, in a red or a blue scheme. The two
// kinds below differ only in their sound and the travelling rings' colour.
class CThrustHit : public CEffect {
public:
    static constexpr double kDuration = 0.35;
    // The most tube flashes; the limit is tested once per update, before its
    // ticks, so one long update may pass it.
    static constexpr std::int32_t kFlashLimit = 4;

    // False at 0.35 s, or at once when a mesh cannot be made (what was made
    // plays out).
    bool Update(double dt) override;

    SEffectResources resources;
    std::array<float, 3> position;
    std::array<float, 3> direction;
    float size;
    std::int32_t flashes = 0;
    std::uint8_t blue;

protected:
    // Layer 16, registered at once; takes its textures. `direction` is used
    // as given, not normalised: its length scales how far back the cones
    // start and how far the rings travel. `blue` 0 is the red scheme.
    // `ringEnd` is the travelling rings' last-ring colour (byte fractions).
    CThrustHit(const float* position, const float* direction, std::uint8_t blue, float size,
               const std::array<float, 4>& ringEnd);

private:
    bool SpawnCones();
    bool SpawnTravellingRing();
    bool SpawnFlash();

    std::array<float, 4> ringEnd_;
};

// Plays its two sounds; its travelling rings end blue in both schemes.
class CHitThrust2 final : public CThrustHit {
public:
    CHitThrust2(const float* position, const float* direction, std::uint8_t blue, float size);
};

// Silent (its spawners play the sounds); its travelling rings end in the
// scheme's colour.
class CHitThrust3 final : public CThrustHit {
public:
    CHitThrust3(const float* position, const float* direction, std::uint8_t blue, float size);
};

// A white flare the dispatcher hands back to the requester, which owns it:
// not in the effect list, it drives an owned billboard (never registered
// with a billboard manager) and reports its rectangle.
class CFlareBurst final : public CEffect {
public:
    // Layer 5's billboard of `life` seconds, half size (1.4, 1.2) x `size`,
    // pivot x -0.6 x `facing`. `startTime` below 0 delays the flare.
    CFlareBurst(const float* position, float facing, float size, double life, double startTime);
    // The billboard's update on the effect's frame time (0 when its update
    // group is masked out); false once the billboard ends.
    bool Update(double dt) override;
    void CollectRecords(std::vector<SEffectRect>& records) override;

    std::unique_ptr<CBillboard> billboard;
};

}  // namespace efEffect

// 24 thin spark streaks around the request's position, sized by its scale,
// each starting up to 0.2 s late, with two sounds.
void SpawnSparkBallBurst(const EffectRequest& request);
// Twelve ice shards flung out in the x-y plane, two sounds, a spark-ball
// burst and a blue thrust hit along (value, 0, 0) (the request's first
// angle, unnormalised) of half the scale, which it returns (the effect list
// holds it).
efEffect::CHitThrust2* SpawnIceThrustHit(const EffectRequest& request);
