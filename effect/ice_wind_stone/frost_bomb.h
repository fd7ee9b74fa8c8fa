// The frost bomb, the ice-blue sister of the ember bomb: three rings slide
// in from the sides and merge on the target, it pulses once, and at three
// tenths of its duration it bursts into thirty-two blue flame columns and
// seven ice spikes, six leaning outwards around the centre and a thick one
// in the middle, each rising after its own delay. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"
#include "effect/engine/effect_resources.h"

namespace efEffect {

class CFrostBomb final : public CEffect {
public:
    // Layer 16, registered at once; lays the three approach rings, which
    // reach the centre by a fifth of `duration` (seconds).
    CFrostBomb(const float* position, float size, double duration);
    // The pulse at 0.2 of the duration; at 0.3 the columns, the spikes and
    // the sounds, and false.
    bool Update(double dt) override;

    double duration;
    std::array<float, 3> position;
    float size;  // radius of the outer circle of columns
};

// A column that throws one flame per 0.05 s boundary until its duration.
class CFrostBombFire final : public CEffect {
public:
    // Layer 16, registered at once.
    CFrostBombFire(double duration, const float* position, float size, std::uint32_t colour);
    bool Update(double dt) override;

    double duration;
    std::array<float, 3> position;
    float size;
    std::uint32_t colour;
};

// One ice spike: at its first 0.01 s boundary it plays its opening sounds
// and builds its crystal, swirls, glows, glints and cross flashes for the
// rest of its duration; it ends at its duration.
class CCrushIce final : public CEffect {
public:
    // The spike's table of the frost bomb: each spike's delay as a fraction
    // of the bomb's duration, its lean's angle and its thickness factor.
    struct TableRow {
        double delay;
        float angle;  // radians; kUpright for the middle spike
        float thickness;
    };
    static constexpr float kUpright = 3.40282347e+38f;  // the largest float: no lean
    static constexpr std::array<TableRow, 7> kBombSpikes{{{0.30, 1.0471976f, 0.4f},
                                                          {0.36, 3.1415927f, 0.4f},
                                                          {0.42, -1.0471976f, 0.4f},
                                                          {0.48, 2.0943952f, 0.4f},
                                                          {0.54, 0, 0.4f},
                                                          {0.62, -2.0943952f, 0.4f},
                                                          {0.82, kUpright, 0.6f}}};

    // Layer 16, registered at once; holds "ice_00", "cross_00" and
    // "wind_00" (each that loads) for its life. `direction` is a unit
    // vector; `last` 1 plays the closing sounds. A creator delays it by
    // writing a negative time.
    CCrushIce(const float* start, const float* direction, float size, std::uint8_t last,
              double duration);
    ~CCrushIce() override;
    bool Update(double dt) override;

    SEffectResources resources;
    double duration;
    std::array<float, 3> start;  // foot of the spike
    std::array<float, 3> direction;
    float size;  // thickness; the length is three times it
    std::int32_t spawnCount = 0;
    std::uint8_t last;

private:
    void Build();
};

}  // namespace efEffect
