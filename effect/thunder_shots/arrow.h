// The flying shot of the bow and gun skills: an arrow model (in the blue
// variant only its light) flies from a start point over an apex to a target
// along two joined quadratic curves, trailing a beam, wisps and sparks, and
// sets off an impact by its level at the target. The charged shots fly
// straight and carry 1 to 3 charge levels; the arched shots carry impact
// levels 1 to 3.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "effect/engine/billboard.h"
#include "effect/engine/effect_list.h"
#include "effect/toolkit/lightning.h"
#include "platform/gpu/math.h"

class D3DObject;

namespace efEffect {

class CArrow : public CEffect {
public:
    // Layer 5 with a beam or a charge, else layer 0; registered at once.
    CArrow(const float* start, const float* apex, const float* target, float size, float beamWidth,
           float trailWidth, std::int32_t charge, std::int32_t impactLevel, std::uint8_t blue,
           double life);
    ~CArrow() override;

    bool Update(double dt) override;
    bool Draw() override;

    // The point of the flight at the fraction f (0 to 1) of its time.
    std::array<float, 3> Curve(float f) const;

    D3DObject* model = nullptr;  // one reference; null in the blue variant
    double life;
    std::array<float, 3> start, apex, target;
    float size;
    float beamWidth;   // 0: no beam
    float trailWidth;  // 0: no wisps
    std::uint8_t blue;
    std::int32_t charge;
    std::int32_t impactLevel;
    std::unique_ptr<CEffectBeam> beam;  // out of the effect list, driven here
    std::unique_ptr<CBillboard> glow;   // drawn by the arrow
    gpu::Matrix world = gpu::MatrixIdentity();
    std::uint8_t impacted = 0;
    std::uint8_t weaponHit = 0;
    std::uint8_t mapleHit = 0;

private:
    void PlayLaunchSounds();
    void Impact();
    void AddTrail(double prev);
    void Pose(float f);
    void FlightSparks();

    std::array<float, 3> heading_{0, 1, 0};  // flight direction of the last pose
};

}  // namespace efEffect

// Charged shots flying straight from S to E with charges 1, 2 and 3.
void SpawnEffect069(const float* start, const float* target, float size, std::uint8_t blue,
                    double life);
void SpawnEffect070(const float* start, const float* target, float size, std::uint8_t blue,
                    double life);
void SpawnEffect071(const float* start, const float* target, float size, std::uint8_t blue,
                    double life);
// Arched shots over the midpoint raised by `height`, impact levels 1, 2 and
// 3; only the third reads the weapon-hit switch.
void SpawnEffect074(const float* start, const float* target, float height, float size,
                    std::uint8_t weaponHit, double life);
void SpawnEffect075(const float* start, const float* target, float height, float size,
                    std::uint8_t weaponHit, double life);
void SpawnEffect076(const float* start, const float* target, float height, float size,
                    std::uint8_t weaponHit, double life);
