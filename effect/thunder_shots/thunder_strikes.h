// The area thunder: bolts strike a 6 x 6 field of cells 6 units apart around
// a point, one strike per 0.01 s of effect time, each a triple bolt with a
// thunder ball and, every other strike, a ground ring, until every cell but
// the centre has been struck once. With its ground ring and the single
// strike the dispatcher starts on its own.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"

namespace efEffect {

class CThunder : public CEffect {
public:
    static constexpr int kSide = 6;
    static constexpr int kCentreCell = 21;  // row 3, column 3

    // Layer 16, registered at once; the centre cell counts as struck.
    CThunder(const float* position, float boltScale, float ringScale, float height);

    // One strike per 0.01 s crossed; false after the last free cell.
    bool Update(double dt) override;

    std::array<float, 3> position;
    float boltScale;
    float ringScale;
    std::array<std::int32_t, kSide * kSide> cells{};  // row-major; 1 = struck
    std::int32_t strikeCount = 1;
    float height;  // bolts start this far above the strike point

private:
    // The offset of a free cell, marked and counted; after 10000 draws that
    // all hit struck cells, a point on a disc of radius 18, not counted.
    std::array<float, 3> ChooseOffset();
};

}  // namespace efEffect

// A ground ring growing to size S and fading from 70 % of its life; false
// when its registration was refused.
bool SpawnThunderRing(const float* position, double life, float size, std::uint32_t colour);
// One blue thunder ball with its sound.
void SpawnEffect489(const float* position, float size);
