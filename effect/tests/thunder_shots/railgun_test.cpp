// The railgun: its sounds, flashes and volleys by duration, its beam, the
// muzzle rings and cylinders that stop at 90 % of its life, and its side.
#include "effect/thunder_shots/railgun.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/lightning.h"

namespace {

using efEffect::CRailgun;
using effect_testing::Listed;
using effect_testing::Particles;

// Layer 5 holds other billboards as well, so the cast keeps only those that are a CPrimitive.
std::size_t Rings() {
    std::size_t count = 0;
    for (CBillboard* particle : Particles(5))
        count += dynamic_cast<CPrimitive*>(particle) != nullptr;
    return count;
}

// Packs the gun's settings into the general request fields: value holds the life as float bits,
// height chooses the colour, with 1 for blue, and the first angle holds the side.
EffectRequest Request(float value, float height, float side) {
    EffectRequest request;
    request.id = 104;
    request.position = {1, 2, 10};
    request.scale = 1;
    request.value = std::bit_cast<std::uint32_t>(value);
    request.height = height;
    request.angles = {side, 0, 0};
    return request;
}

class RailgunTest : public effect_testing::EffectDeviceTest {};

TEST_F(RailgunTest, CurveRisesQuicklyHoldsAndFalls) {
    // The argument is the fraction of the life that has passed. The halves at 0.025 and 0.95 pin
    // both ramps: up within the first 0.05, down within the last 0.1.
    const std::pair<double, float> cases[] = {{0, 0},   {0.025, 0.5}, {0.05, 1},
                                              {0.9, 1}, {0.95, 0.5},  {1, 0}};
    for (const auto& [x, y] : cases) EXPECT_NEAR(RailgunCurve(x), y, 1e-5) << x;
}

TEST_F(RailgunTest, OneSecondMakesSevenSoundsFourVolleysAndABeam) {
    CEffect* made = CreateEffectById(Request(1.0f, 0, 1));
    const std::vector<CRailgun*> guns = Listed<CRailgun>();
    ASSERT_EQ(guns.size(), 1u);
    EXPECT_EQ(made, guns[0]);
    EXPECT_DOUBLE_EQ(guns[0]->life, 1.0);
    EXPECT_FLOAT_EQ(guns[0]->length, 150);
    // The request asks for z = 10, and the gun places itself one unit nearer, at z = 9.
    EXPECT_EQ(guns[0]->position, (std::array<float, 3>{1, 2, 9}));
    EXPECT_EQ(g_soundThrottle.size(), 7u);
    for (const char* sound : {"ef925b", "ef077c", "ef048", "ef082", "ef153", "ef810", "ef931"})
        EXPECT_TRUE(g_soundThrottle.contains(sound)) << sound;
    std::map<double, int> byStart;
    for (const CLightningRun* run : Listed<CLightningRun>())
        ++byStart[std::round(run->time * 100) / 100];
    // Four volleys 0.2 s apart, each four rows of two 0.02 s apart.
    std::map<double, int> expected;
    // The third row of the second volley, for example, has v = 1 and k = 2 and starts at -0.24.
    // Sixteen start times with two runs each make 32 runs.
    for (int v = 0; v < 4; ++v)
        for (int k = 0; k < 4; ++k) expected[std::round((-0.2 * v - 0.02 * k) * 100) / 100] = 2;
    EXPECT_EQ(byStart, expected);
}

TEST_F(RailgunTest, AShortShotStillMakesOneVolleyAndBlueChangesTheSounds) {
    CreateEffectById(Request(0.1f, 1, 1));
    // One volley is four rows of two runs. A life of 0.1 s is shorter than the 0.2 s between
    // volleys, yet the first volley still comes.
    EXPECT_EQ(Listed<CLightningRun>().size(), 8u);
    EXPECT_TRUE(g_soundThrottle.contains("ef925c"));
    EXPECT_TRUE(g_soundThrottle.contains("ef077d"));
    EXPECT_EQ(Listed<CRailgun>()[0]->blue, 1);
}

// Pairs come only during the first 90 % of the life, so 18 of them in 0.9 s make one per 0.05 s on
// average.
TEST_F(RailgunTest, CountsEighteenMuzzlePairsOverItsLife) {
    constexpr float kAt[3] = {0, 0, 10};
    auto* gun = new CRailgun(kAt, 1, 0, 1.0, 1, 150);
    std::size_t rings = 0, cylinders = 0;
    gun->time = 0;
    gun->Update(0);
    // Drive the gun alone, one hundredth at a time, counting what appears.
    int endedAt = 0;
    for (int step = 1; step <= 120 && endedAt == 0; ++step) {
        // Counts before and after each update, so only new effects are added up. Nothing updates
        // the rings and cylinders themselves, so none of them ends in between and spoils the
        // difference.
        const std::size_t ringsBefore = Rings(), cylindersBefore = Listed<CEffectModel>().size();
        // Slightly more than 0.01, so rounding in the sum cannot keep the clock under 1.0 at step
        // 100; step 99 is still at about 0.99.
        gun->time += 0.0100001;
        if (!gun->Update(0.0100001)) endedAt = step;
        rings += Rings() - ringsBefore;
        cylinders += Listed<CEffectModel>().size() - cylindersBefore;
    }
    EXPECT_EQ(rings, 18u);
    EXPECT_EQ(cylinders, 18u);
    EXPECT_EQ(endedAt, 100) << "ends with its timer at its life";
    // The gun was driven outside the list's own update, which would otherwise remove it when
    // Update returns false, so the test deletes it.
    delete gun;
}

TEST_F(RailgunTest, DirectionChoosesTheSide) {
    constexpr float kAt[3] = {0, 0, 10};
    struct Case {
        float direction;
        float anchor, angle;
    };
    // Only the sign counts: -1 takes one side, while 0 and 2 both take the other with the same
    // anchor and angle. Zero therefore belongs to the positive side.
    for (const Case c :
         {Case{-1, 1, 1.5707963f}, Case{0, -1, -1.5707963f}, Case{2, -1, -1.5707963f}}) {
        SCOPED_TRACE(c.direction);
        reset_effect_list_for_testing();
        auto* gun = new CRailgun(kAt, 1, 0, 1.0, c.direction, 150);
        EXPECT_FLOAT_EQ(gun->timer->anchor[0], c.anchor);
        const std::vector<CBillboard*> beam = Particles(5);
        ASSERT_EQ(beam.size(), 1u);
        EXPECT_NEAR(beam[0]->param.angle, c.angle, 1e-5);
        EXPECT_FLOAT_EQ(beam[0]->uvRectChannel.argA[1], -5) << "scrolls 5 heights a second";
    }
}

}  // namespace
