// Ice needles bursting from the ground one after another: each needle is a
// fan of five crystal models that shoot up, glow, swirl with frost and
// shatter at the end of their life, with an invisible column billboard
// carrying its hit rectangle. The ice pillar stacks eighteen single needles
// from the top down under one hanging hit area. Neither draws anything
// itself.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "effect/engine/billboard.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/effect_resources.h"

class CEffectModel;
struct EffectRequest;

namespace efEffect {

class CIceNeedle : public CEffect {
public:
    static constexpr double kNeedleLife = 0.8;
    static constexpr double kInterval = 0.18;

    // Layer 5; registered in the effect list only when `registered`. At
    // least one needle; `lean` tilts the row and its needles sideways.
    CIceNeedle(const float* position, std::uint32_t count, bool registered, double startTime,
               float lean, float size);
    ~CIceNeedle() override;

    bool Update(double dt) override;
    // The rectangles of the column carriers still alive.
    void CollectRecords(std::vector<SEffectRect>& records) override;

    SEffectResources resources;
    std::array<float, 3> position;
    float lean;
    std::array<float, 3> direction;  // unit (lean, 3, 0)
    float size;
    std::uint32_t lit = 0;
    std::uint32_t count;
    // Owned, never registered nor drawn; null once ended.
    std::vector<std::unique_ptr<CBillboard>> columns;

private:
    void LightNeedle(double rowTime);
};

class CIceSpecial : public CEffect {
public:
    static constexpr double kDuration = 1.2;

    // Layer 5, not registered: the pillar's hit area hanging from `top`.
    CIceSpecial(double startTime, const float* top, float length, float width);

    bool Update(double dt) override;
    void CollectRecords(std::vector<SEffectRect>& records) override;

    std::array<float, 3> top;
    float length;
    float width;
    std::vector<std::unique_ptr<CBillboard>> columns;
};

}  // namespace efEffect

// An unregistered needle row from a request: |trunc(value)| needles leaning
// by the yaw, the other way for a negative value, of size `scale`.
efEffect::CIceNeedle* CreateIceNeedle(const EffectRequest& request);
// Eighteen registered needles in six rows from 30 scale above the point
// down to it, and the unregistered pillar hit area, which it returns.
efEffect::CIceSpecial* CreateIceSpecial(const EffectRequest& request);

// The end routine of a needle's crystals: shatters it, throws two darts and
// four shards (the end value scales them; 0 throws none). False.
bool BurstIceCrystal(CEffectModel* crystal);
