// Two status marks: the smoke that wells up round a unit for 1.2 s when an
// item fails (CBatFailItem), and the rain of glowing streaks that falls
// through a unit whose status is lowered (CDowner), with the spawners that
// colour the rain and add a shower of sparkles.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_class_kit.h"
#include "effect/engine/effect_list.h"

namespace efEffect {

// Registered on layer 16; one smoke trio per 0.02 s boundary crossed, and
// the failure sounds on the frame that crosses 0.01 s. Lives 1.2 s.
class CBatFailItem final : public CEffect {
public:
    static constexpr double kLife = 1.2;

    CBatFailItem(const float* position, float size, float rise, std::uint32_t smokeColour);
    bool Update(double dt) override;

    std::array<float, 3> position;
    float size;
    float rise;  // vertical factor of the smoke's offsets and fall
    std::uint32_t smokeColour;
};

// Registered on layer 16; plays "ef064" and "ef098" when made. One streak
// per 0.015 s boundary crossed; a streak that is refused still counts, and
// the update that reaches the sixtieth ends the rain there, dropping the
// frame's remaining ticks. Its holder may move it (SetPosition).
class CDowner final : public CPointEffect {
public:
    static constexpr std::int32_t kStreaks = 60;

    CDowner(const float* position, float height, float radius, std::uint32_t colour);
    bool Update(double dt) override;

    float height;  // unit of the fall: from 3 to 3.5 above to 1 to 1.5 below
    float radius;  // of the rain round the unit
    std::uint32_t colour;
    std::int32_t count = 0;  // streaks made or refused so far

private:
    void Streak();
};

}  // namespace efEffect

// One smoke trio welling up round `position`: the unit `direction` scaled
// by 1 to 3 `size`, raised by 5 `size` times `rise`, drifting back in and
// falling: the failed item's smoke and the poison cloud's smoke phase.
void SpawnWellingSmoke(const float* position, const float* direction, float size, float rise,
                       std::uint32_t colour);

// Downers in red and orange.
void SpawnRedDowner(const float* position, float size);
void SpawnOrangeDowner(const float* position, float size);
// 40 sparkles 0.02 s apart, lower and lower, then a violet downer.
void SpawnDownerSparkles(const float* position, float size);
