// The sword technique effects: the swing (glowing arcs and rising sparks in
// front of the attacker, optionally with a triple lightning strike along the
// blade), the light pillar with four falling bolts and a column of rings,
// and the great pillar that also throws lightning out from the target. Each
// draws nothing itself: it spawns particles, models and bolts on its time
// line and ends. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"

// The pillars' and glows' curve: up over the first 0.05, held at 1 up to
// 0.7, then down to 0 at 1.
float CurveRiseHoldFall(double x);

class CBillboard;

// One tall smoke wisp on layer 5: it rises by `rise` over its life while
// it widens 2.4 times and stretches `heightFactor` times taller. Null when
// its layer refuses it.
CBillboard* SpawnRisingSmokePuff(const float* position, std::uint32_t colour, double life,
                                 float size, float rise, float heightFactor);

namespace efEffect {

class CSwordSkill final : public CEffect {
public:
    // Layer 16, registered at once; plays the swing sounds. `facing` is the
    // yaw (0 faces +z, a quarter turn +x).
    CSwordSkill(const float* position, float size, float reach, float facing,
                std::uint8_t lightning);
    // Three arcs 0.1 s apart, sparks from 0.1 s on, the strike once at
    // 0.1 s; false from 0.6 s.
    bool Update(double dt) override;

    std::array<float, 3> position;
    float size;
    float reach;  // height of the arcs and sparks
    float facing;
    std::uint8_t lightning;
    std::uint32_t arcCount = 0;
};

class CPillarSkill7 final : public CEffect {
public:
    // Layer 16, registered at once. The pillar, glows, bolts and sounds wait
    // `delay` seconds; variant 0 is the warm set, any other the cool one.
    CPillarSkill7(const float* position, float size, std::uint8_t variant, double delay);
    // Puffs at 0.01 s, a ring every 0.1 s; false on the ninth ring.
    bool Update(double dt) override;

    double life = 1.3;
    std::array<float, 3> position;
    float size;
    std::uint8_t variant;
    std::uint32_t ringCount = 0;
    std::uint8_t depthTest = 0;
};

class CGreatPillar final : public CEffect {
public:
    // Layer 16, registered at once; the pillar, glows, bolts, puffs and
    // sounds start at once.
    CGreatPillar(const float* position, float size);
    // A ring every 0.08 s, radiating lightning every 0.02 s; false on the
    // twentieth lightning tick.
    bool Update(double dt) override;

    double life = 1.0;
    std::array<float, 3> position;
    float size;
    std::uint32_t tickCount = 0;
};

// The beam skill: a light beam from the target's feet, glowing discs on
// the ground, flared tubes stacking up and a ring of tall smoke wisps.
class CSwordSkill04 final : public CEffect {
public:
    // Layer 16, registered at once; beam, discs and sounds at once.
    CSwordSkill04(const float* position, float size);
    // A tube every 0.1 s (false on the sixth, the frame's smoke skipped),
    // a smoke wisp every 0.01 s.
    bool Update(double dt) override;

    double duration = 1.0;
    std::array<float, 3> position;
    float size;
    std::int32_t tubesMade = 0;
};

}  // namespace efEffect
