// Thrown weapons: a spear or sword picture (an animated sheet of eight cells)
// that rises from a start point to a hold point, waits there and is thrown in
// a straight line at an end point. On the way it may catch fire and trail
// smoke, at the throw it may leave ring-and-streak bursts at the hold point,
// and on arrival it may start a fire or a red ring hit. The effect owns its
// picture and draws it itself. Four spawners build volleys of them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/effect_list.h"
#include "effect/toolkit/billboard_variants.h"

namespace efEffect {

class CFireSpear final : public CEffect {
public:
    // Layer 2, update group 1, draw mask 1, appended to the list at once.
    // `texture` names the sprite sheet; the points are copied. The flight
    // takes rise + hold + thrown seconds; a burn time below 0 never burns.
    // An impact of 0 or less starts nothing on arrival.
    CFireSpear(const char* texture, const float* start, const float* holdPoint, const float* end,
               float size, float impact, std::int32_t burstCount, double rise, double hold,
               double thrown, double burnTime);
    ~CFireSpear() override;

    // False on the update whose time reaches the duration, after the impact.
    bool Update(double dt) override;
    // The spear sprite with lighting off and the world at identity; both
    // are given back afterwards.
    bool Draw() override;

    // The ring and five streaks at `spear`'s hold point facing its throw,
    // `delay` seconds late, the streaks in `colour`.
    static void SpawnThrowBurst(const CFireSpear& spear, double delay, std::uint32_t colour);

    // Where the spear is at flight fraction u (0 to 1).
    std::array<float, 3> PathAt(float u) const;
    // The flight fraction at effect time `t`: min(1, t / duration).
    float ProgressAt(double t) const;

    double duration;
    double burnTime;   // effect time of catching fire
    float riseShare;   // rise / duration
    float throwShare;  // (rise + hold) / duration: the moment of the throw
    std::array<float, 3> start, holdPoint, end;
    std::array<float, 3> direction;  // end - holdPoint as a unit vector (zero when they meet)
    float size;                      // the spear's length
    float impact;
    std::int32_t burstCount;
    bool burning;                      // burnTime >= 0
    std::unique_ptr<CPRSprite> spear;  // never registered with a manager

private:
    void Throw(std::uint32_t burstColour);
    void SmokeTrail(double dt, float u);
};

}  // namespace efEffect

// Nine burning spears raised in a half ring behind the caster and thrown one
// after another at `target`, each ending in a fire of size `impact`.
void SpawnSpearFan(const float* position, const float* target, float impact);
// One weapon of the sheet `texture` thrown from over the caster's shoulder.
void SpawnThrownWeapon(const char* texture, const float* position, const float* target);
// Thirty weapons fanning out 13 units above `position` and falling inwards
// around it; the spears end in a red ring hit of size `impact` when above 0.
void SpawnWeaponRain(const float* position, float impact);
// Sixty weapons raised into a cloud behind the caster and thrown onto a
// disc of radius 14 around `target`.
void SpawnWeaponVolley(const float* position, const float* target, float impact);

namespace effect_rows {

// One spear thrown from behind the caster with three throw bursts.
CEffect* FireSpearRow(const EffectRequest& request);
CEffect* WeaponRainRow(const EffectRequest& request);
CEffect* SpearFanRow(const EffectRequest& request);
CEffect* WeaponVolleyRow(const EffectRequest& request);
CEffect* ThrownSpearRow(const EffectRequest& request);  // "spear_n"
CEffect* ThrownSwordRow(const EffectRequest& request);  // "sword_n"

}  // namespace effect_rows
