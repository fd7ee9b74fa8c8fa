// The fire projectiles: a shot flying straight or on an arc that may light
// ground flames where it lands, fireballs flying along a direction until
// they meet the ground, and a fireball spiralling out on a vertical loop.
// Each flies an unseen carrier billboard along its path; a smoke trail on
// the same path is what shows, with rising smoke every 0.025 s. None
// registers itself: its taker adds the frame time to its time, calls its
// update and deletes it when that returns false.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "effect/engine/billboard.h"
#include "effect/engine/effect_list.h"
#include "effect/fire/ground_flames.h"

struct EffectRequest;

namespace efEffect {

// What the four projectiles share: path ends, size, colour and carrier.
class CFireProjectile : public CEffect {
public:
    double duration = 0;  // the carrier's and the trail's life
    std::array<float, 3> start{};
    std::array<float, 3> end{};
    float size;
    std::uint32_t colour;
    std::unique_ptr<CBillboard> carrier;  // never registered nor drawn

protected:
    CFireProjectile(float size, std::uint32_t colour, double startTime);
    // The trail and the carrier on the path `tween` (argA, argB) from
    // `start`, then the launch sounds.
    void Launch(BillboardTween tween, std::array<float, 3> argA, std::array<float, 3> argB,
                bool trailDepthTest, std::uint32_t carrierColour);
    // Advances the carrier by dt' and puffs smoke behind it; false once the
    // carrier's life is over (or there is none).
    bool Fly(double dt, bool smokeDepthTest);
    double FrameStep(double dt) const;
};

class CFireShoot : public CFireProjectile {
public:
    // A speed of 0 becomes 20 and a duration of 0 becomes 1 s. Facing 1
    // shoots along +x, -1 along -x. An arc height above 0 lands on the
    // ground.
    CFireShoot(const float* position, std::uint32_t colour, float speed, double duration,
               float arcHeight, bool flames, double startTime, float facing, float size);
    bool Update(double dt) override;
    // The carrier's shrunk rectangle while flying, then the burning flames'.
    void CollectRecords(std::vector<SEffectRect>& records) override;

    std::vector<std::unique_ptr<CGroundFlame>> groundFlames;
};

class CFireBall : public CFireProjectile {
public:
    // From `position` + (0, 0, -1) along the direction (dx, dy), 20 units per
    // second, clipped where it meets the ground. A level or rising
    // direction, or a start at or below the ground, has no fall: duration 0.
    CFireBall(const float* position, float dx, float size, std::uint32_t colour, float dy,
              double startTime);
    bool Update(double dt) override;
    void CollectRecords(std::vector<SEffectRect>& records) override;

protected:
    CFireBall(float size, std::uint32_t colour, double startTime);
    // Flies from `position` + (0, 0, -1) along (dx, dy) to the ground.
    void AimAtGround(const float* position, float dx, float dy);
};

// A fireball breathed downwards at the angle pi q, to the side of `side`.
class CFireBreath2 : public CFireBall {
public:
    CFireBreath2(const float* position, float side, float size, std::uint32_t colour,
                 float elevation, double startTime);
};

// One turn on a vertical circle in the x-y plane from elevation 2 pi q,
// the radius growing to 5 size over 3 s.
class CRotateFireBall : public CFireBall {
public:
    CRotateFireBall(const float* position, float turns, float size, double startTime);
};

}  // namespace efEffect

// Eight muzzle puffs, then a shot from the request: speed its value; with
// `arc` a duration of height / 10 on an arc its height high, else a
// duration of its height, straight.
efEffect::CFireShoot* CreateFireShoot(const EffectRequest& request, std::uint32_t colour, bool arc,
                                      bool flames);
// A shine flash, then a straight yellow shot without flames.
efEffect::CFireShoot* CreateFireShootFlash(const EffectRequest& request);
