// The wind spells: a tornado standing on a point, a tornado sweeping
// sideways, and the sonic blast that draws wind rings in and bursts in three
// pulses. None draws itself: all that shows are the particles they spawn.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "effect/engine/billboard.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/effect_resources.h"

// Appends the carrier's rectangle with each side moved inwards by a fifth of
// its width or height; nothing without a carrier. The travelling effects
// whose hit area is an owned carrier report this.
void CollectShrunkCarrierRect(const CBillboard* carrier, std::vector<SEffectRect>& records);

namespace efEffect {

// A column of swirls rising from its foot, waisted in the middle, with rings
// closing on its centre; registered on layer 16.
class CTornado : public CEffect {
public:
    CTornado(const float* position, float radius, float height);
    ~CTornado() override;
    bool Update(double dt) override;

    SEffectResources resources;
    double rate = 1.5;  // the emission clock runs this much faster than the effect
    std::array<float, 3> position;
    std::array<float, 3> centre;
    float radius;
    float height;
    std::int32_t emitted = 0;
    std::int32_t total;
    std::int32_t withSound = 1;
};

// A tornado travelling 15 units along x times its direction at `speed`; an
// unseen carrier billboard gives its travel, its hit rectangle and its end.
class CMoveTornado : public CEffect {
public:
    // A speed of 0 or less takes 5 (three seconds of life).
    CMoveTornado(const float* position, float direction, float size, double speed,
                 double startTime);
    bool Update(double dt) override;
    // The carrier's rectangle shrunk by a fifth of its width and height on
    // each side.
    void CollectRecords(std::vector<SEffectRect>& records) override;

    float size;
    std::uint32_t colour = 0xa06464c8;
    std::unique_ptr<CBillboard> carrier;  // never registered nor drawn
};

// Wind rings closing on a point for 0.3 s, then a burst and three pulses
// 0.2 s apart; the strong kind adds spinning discs and a third sound.
class CWindSonic : public CEffect {
public:
    // `alpha` 0 to 1 scales every colour's alpha; `startDelay` holds it back.
    CWindSonic(const float* position, bool strong, float alpha, double startDelay, float size);
    ~CWindSonic() override;
    bool Update(double dt) override;

    SEffectResources resources;
    double chargeTime = 0.3;
    std::array<float, 3> position;
    float size;
    std::int32_t ringsEmitted = 0;
    // 0 before the burst, then 1 plus the pulses made.
    std::int32_t pulses = 0;
    std::uint32_t alpha;
    std::uint8_t discs;
    std::uint8_t extraSound;

private:
    std::uint32_t Alpha(std::uint32_t m) const { return (alpha * m) / 255; }
    void Burst();
    void Pulse();
    void SpawnDiscs();
};

}  // namespace efEffect

// A "wind_00" ring tilted slightly off the ground that orbits `position` at
// `orbitRadius` one turn a second from `startBearing` while drifting
// `travel` along x over its life; true when it was registered.
bool SpawnTravellingSwirl(const float* position, float startSize, float endSize, float orbitRadius,
                          float startBearing, float travel, double life);

void CreateWindSonic(const float* position, float scale);
void CreateWindSonicStrong(const float* position, float scale);
