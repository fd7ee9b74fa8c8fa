// The growth effect: a flash and two pillars, and the camp's own effect
// loop that runs them while the camp has no 3D view of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/frame_function.h"
#include "camp/core/camp_process.h"
#include "camp/effects/growth_effect.h"
#include "camp/io/camp_io.h"
#include "camp/tests/camp_fixture.h"
#include "core/advance_info.h"
#include "data/rules/config.h"
#include "effect/engine/effect_list.h"

namespace camp_testing {
namespace {

using namespace vessik;

// Reports a battle, its one difference from the camp's own interface.
class battle_io_t final : public camp::camp_io_t {
public:
    bool in_battle() override { return true; }
};

// A live effect that never ends by itself.
class endless_effect_t final : public CEffect {
public:
    endless_effect_t() : CEffect(0, -1, -1, 0.0, 1) {}
    bool Update(double) override { return true; }
};

class GrowthEffectTest : public CampTest {
protected:
    void SetUp() override {
        CampTest::SetUp();
        battle_config().unload();
        app::reset_frame_function_for_testing();
        camp::reset_growth_effect_for_testing();
        reset_effect_list_for_testing();
    }
    void TearDown() override {
        // The base drops the camp once more later, so a second drop has to do no harm.
        camp::drop_camp_body();
        camp::current_system().reset();
        reset_effect_list_for_testing();
        camp::reset_growth_effect_for_testing();
        app::reset_frame_function_for_testing();
        CampTest::TearDown();
    }
    static std::size_t LiveEffects() {
        std::size_t live = 0;
        // The list can hold empty slots, which do not count as effects; the comparison adds 0 or
        // 1.
        for (const CEffect* effect : g_effects) live += effect != nullptr;
        return live;
    }
};

TEST_F(GrowthEffectTest, TwoEffectsShareOneLoopThatRunsTenSecondsAndSetsTheClearFlag) {
    ASSERT_TRUE(camp::open_camp(std::make_shared<test_facility_t>(true, false)));
    camp::play_growth_effect(*System());
    camp::play_growth_effect(*System());
    const auto loop = camp::current_effects().lock();
    ASSERT_NE(loop, nullptr);
    // The second effect adds no time: two requests leave 10 seconds, not 20.
    EXPECT_DOUBLE_EQ(loop->remaining, 10.0);
    EXPECT_TRUE(System()->clear_effects_on_exit);
    EXPECT_EQ(app::toplevel_draw_count(), 2u) << "one flash each";
    EXPECT_EQ(LiveEffects(), 4u) << "two pillars each";

    // Set by hand, so that the request of 1.0 below is smaller than what remains.
    loop->remaining = 3.0;
    camp::camp_effects_t::ensure(*System(), 1.0);
    EXPECT_DOUBLE_EQ(loop->remaining, 3.0) << "the larger request holds";
}

TEST_F(GrowthEffectTest, TheLoopLeavesWithinASecondOnceTheLastEffectEnded) {
    ASSERT_TRUE(camp::open_camp(std::make_shared<test_facility_t>(true, false)));
    // Kept weakly, so that the loop's end shows as an expired pointer.
    const std::weak_ptr<camp::camp_effects_t> loop = camp::camp_effects_t::ensure(*System(), 0.5);
    advance_info_t step;
    step.dt = 0.5;
    step.advancing = true;
    new endless_effect_t();  // owned by the effect list
    // 0.5 less 0.5 leaves nothing, but an effect is still live, so the time is set to 1.0 instead
    // of the loop ending.
    loop.lock()->advance(step);
    ASSERT_FALSE(loop.expired()) << "effects still live: it looks again a second later";
    EXPECT_DOUBLE_EQ(loop.lock()->remaining, 1.0);

    ClearAllEffects();
    // A full second uses up the 1.0 left, and with the effect list empty the loop goes. The
    // temporary lock below ends with its statement, so it does not hold the loop when the check
    // runs.
    step.dt = 1.0;
    loop.lock()->advance(step);
    EXPECT_TRUE(loop.expired());
    const auto fresh = camp::camp_effects_t::ensure(*System(), 1.0);
    EXPECT_EQ(fresh, camp::current_effects().lock()) << "the next request makes a fresh loop";
}

TEST_F(GrowthEffectTest, InBattleOnlyTheFlashAndTheSoundsPlay) {
    // Started directly rather than through open_camp, so that the battle's interface can be handed
    // in; 1 means a camp was made.
    ASSERT_EQ(camp::start_camp_process(std::make_shared<battle_io_t>(),
                                       std::make_shared<test_facility_t>(true, false)),
              1);
    camp::play_growth_effect(*System());
    EXPECT_TRUE(camp::current_effects().expired());
    EXPECT_EQ(LiveEffects(), 0u);
    // The flash is counted in the top-level draw list and not among the effects, so one count is 1
    // while the other is 0.
    EXPECT_EQ(app::toplevel_draw_count(), 1u);
}

TEST_F(GrowthEffectTest, ANarrowScreenMovesTheCameraBackByTheAspectRatio) {
    const gpu::Vector3 target{1, 2, 3};
    // Gives the length from target to eye, and checks on the way that the target's x comes back
    // unchanged.
    const auto distance = [&](float aspect) {
        const camp::effect_camera_points_t points =
            camp::compute_effect_camera(target, 0.3f, 100.0f, aspect);
        EXPECT_EQ(points.target.x, target.x);
        const gpu::Vector3 d = points.eye - target;
        return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    };
    // 16:9 is the reference shape: here and on wider screens the distance is the one asked for.
    EXPECT_NEAR(distance(16.0f / 9.0f), 100.0f, 1e-3);
    EXPECT_NEAR(distance(21.0f / 9.0f), 100.0f, 1e-3) << "wider screens keep the distance";
    // 100 times 1.778 divided by 1.333 is about 133.3: the narrower the screen, the farther back
    // the eye.
    EXPECT_NEAR(distance(4.0f / 3.0f), 100.0f * (16.0f / 9.0f) / (4.0f / 3.0f), 1e-3);
    // Pitched down by the default 25 degrees: the eye stands above the target.
    const camp::effect_camera_points_t points =
        camp::compute_effect_camera(target, 0.0f, 100.0f, 16.0f / 9.0f);
    // 100 times sin 25 degrees is about 42.3 up, and 100 times cos 25 degrees about 90.6 towards
    // negative z; together they make up the distance of 100 again.
    EXPECT_NEAR(points.eye.y - target.y, 100.0f * std::sin(25.0f * 3.14159265f / 180), 1e-2);
    EXPECT_NEAR(points.eye.z - target.z, -100.0f * std::cos(25.0f * 3.14159265f / 180), 1e-2);
}

}  // namespace
}  // namespace camp_testing
