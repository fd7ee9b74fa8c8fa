// The flying projectile of the ranged attacks: the arrow mesh flies from a
// start point over a middle point to an end point along two joined quadratic
// curves, turned along its path and rolling about its own axis. Kind 1 trails
// a glow and sparkles; kind 2 ends in an impact of sparks, a fire puff and a
// ground ring; kinds 0 and 1 rest 0.2 s at the end point.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "effect/engine/billboard.h"
#include "effect/engine/effect_list.h"
#include "platform/gpu/math.h"

class D3DObject;

namespace efEffect {

class CProjectile final : public CEffect {
public:
    static constexpr std::int32_t kPlain = 0;
    static constexpr std::int32_t kGlowing = 1;  // glow and a sparkle trail
    static constexpr std::int32_t kImpact = 2;   // bursts at the end point

    // Registered at once, on layer 5 for the glowing kind and layer 0
    // otherwise. `duration` is the flight in seconds; one that is not above
    // 0 (or not a number) arrives at the first update.
    CProjectile(std::int32_t kind, const float* start, const float* middle, const float* end,
                float scale, double duration);
    // A glowing projectile over the midpoint at 1.5 x `scale`; the effect
    // list owns it.
    static void CreateBetween(const float* start, const float* end, float scale, double duration);
    ~CProjectile() override;

    bool Update(double dt) override;
    bool Draw() override;

    // The point and the unit flight direction at the fraction u (0 to 1) of
    // the flight.
    void PathAt(float u, gpu::Vector3* point, gpu::Vector3* direction) const;

    std::int32_t kind;
    double duration;
    std::array<float, 3> start, middle, end;
    float scale;
    D3DObject* mesh = nullptr;  // "arrow01", one reference; null when it did not load
    float heightOffset = 3.0f;  // the lift along the mesh's up axis at the start
    gpu::Matrix world = gpu::MatrixIdentity();
    std::unique_ptr<CBillboard> glow;  // glowing kind only; drawn here, never registered

private:
    void PlayStartSounds() const;
    void Impact() const;
    void Trail(const gpu::Vector3& direction) const;
};

}  // namespace efEffect
