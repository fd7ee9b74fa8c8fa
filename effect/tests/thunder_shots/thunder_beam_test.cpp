// The spiral beams: their one and a half turns, the mirror beam, the end of
// the spiral phase and the end of the effect with its beams.
#include "effect/thunder_shots/thunder_beam.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effect/tests/effect_fixture.h"

namespace {

using efEffect::CThunderBeam;

constexpr float kAt[3] = {1, 2, 10};

class ThunderBeamTest : public effect_testing::EffectDeviceTest {};

TEST_F(ThunderBeamTest, BeamZeroTurnsOneAndAHalfTimesOutwards) {
    auto* effect = new CThunderBeam(kAt, 0.4f, 10, 0, 1, 1, 1.0);
    struct Case {
        float f;
        float x, z;
    };
    // Towards +z at the start, +x at a sixth, -z at the end at full radius.
    for (const Case c : {Case{0, 0, 0}, Case{1.0f / 6, 10.0f / 6, 0}, Case{1, 0, -10}}) {
        const std::array<float, 3> s = effect->Spiral(c.f);
        EXPECT_NEAR(s[0], c.x, 1e-4) << c.f;
        EXPECT_NEAR(s[2], c.z, 1e-4) << c.f;
    }
    const std::array<float, 3> early = effect->Spiral(0.01f);
    EXPECT_GT(early[2], 0) << "starts towards +z";
    EXPECT_NEAR(early[0], 0, 0.01f);
}

TEST_F(ThunderBeamTest, SpiralPhaseEndsAfterItsLifeAndTheEffectWithItsBeams) {
    auto* effect = new CThunderBeam(kAt, 0.4f, 10, 0, 0, 0, 1.0);
    const std::uint64_t serial = effect->serial;
    UpdateAllEffects(0);
    double t = 0;
    while (effect->spiralDone == 0 && t < 3) {
        UpdateAllEffects(0.05);
        t += 0.05;
    }
    EXPECT_GE(t, 1.0 - 1e-9);
    EXPECT_LE(t, 1.0 + 0.6 + 0.06 + 1e-9);
    // The mirror beam ends opposite the first.
    const std::array<float, 3>& a =
        effect->beams[0]->points[std::size_t(effect->beams[0]->lastIndex)];
    const std::array<float, 3>& b =
        effect->beams[1]->points[std::size_t(effect->beams[1]->lastIndex)];
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i] + b[i], 2 * kAt[i], 1e-4);
    for (int frame = 0; frame < 200 && effects_alive(effect, serial); ++frame)
        UpdateAllEffects(0.05);
    EXPECT_FALSE(effects_alive(effect, serial)) << "ends once both beams are bare";
}

}  // namespace
