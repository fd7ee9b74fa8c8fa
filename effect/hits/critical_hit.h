// The critical blow: sparks gather into the target when it is made, then two
// quick cuts 0.14 s apart, each a streak and a ring across the camera-facing
// plane, a three-part flash and a scatter of sparks. Also the spark scatter
// on its own, which other hits share.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"
#include "effect/engine/effect_resources.h"

namespace efEffect {

class CCriticalHit : public CEffect {
public:
    static constexpr double kFirstCut = 0.01;
    static constexpr double kSecondCut = 0.15;

    // Layer 16, registered at once; makes the gathering sparks.
    CCriticalHit(const float* position, float size, std::uint32_t slashColour,
                 std::uint32_t flashColour);
    ~CCriticalHit() override;

    // One cut for each cut time the frame carries the time past; finished
    // with the second cut.
    bool Update(double dt) override;

    SEffectResources resources;  // "recite_0"
    std::array<float, 3> position;
    float size;
    std::uint32_t slashColour;
    std::uint32_t flashColour;
    std::int32_t hits = 0;

private:
    void MakeCut();
};

}  // namespace efEffect

// The three flashes of one cut of `hit`, sized by its size field.
void SpawnCriticalFlash(const efEffect::CCriticalHit& hit);

// 24 sparks flying out of `position` in random directions, up to 1.8 x
// `spread` far, in the colour's RGB with random alphas.
void SpawnBallScatter(const float* position, std::uint32_t colour, float spread);
