// The snow storm blowing across a point: every 0.01 s four wind-driven ice
// streaks and one snow flake in a box around the point, for a fixed time,
// with an optional growing blue ring at its centre. A registered storm runs
// in the effect list; an unregistered one, handed to its holder, owns an
// invisible carrier billboard that gives it its hit rectangle and its end.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "effect/engine/billboard.h"
#include "effect/engine/effect_list.h"

// Appends the carrier's rectangle, unshrunk; nothing without a carrier. The
// storm and the other effects whose hit area is an owned carrier report this.
void CollectCarrierRect(const CBillboard* carrier, std::vector<SEffectRect>& records);

namespace efEffect {

class CBlizzard : public CEffect {
public:
    // Registered: layer 16 in the effect list, no carrier. Else layer 5,
    // unregistered, with a carrier living `duration`. The ring, unless
    // `noRing`, lives `duration` on its own.
    CBlizzard(const float* position, float size, float reach, bool registered, bool noRing,
              double duration, double startTime);

    bool Update(double dt) override;
    void CollectRecords(std::vector<SEffectRect>& records) override;

    std::unique_ptr<CBillboard> carrier;  // never registered nor drawn
    double duration;
    std::array<float, 3> position;
    float size;   // final half size of the ring and the carrier
    float reach;  // half extent of the storm box, scale of its streaks

private:
    void EmitStreaks(std::int64_t ticks);
    void EmitFlakes(std::int64_t ticks);
};

}  // namespace efEffect

// Two registered storms with rings of size 8 s and reaches 12 s and 15.6 s
// for 3 s, with three sounds.
void SpawnBlizzard(const float* position, float scale);
// Four registered storms with rings, with four sounds.
void SpawnBlizzard2(const float* position, float scale);
// SpawnBlizzard2's four storms without rings or sounds.
void SpawnBlizzard3(const float* position, float scale);
