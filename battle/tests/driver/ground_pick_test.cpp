// Ground picking with a known camera: a pointer over a floor point finds that
// point, its cell and the direction from the player; a ray along the floor
// takes its far point.
#include "battle/driver/ground_pick.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dungeon/grid.h"
#include "platform/gpu/math.h"

namespace battle = vessik::battle;
namespace stratum = vessik::stratum;

namespace {

constexpr std::int32_t kGridSize = 20;

// A camera above and south of the floor's middle, looking down at it.
battle::pick_view_t Camera() {
    battle::pick_view_t view;
    view.viewport = {0, 0, 640, 480, 0.0f, 1.0f};
    const gpu::Matrix look =
        gpu::MatrixLookAtLH({0.0f, 60.0f, -40.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    const gpu::Matrix lens = gpu::MatrixPerspectiveFovLH(0.8f, 640.0f / 480.0f, 1.0f, 500.0f);
    view.combined = gpu::MatrixMultiply(look, lens);
    view.back_width = 640;
    view.back_height = 480;
    view.grid_width = kGridSize;
    view.grid_height = kGridSize;
    return view;
}

// The screen position of a point in cell units on the floor.
gpu::Vector3 OnScreen(const battle::pick_view_t& view, float gx, float gy) {
    // World x grows with the grid's x; world z falls as the grid's y grows.
    const float wx = (gx - kGridSize * 0.5f) * 5.0f;
    const float wz = ((kGridSize - 1) - gy - kGridSize * 0.5f) * 5.0f;
    const gpu::Matrix identity = gpu::MatrixIdentity();
    return gpu::Vec3Project({wx, 0.0f, wz}, view.viewport, identity, identity, view.combined);
}

TEST(GroundPickTest, APointerOverTheFloorFindsItsCellAndTheDirectionFromThePlayer) {
    const battle::pick_view_t view = Camera();
    const stratum::rect_t player{10, 10, 11, 11};
    struct case_t {
        float gx, gy;
        stratum::point_t cell;
        std::int32_t direction;
    };
    const case_t cases[] = {
        {10.0f, 8.0f, {10, 8}, 0},    // north
        {12.0f, 8.0f, {12, 8}, 1},    // north-east
        {12.0f, 10.0f, {12, 10}, 2},  // east
        {11.0f, 11.0f, {11, 11}, 3},  // south-east
        {10.0f, 12.0f, {10, 12}, 4},  // south
        {8.0f, 10.0f, {8, 10}, 6},    // west
        {9.0f, 9.0f, {9, 9}, 7},      // north-west
        {10.3f, 10.0f, {10, 10}, 2},  // the player's own cell, off its centre
        {10.0f, 10.0f, {10, 10}, -1}  // the player's centre
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gx << "," << c.gy);
        const gpu::Vector3 at = OnScreen(view, c.gx, c.gy);
        battle::focus_t focus;
        battle::screen_to_ground(focus, at.x, at.y, false, view, &player);
        EXPECT_TRUE(focus.inside);
        EXPECT_NEAR(focus.ground.y, 0.0f, 1e-3f);
        EXPECT_NEAR(focus.grid.x, c.gx, 1e-2f);
        EXPECT_NEAR(focus.grid.y, c.gy, 1e-2f);
        EXPECT_EQ(focus.cell, c.cell);
        if (c.direction == -1) {
            // Within rounding of the exact centre the offset is (almost) 0.
            EXPECT_NEAR(focus.offset.x, 0.0f, 1e-2f);
            EXPECT_NEAR(focus.offset.y, 0.0f, 1e-2f);
        } else {
            EXPECT_EQ(focus.direction, c.direction);
        }
    }
}

TEST(GroundPickTest, WithoutAPlayerThereIsNoDirectionAndOffTheGridNoCellIndex) {
    const battle::pick_view_t view = Camera();
    battle::focus_t focus;
    const gpu::Vector3 at = OnScreen(view, 5.0f, 5.0f);
    battle::screen_to_ground(focus, at.x, at.y, false, view, nullptr);
    EXPECT_EQ(focus.cell, (stratum::point_t{5, 5}));
    EXPECT_EQ(focus.direction, -1);
    EXPECT_TRUE(std::isnan(focus.centre.x));

    const gpu::Vector3 off = OnScreen(view, -3.0f, 4.0f);
    battle::screen_to_ground(focus, off.x, off.y, false, view, nullptr);
    EXPECT_EQ(focus.cell, (stratum::point_t{-3, 4}));
    const std::uint32_t width = stratum::grid_width, height = stratum::grid_height;
    stratum::set_grid(kGridSize, kGridSize);
    EXPECT_EQ(stratum::grid_index(focus.cell), -1) << "never latched as a click";
    stratum::set_grid(width, height);

    battle::screen_to_ground(focus, -5.0f, 20.0f, false, view, nullptr);
    EXPECT_FALSE(focus.inside) << "outside the window, yet on the ground";
    EXPECT_FALSE(std::isnan(focus.ground.x));
    battle::screen_to_ground(focus, -5.0f, 20.0f, true, view, nullptr);
    EXPECT_TRUE(focus.inside) << "a captured pointer counts as inside";
}

TEST(GroundPickTest, ARayAlongTheFloorTakesItsFarPoint) {
    battle::pick_view_t view = Camera();
    // Looking north level with the floor plane, 10 units above it: every
    // ray of an orthographic lens runs parallel to the floor.
    const gpu::Matrix look =
        gpu::MatrixLookAtLH({0.0f, 10.0f, -40.0f}, {0.0f, 10.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    view.combined = gpu::MatrixMultiply(look, gpu::MatrixOrthoLH(64.0f, 48.0f, 1.0f, 101.0f));
    battle::focus_t focus;
    battle::screen_to_ground(focus, 320.0f, 240.0f, false, view, nullptr);
    EXPECT_NEAR(focus.ground.y, 10.0f, 1e-3f);
    EXPECT_NEAR(focus.ground.z, 61.0f, 1e-2f) << "the far plane, 101 ahead of the eye";
}

}  // namespace
