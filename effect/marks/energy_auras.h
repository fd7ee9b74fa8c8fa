// The two endless auras a holder keeps: the energy ball, which keeps
// drawing sparks into itself and renewing four spinning discs in one of
// five colour sets, and the magma pool, which keeps popping rings and
// throwing lava blobs that fall back. The dispatcher hands them back
// unregistered; the holder moves them (SetPosition), runs them and deletes
// them. Neither ends by itself. Main thread only.
#pragma once

#include <cstdint>

#include "effect/engine/effect_class_kit.h"

namespace efEffect {

class CEnergyBall final : public CPointEffect {
public:
    // Layer 5, update group 1, time 0, not registered. `kind` 1, 4, 5 and 7
    // have their own colours; any other gives the green set.
    CEnergyBall(const float* position, float scale, std::int32_t kind);
    // Sparks every 0.02 s, a set of discs every 0.25 s; always true.
    bool Update(double dt) override;

    float scale;
    std::int32_t kind;

private:
    void Spark();
};

class CMagma final : public CPointEffect {
public:
    // Layer 5, update group 1, time 0, not registered.
    CMagma(const float* position, float scale);
    // Rings and eight blobs every 0.1 s; always true.
    bool Update(double dt) override;

    float scale;

private:
    void Blob(float r, float g);
};

}  // namespace efEffect
