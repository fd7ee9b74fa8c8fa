// The great thunder spell: a conductor that fires four spiral thunder beams
// 0.2 s apart, each turned 10 degrees further, sets off two thunder bombs and
// two explosions at 1.4 s and ends at 3.2 s; and the bomb, which for 0.7 s
// crawls lightning over a sphere, shoots radial bolts and sprays sparks
// after a flat shock wave at its start.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "effect/engine/billboard.h"
#include "effect/engine/effect_list.h"

namespace efEffect {

class CPlanetThunderSpark : public CEffect {
public:
    // Layer 5, not in the effect list: its holder advances, steers and
    // deletes it. Fires the first beam and plays the start sounds.
    CPlanetThunderSpark(const float* position, double startTime);

    // Fires the remaining beams and the bombs; false from the first update
    // whose time is at or past the end (also when the time stood still
    // while the holder's group was masked), or at once without a timer.
    bool Update(double dt) override;
    // The timer's rectangle, unshrunk.
    void CollectRecords(std::vector<SEffectRect>& records) override;

    std::unique_ptr<CBillboard> timer;  // never registered nor drawn
    std::array<float, 3> position;
    std::uint32_t beamCount = 0;  // beams fired so far

private:
    void FireBeam();
};

class CThunderBomb : public CEffect {
public:
    // Layer 16, registered at once; the shock wave, and its sounds when the
    // wave was made.
    CThunderBomb(const float* position, float scale);

    // The arcs, bolts and sparks of this frame's ticks; false once the
    // bomb's time reaches its life.
    bool Update(double dt) override;

    double life = 0.7;
    std::array<float, 3> position;
    float scale;

private:
    void CrawlingArc(double t);
    void RadialBolt();
    void Spark(std::int64_t tick);
};

}  // namespace efEffect
