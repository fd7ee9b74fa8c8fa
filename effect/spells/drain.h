// Drains: a glowing head leaves a source in a random, mostly upward
// direction, bends towards a target and flies there trailing a tapering beam
// and dropping sparks. They come in volleys started 0.1 s apart; the rising
// motes mark the drained point.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/effect_list.h"

class CBillboard;
class CEffectBeam;

namespace efEffect {

class CDrain : public CEffect {
public:
    struct Colours {
        std::uint32_t beam, glow, spark;
    };
    static constexpr Colours kBlue{0xc82828b4, 0x78283cff, 0xa05050b4};
    static constexpr Colours kPurple{0xc8b428b4, 0x78ff3cff, 0xa0b450b4};
    static constexpr Colours kGreen{0xc828b428, 0x7828ff3c, 0xa050b450};

    // Layer 16, registered at once, running from `startTime` (below 0 a
    // delay). `direction` is the unit vector of the first flight.
    CDrain(const float* source, const float* target, const float* direction, float size,
           double homingRate, const Colours& colours, std::uint8_t colourSet, double startTime);
    // Makes the beam on its first run (retrying while it cannot be made),
    // steers and moves the head, adds trail points and sparks; false in the
    // update in which the head arrives.
    bool Update(double dt) override;

    std::uint8_t arrived = 0;
    double hold = 0.3;  // life of a trail point; the glow's fade after arrival
    std::array<float, 3> position;
    std::array<float, 3> target;
    std::array<float, 3> startDirection;
    float size;
    std::uint8_t colourSet;
    // Not owned: the beam is an effect of its own and ends itself once its
    // points have aged and its glow has faded.
    CEffectBeam* beam = nullptr;
    std::uint64_t beamSerial = 0;
    double homingRate;
    std::uint32_t beamColour, glowColour, sparkColour;
    // Owned by the beam, which draws it at its newest point; null without.
    CBillboard* glow = nullptr;

private:
    bool MakeBeam();
    void DropSpark();
};

}  // namespace efEffect

// Three drains 0.1 s apart from `source` to `target`, size 0.3 x scale, each
// with "ef048" as it starts; then "ef104".
void SpawnBlueDrain(const float* source, const float* target, float scale);
void SpawnPurpleDrain(const float* source, const float* target, float scale);
// As above after `delay` more seconds; then "ef098" and "ef103" at `delay`.
void SpawnBlueDrainDelayed(const float* source, const float* target, float scale, double delay);
void SpawnPurpleDrainDelayed(const float* source, const float* target, float scale, double delay);
void SpawnGreenDrainDelayed(const float* source, const float* target, float scale, double delay);
// Six purple drains of 0.15 x scale and homing rate 2 into the request's
// position, from that position moved by (value x the first angle, height,
// 0).
void SpawnSixDrains(const EffectRequest& request);

// 120 motes rising from a disc of radius `size` around `point`, one every
// 0.01 s; their alpha is 0.6 x alpha x alpha / 255 of `colour`.
void SpawnRisingMotes(const float* point, std::uint32_t colour, float size, std::int32_t layer);
void SpawnPurpleRisingMotes(const float* point, float size);
