// The fire storm's column, smoke and bursts per tick crossed and its end;
// the god power's gathering tubes, its single release, its balls and
// opening tubes.
#include "effect/fire/fire_storm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/engine/sound_throttle.h"
#include "effect/hits/thrust_hit.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"

namespace {

using efEffect::CFireStorm;
using efEffect::CGodPower;
using effect_testing::Listed;
using effect_testing::Particles;

// The three coordinates differ and none is zero, so a swapped axis or a position measured from the
// origin would miss the expected values below.
constexpr float kAt[3] = {10, 2, -30};

// Holds the helpers that tell the storm's particles apart by their traits, since swirls, tongues
// and sparks share layer 5. GodPowerTest derives from it to reuse Advance and the pinned random
// state.
class FireStormTest : public effect_testing::PinnedEffectTest {
protected:
    FireStormTest() : PinnedEffectTest({0x1357u, 0x2468u, 0x9abcu, 0xdef0u}) {}
    // Drives one effect alone, so what it makes stays as made.
    static bool Advance(CEffect* effect, double dt) {
        // The time moves before Update, so an update of dt covers the interval that ends at the
        // new time. The effects it makes are not updated here, so counts only grow until the list
        // is reset.
        effect->time += dt;
        return effect->Update(dt);
    }
    // The column's swirls: the only primitives on layer 5.
    static std::size_t Swirls() {
        std::size_t count = 0;
        for (CBillboard* b : Particles(5))
            if (dynamic_cast<CPrimitive*>(b) != nullptr) ++count;
        return count;
    }
    // The burst tongues: the only particles standing on their foot.
    static std::size_t Tongues() {
        std::size_t count = 0;
        for (CBillboard* b : Particles(5))
            if (b->param.anchor[1] == 1.0f) ++count;
        return count;
    }
};

// With no column steps the end rests on the 0.4 s tail alone: alive at 0.39 s, over at 0.41 s.
TEST_F(FireStormTest, ATinyStormMakesNoColumnAndEndsAfterFourTenths) {
    auto* storm = new CFireStorm(kAt, 1.0f / 40, 0);
    EXPECT_EQ(storm->stepsTotal, 0u);
    EXPECT_TRUE(Advance(storm, 0));
    EXPECT_TRUE(Advance(storm, 0.39));
    EXPECT_EQ(Swirls(), 0u);
    EXPECT_FALSE(Advance(storm, 0.02));
    delete storm;
}

TEST_F(FireStormTest, ColumnStepsAreFivePerTickCrossedAndNeverMoreThanLeft) {
    auto* storm = new CFireStorm(kAt, 1.6f, 0);
    ASSERT_EQ(storm->stepsTotal, 57u);
    ASSERT_TRUE(Advance(storm, 0));
    EXPECT_EQ(Listed<CEffectModel>().size(), 3u) << "three ground waves";
    for (const char* sound : {"ef077", "ef933", "ef803", "ef063", "ef064", "ef072"})
        EXPECT_TRUE(g_soundThrottle.contains(sound)) << sound;
    // The update at time 0 crosses no tick, so it makes only the waves and sounds and no column
    // yet.
    EXPECT_EQ(Swirls(), 0u);

    // Ticks at 0.02 and 0.04 s are crossed, five steps each, which gives 10 steps and 30 swirls.
    // The first tenth is not reached, so there is no burst.
    ASSERT_TRUE(Advance(storm, 0.05));  // two ticks of 0.02 s
    EXPECT_EQ(storm->stepsMade, 10u);
    EXPECT_EQ(Swirls(), 30u) << "three swirls a step";
    EXPECT_EQ(storm->burstsMade, 0u);

    // Time goes from 0.05 to 0.55 s, from tick 2 to tick 27. Five steps for each of those 25 ticks
    // would be 125, so the count has to stop at the 47 that remain. The tenths 0.1 to 0.5 s give
    // the five bursts.
    ASSERT_TRUE(Advance(storm, 0.5));  // 25 ticks, 47 steps left; five tenths
    EXPECT_EQ(storm->stepsMade, 57u);
    EXPECT_EQ(Swirls(), 3u * 57u);
    EXPECT_EQ(storm->burstsMade, 5u);
    EXPECT_EQ(Tongues(), 5u);
    ASSERT_TRUE(Advance(storm, 0.06));  // time 0.61: the sixth tenth
    EXPECT_EQ(storm->burstsMade, 6u);
    EXPECT_EQ(Tongues(), 6u);
    EXPECT_EQ(Listed<CEffectModel>().size(), 3u) << "the waves come once";

    // Ends once 57 / 5 ticks of 0.02 s and 0.4 s have passed: 0.628 s.
    storm->time = 0.62;
    EXPECT_TRUE(Advance(storm, 0.0));
    EXPECT_FALSE(Advance(storm, 0.01));
    delete storm;

    // Deleting the storm leaves its particles listed, so without the reset Tongues() would also
    // count the first storm's six.
    reset_effect_list_for_testing();
    storm = new CFireStorm(kAt, 1.6f, 1);
    Advance(storm, 0);
    // The update crosses 100 column ticks and 20 tenths, far more than either limit, and must
    // still make all the steps and bursts before it reports the end.
    EXPECT_FALSE(Advance(storm, 2.0)) << "one long update";
    EXPECT_EQ(storm->stepsMade, 57u);
    EXPECT_EQ(storm->burstsMade, 6u) << "at most six bursts";
    EXPECT_EQ(Tongues(), 6u);
    delete storm;
}

TEST_F(FireStormTest, BlueSchemeColoursTheBursts) {
    for (const auto& [blue, tongue] : {std::pair{0, 0x64c86432u}, std::pair{1, 0x646464c8u}}) {
        SCOPED_TRACE(blue);
        reset_effect_list_for_testing();
        SpawnFlameBurst(kAt, static_cast<std::uint8_t>(blue), 2, 9, 1.0);
        const std::vector<CBillboard*> made = Particles(5);
        ASSERT_EQ(made.size(), 9u) << "the tongue and eight sparks";
        EXPECT_EQ(made[0]->param.colour, tongue);
        EXPECT_FLOAT_EQ(made[0]->param.halfSize[0], 4);
        for (std::size_t i = 1; i < made.size(); ++i) {
            // The top byte is the alpha. It varies from spark to spark, while the lower three
            // bytes must match the tongue's colour exactly.
            const std::uint32_t alpha = made[i]->param.colour >> 24;
            EXPECT_GE(alpha, 140u);
            EXPECT_LE(alpha, 254u);
            EXPECT_EQ(made[i]->param.colour & 0xffffffu, tongue & 0xffffffu);
            EXPECT_FLOAT_EQ(made[i]->positionChannel.argB[1], -30) << "under gravity";
        }
    }
}

class GodPowerTest : public FireStormTest {
protected:
    static constexpr float kSize = 2;
    // Each release is counted by the CHitThrust2 it leaves in the list. Only the power itself is
    // advanced, so the hit is still there for later checks.
    static std::size_t Releases() { return Listed<efEffect::CHitThrust2>().size(); }
    // The balls, told from the burst's sparks by where they fly to.
    static std::vector<CBillboard*> Balls(const CGodPower& power) {
        std::vector<CBillboard*> out;
        for (CBillboard* b : Particles(5)) {
            const auto& to = b->positionChannel.argA;
            // A ball must both use the plain move-to tween and aim 5 sizes along the direction,
            // here 10 units from the power's position.
            bool along = b->positionChannel.tween == TweenVec3To;
            for (int c = 0; c < 3; ++c)
                along =
                    along &&
                    std::fabs(to[c] - (power.position[c] + 5 * kSize * power.direction[c])) < 1e-4f;
            if (along) out.push_back(b);
        }
        return out;
    }
    static std::vector<CEffectModel*> OpeningTubes() {
        std::vector<CEffectModel*> out;
        // The gathering tubes are CEffectModel objects too, so life and vertical scale together
        // pick out the opening ones.
        for (CEffectModel* m : Listed<CEffectModel>())
            if (m->life == 0.4 && m->param.scale[1] == -8.0f) out.push_back(m);
        return out;
    }
};

TEST_F(GodPowerTest, GathersItsTubesPlayingOutEarlier) {
    const float up[3] = {0, 3, 0};
    // Each tube adds 0.15 s, so three give 0.45 s. The tubes exist straight after construction,
    // before any update, and their negative times delay the second and third by 0.15 and 0.30 s.
    auto* power = new CGodPower(kAt, up, 3, kSize);
    EXPECT_DOUBLE_EQ(power->duration, 0.45);
    EXPECT_FLOAT_EQ(power->direction[1], 1) << "normalised";
    const std::vector<CEffectModel*> tubes = Listed<CEffectModel>();
    ASSERT_EQ(tubes.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(tubes[i]->time, -0.15 * double(i), 1e-12);
        EXPECT_FLOAT_EQ(tubes[i]->positionChannel.argA[1], kAt[1] + 0.6f * kSize);
    }
    delete power;
}

TEST_F(GodPowerTest, ReleasesOnceInTheUpdateWhoseIntervalHoldsTheDuration) {
    struct Case {
        double first, second;  // time after the first and the second update
        std::size_t afterFirst;
    };
    // Duration 0.3 (two tubes).
    for (const Case& c : {Case{0.29, 0.31, 0}, Case{0.3, 0.32, 1}, Case{0.31, 0.6, 1}}) {
        SCOPED_TRACE(c.first);
        reset_effect_list_for_testing();
        const float along[3] = {1, 0, 0};
        auto* power = new CGodPower(kAt, along, 2, kSize);
        Advance(power, 0);
        EXPECT_TRUE(Advance(power, c.first));
        EXPECT_EQ(Releases(), c.afterFirst);
        Advance(power, c.second - c.first);
        EXPECT_EQ(Releases(), 1u) << "exactly once";
        // A further update past the duration must add no second release.
        Advance(power, 0.05);
        EXPECT_EQ(Releases(), 1u);
        EXPECT_TRUE(g_soundThrottle.contains("ef703"));
        delete power;
    }
}

TEST_F(GodPowerTest, OneLongUpdateMakesAllBallsAndTubesAndEnds) {
    const float along[3] = {0, 0, -4};
    auto* power = new CGodPower(kAt, along, 2, kSize);
    Advance(power, 0);
    // Stops just short of the 0.3 s duration, so the release and everything after it fall into the
    // next single update.
    Advance(power, 0.29);
    EXPECT_FALSE(Advance(power, 1.0)) << "50 ball ticks and 10 tube ticks crossed";
    // The ticks crossed exceed both limits, so the counts stop at 24 balls and 3 tubes.
    EXPECT_EQ(power->ballsMade, 24);
    EXPECT_EQ(power->ringsMade, 3);
    const std::vector<CBillboard*> balls = Balls(*power);
    ASSERT_EQ(balls.size(), 24u);
    // The colours run in a cycle of twelve whose first and last entries are both white, so balls
    // 11 and 12 are white neighbours across the repeat.
    for (const std::size_t white : {0u, 11u, 12u, 23u})
        EXPECT_EQ(balls[white]->param.colour, 0x64ffffffu) << white;
    EXPECT_EQ(balls[1]->param.colour, 0x6464fa14u);
    EXPECT_EQ(balls[13]->param.colour, 0x6464fa14u) << "the colours repeat after twelve";
    EXPECT_EQ(OpeningTubes().size(), 3u);
    delete power;
}

TEST_F(GodPowerTest, OpeningTubesStartAtThePositionOnlyWhenRisingStraightUp) {
    struct Case {
        std::array<float, 3> direction;
        float offset;  // along the direction, in sizes
    };
    // The third direction rises but also leans, and still gets the offset: 1.6 units along it,
    // which puts the tube at y 2.96 and z -28.72. Only the exactly vertical one starts at the
    // point itself.
    for (const Case& c : {Case{{0, 1, 0}, 0}, Case{{1, 0, 0}, 0.8f}, Case{{0, 0.6f, 0.8f}, 0.8f}}) {
        SCOPED_TRACE(c.offset);
        reset_effect_list_for_testing();
        auto* power = new CGodPower(kAt, c.direction.data(), 1, kSize);
        Advance(power, 0);
        // One gathering tube means a duration of 0.15 s, so this update just passes the release
        // and makes a single opening tube.
        Advance(power, 0.151);
        const std::vector<CEffectModel*> tubes = OpeningTubes();
        ASSERT_EQ(tubes.size(), 1u);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(tubes[0]->param.position[k], kAt[k] + c.offset * kSize * c.direction[k],
                        1e-5);
            EXPECT_FLOAT_EQ(tubes[0]->positionChannel.argA[k], kAt[k]) << "back to the point";
        }
        delete power;
    }
}

}  // namespace
