// Rows of flame columns lit one after another along the ground, and the
// single flame that throws up the smoke of one column. A ground flame is
// unregistered: its taker (a fire shot, or the holder of a dispatcher
// result) advances and deletes it. Its flames register themselves.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "effect/engine/billboard.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/effect_resources.h"

struct EffectRequest;

namespace efEffect {

class CGroundFlame : public CEffect {
public:
    CGroundFlame(const float* position, float step, float size, std::uint32_t colour,
                 std::uint32_t count, bool strong, double startTime);
    ~CGroundFlame() override;
    bool Update(double dt) override;
    // Every live column's rectangle, unshrunk.
    void CollectRecords(std::vector<SEffectRect>& records) override;

    SEffectResources resources;
    double columnLife = 0.8;
    double interval = 0.1;
    std::array<float, 3> position;  // the first column's foot
    float step;                     // column spacing factor; its sign is the direction along x
    float size;
    std::uint32_t colour;
    std::uint32_t lit = 0;
    std::uint32_t count;
    std::uint8_t strong;
    // Unseen carriers of the columns' rectangles; null once a column ended.
    std::vector<std::unique_ptr<CBillboard>> columns;

private:
    void LightColumn(double t);
};

// One column's fire: smoke particles thrown up every 0.03 s for 0.4 s.
class CFlame : public CEffect {
public:
    CFlame(const float* position, float width, float height, std::uint32_t colour);
    bool Update(double dt) override;

    double duration = 0.4;
    double particleLife = 0.4;
    double interval = 0.03;
    std::array<float, 3> position;
    float width;
    float height;
    std::uint32_t colour;
};

}  // namespace efEffect

// A ground flame from a request: |trunc(value)| columns from its position,
// spaced along x by its first angle (negated for a negative value).
efEffect::CGroundFlame* CreateGroundFlame(const EffectRequest& request, std::uint32_t colour,
                                          bool strong);

// A "smoke_00" puff thrown outwards in a random direction that slows
// sideways while it climbs; null when refused.
CBillboard* SpawnFlameParticle(const float* position, std::uint32_t colour, float width,
                               float height, double life);

// sqrt(x / 0.25) while x < 0.25, then 1: a column shooting up in the first
// quarter of its life, then holding.
float EaseQuickSqrt25(double x);
