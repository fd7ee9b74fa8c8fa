// Two glowing beams spiralling outwards from a centre in opposite
// directions, one and a half turns over the effect's life, with lightning
// crackling along the last stretch of both spirals and glow sparks
// twinkling on them; once the spirals are complete the beams fade on their
// own and the effect ends with them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "effect/engine/effect_list.h"
#include "effect/toolkit/lightning.h"

namespace efEffect {

class CThunderBeam : public CEffect {
public:
    // Layer 5, registered at once. `plainBolts` keeps the engine's bolt
    // picture; else the bolts use "thunder_04".
    CThunderBeam(const float* position, float width, float radius, float phase, std::uint8_t blue,
                 std::uint8_t plainBolts, double life);

    bool Update(double dt) override;
    bool Draw() override;

    // The offset of beam 0 from the centre at the fraction f of the spiral;
    // beam 1 is at minus this.
    std::array<float, 3> Spiral(float f) const;

    std::array<std::unique_ptr<CEffectBeam>, 2> beams;
    double life;
    std::array<float, 3> position;
    float width;
    float radius;
    float phase;
    std::uint8_t blue;
    std::uint8_t plainBolts;
    std::uint8_t spiralDone = 0;

private:
    static bool Alive(const CEffectBeam& beam);
    void AddTrail(double prev);
    // True when the last glow pair reached the spiral's end.
    bool Crackle(double t);
};

}  // namespace efEffect
