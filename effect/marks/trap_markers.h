// The lasting floor markers a holder keeps: the glowing trap circle, a patch
// of twinkling stars, the dust column of an encounter point, the bubbling
// magic barrier and the placeholder smoke. None registers itself or ever
// ends: the dispatcher hands the object to its holder, which registers it
// (kept), moves and resizes it through SetPosition and SetParam1 (the size's
// float bits), recolours it through SetParam2 and fades it through
// SetParam3 (alpha 0 to 255; 0 stops the emission), and deletes it.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_class_kit.h"
#include "effect/engine/effect_resources.h"

namespace efEffect {

// The setters every marker shares; each only stores its value.
class CMarker : public CPointEffect {
public:
    CMarker(const float* position, float size, std::uint32_t colour);
    void SetParam1(std::uint32_t sizeBits) override;
    void SetParam2(std::uint32_t colour) override;
    void SetParam3(std::uint32_t alpha) override;

    float size;
    std::uint32_t colour;
    std::int32_t alpha = 255;
};

class CCircleTrap : public CMarker {
public:
    // Warms itself up: a second of emission at once, so that the circle
    // shows as if it had been running for a second.
    CCircleTrap(const float* position, float size);
    bool Update(double dt) override;

    SEffectResources resources;  // "ball_03"
    std::int32_t particleLayer = 5;
    std::uint8_t twinkle = 0;
};

class CTwinkle : public CMarker {
public:
    static CTwinkle* Create(const float* position, float size);
    bool Update(double dt) override;

    SEffectResources resources;  // "cross_00"
    std::int32_t particleLayer = 5;

private:
    CTwinkle(const float* position, float size);
};

// Four dust emitters stacked up the column; its alpha is stored only.
class CEncount : public CMarker {
public:
    CEncount(const float* position, float size);
    bool Update(double dt) override;
    void SetParam2(std::uint32_t) override {}
};

class CMagicBarrier : public CMarker {
public:
    CMagicBarrier(const float* position, float size, std::uint32_t colour);
    bool Update(double dt) override;

    std::int32_t particleLayer = 5;
};

// A smoke column of puffs thrown round a point. Only tests build it: the
// dispatcher's unknown numbers build nothing (see effect/toolkit/smoke_test.h).
class CSmokeTest : public CMarker {
public:
    static CSmokeTest* Create(const float* position, float size);
    bool Update(double dt) override;

    SEffectResources resources;  // "smoke_00"
    double rate = 1.0;

private:
    CSmokeTest(const float* position, float size);
};

}  // namespace efEffect

// The particles of a circle marker for the time between t - dt and t: floor
// shadows, turning rings, spreading discs, rising sparks and, with
// `twinkle`, star twinkles. A kind's k-th due emission of the frame is
// dt - k x its period old, so a long frame lays them out as if emitted on
// time.
void SpawnCircleMarkerParticles(const float* position, float radius, std::int32_t alpha,
                                std::uint32_t colour, std::int32_t layer, bool twinkle, double t,
                                double dt);

// One bubble of `barrier`, `time` seconds old.
void SpawnBarrierBubble(const efEffect::CMagicBarrier& barrier, double time);
