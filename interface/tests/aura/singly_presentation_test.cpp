// The singly presentation: its points, its volumes and its flashes.
#include "interface/aura/singly_presentation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/numeric_helpers.h"
#include "dungeon/grid.h"
#include "interface/commands/command_nodes.h"
#include "interface/tests/aura/presentation_fixture.h"

namespace {

using namespace vessik::Interface;
using interface_testing::PresentationTest;
using vessik::stratum::rect_t;

constexpr rect_t kSource{1, 1, 2, 2};
constexpr rect_t kTarget{4, 1, 5, 2};

// The fixture keeps two pieces of outside state in step: an 8 by 8 grid, which turns cells into
// world positions, and the btSingly records, which say how high and how large an effect is.
// Points() runs the point calculation alone, without effects, so the tests can compare plain
// numbers.
class SinglyTest : public PresentationTest {
protected:
    void SetUp() override {
        PresentationTest::SetUp();
        // The tests call grid_to_world, so the grid has to be set before a test body runs. It is
        // not a member of the fixture, which is why TearDown resets it by hand.
        vessik::stratum::set_grid(8, 8);
        WriteActors("record\nid 1\nkind_letter 83\nnumber 7\nscale 1\n");
        // 1: body height beats height; 2: height, body size; 3: nothing
        // given, so scattered; 4: three flashes; 5-7: the start volumes.
        WriteTable("btSingly",
                   "record\nid 1\neffect 700\nheight 3\nsize nan\nbody_height 1\nbody_size nan\n"
                   "record\nid 2\neffect 700\nheight 3\nsize 9\nbody_height nan\nbody_size 2\n"
                   "record\nid 3\neffect 700\nheight nan\nsize nan\nbody_height nan\n"
                   "body_size nan\n"
                   "record\nid 4\neffect 65536\nheight 0\nsize nan\nbody_height nan\n"
                   "body_size nan\n");
    }
    void TearDown() override {
        vessik::stratum::reset_grid_for_testing();
        PresentationTest::TearDown();
    }
    std::vector<singly_point_t> Points(std::int32_t id, std::size_t count, const rect_t& target,
                                       const body_size_function_t& body = {}) {
        // The targets hold only a pointer into this vector, so it has to live until singly_points
        // has returned. With count 0 the vector is empty, and the result is expected to be empty
        // too.
        std::vector<rect_t> rects(count, target);
        singly_targets_t targets;
        targets.count = count;
        targets.rects = rects.data();
        return singly_points(id, kSource, targets, body);
    }
};

TEST_F(SinglyTest, HeightAndSizeFollowTheBodyBeforeTheRecordsOwnValues) {
    const float ground_x = vessik::stratum::grid_to_world(kTarget).x;
    // A unit nobody knows has the body {2.5, 7.5}.
    const auto unknown = [this](body_volume_t& v, vessik::gameid::UNIT_ID unit) {
        return interface_body_size(*implement_, v, unit);
    };
    // Record 1 has height 3 and body_height 1. The body's height 7.5 times 1 gives y = 7.5, and
    // the 3 is not used. Neither size nor body_size is given, so the size stays NaN here instead
    // of turning into a default.
    const std::vector<singly_point_t> lifted = Points(1, 1, kTarget, unknown);
    ASSERT_EQ(lifted.size(), 1u);
    EXPECT_FLOAT_EQ(lifted[0].point.y, 7.5f);
    EXPECT_FLOAT_EQ(lifted[0].point.x, ground_x);
    EXPECT_TRUE(std::isnan(lifted[0].size));

    // A body with a size but no height separates the two rules. In record 2, body_size 2 times 4
    // gives 8 and beats the record's size 9, while body_height is NaN, so y falls back to the
    // record's height 3.
    const auto tall = [](body_volume_t& v, vessik::gameid::UNIT_ID) {
        v = {4.0f, std::numeric_limits<float>::quiet_NaN()};
        return true;
    };
    const std::vector<singly_point_t> sized = Points(2, 1, kTarget, tall);
    ASSERT_EQ(sized.size(), 1u);
    EXPECT_FLOAT_EQ(sized[0].point.y, 3.0f);
    EXPECT_FLOAT_EQ(sized[0].size, 8.0f);

    // An id without a record and a count of zero both give an empty list, not an error.
    EXPECT_TRUE(Points(99, 1, kTarget).empty());
    EXPECT_TRUE(Points(1, 0, kTarget).empty());
}

TEST_F(SinglyTest, ScatterAroundTheTargetStaysWithinNinetyFiveDegreesOfTheBack) {
    const gpu::Vector3 ground = vessik::stratum::grid_to_world(kSource);
    // Source and target one: the yaw is pi, turned by at most 95 degrees.
    const std::vector<singly_point_t> points = Points(3, 200, kSource);
    ASSERT_EQ(points.size(), 200u);
    // 1.6580628 is 95 degrees in radians, so the yaw runs from 85 to 275 degrees. The cosine is
    // largest at those two ends, about 0.087, which makes it the upper bound for dz divided by the
    // radius 1.75.
    const float limit = std::cos(std::numbers::pi_v<float> - 1.6580628f);
    // The bound on dz would also hold if the points all fell on one side. These flags ask for at
    // least one of the 200 points more than 1 unit out on either side.
    bool turned_left = false, turned_right = false;
    for (const singly_point_t& at : points) {
        const float dx = at.point.x - ground.x, dz = at.point.z - ground.z;
        EXPECT_NEAR(std::hypot(dx, dz), 1.75f, 1e-4f);
        EXPECT_LE(dz / 1.75f, limit + 1e-4f);
        EXPECT_GE(at.point.y, 1.0f);
        EXPECT_LE(at.point.y, 6.0f);
        turned_left |= dx < -1.0f;
        turned_right |= dx > 1.0f;
    }
    EXPECT_TRUE(turned_left && turned_right);
}

TEST_F(SinglyTest, ScatterLeavesTheGlobalRandomSequenceAlone) {
    // This is a copy of the generator's state, not a reference. The copy and the global generator
    // then advance separately, and their draws agree only if the scatter took nothing from the
    // global one.
    vessik::core::xorshift128_t expected = vessik::core::global_xorshift128();
    Points(3, 10, kTarget);
    // The next global draws are those the engine would have made without it.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(vessik::core::random_u32(), expected.next());
}

TEST_F(SinglyTest, FlagsChooseSilentBeforeQuiet) {
    // No flag gives an empty optional, which is different from a factor of 0. Flags 1 and 2 are
    // bits: 3 sets both, and the silent bit wins with 0 over 0.5.
    EXPECT_FALSE(singly_volume_factor(0).has_value());
    EXPECT_EQ(singly_volume_factor(1), 0.0f);
    EXPECT_EQ(singly_volume_factor(2), 0.5f);
    EXPECT_EQ(singly_volume_factor(3), 0.0f);
}

TEST_F(SinglyTest, FlashRecordShowsOneFlashPerTarget) {
    const std::vector<rect_t> rects(3, kTarget);
    singly_targets_t targets;
    targets.count = 3;
    targets.rects = rects.data();
    // The list may already hold other objects, so the test counts the growth. Three targets must
    // add three entries by the time push has returned.
    const std::size_t others = core_->suicide_list().size();
    implement_->driver_a().push(singly_command(*implement_, 4, kSource, targets, {}));
    EXPECT_EQ(core_->suicide_list().size(), others + 3);
}

TEST_F(SinglyTest, UnitFlashTakesNaNHeightAndSizeAsNone) {
    WriteTable("btSingly",
               "record\nid 25\neffect 700\nheight nan\nsize nan\n"
               "record\nid 26\neffect 700\nheight 2\nsize 3\n");
    AddActor(5, {3, 3});
    const gpu::Vector3 at = implement_->actors().actor_position(5);
    // Record 25 has NaN for height and size. The point stays at the actor's own y, and the request
    // gets scale 1, so no NaN reaches the scale.
    const auto plain = flash_unit_point(*implement_, 25, 5);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->point.y, at.y);
    EXPECT_EQ(singly_request(*plain, 700).scale, 1.0f);
    // Record 26 adds its height 2 to the actor's y and passes its size 3 on as the scale. Actor 6
    // was never added, so the same record gives y = 0 + 2 below.
    const auto lifted = flash_unit_point(*implement_, 26, 5);
    ASSERT_TRUE(lifted);
    EXPECT_FLOAT_EQ(lifted->point.y, at.y + 2.0f);
    EXPECT_EQ(singly_request(*lifted, 700).scale, 3.0f);
    // Without an actor the origin, without a record nothing.
    EXPECT_FLOAT_EQ(flash_unit_point(*implement_, 26, 6)->point.y, 2.0f);
    EXPECT_FALSE(flash_unit_point(*implement_, 27, 5));
}

}  // namespace
