// The floor grid: cell numbers, rounding, rectangle centres, world positions
// and directions at their edges, with floats compared exactly.
#include "dungeon/grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

namespace stratum = vessik::stratum;
using stratum::point_t;

// Checks the free functions that convert between cell numbers, grid points, rectangles, world
// positions, directions and angles. The grid's size is global state: set_grid stores it, and the
// cell number and cell-to-world functions read it, so tests that need a floor set one first and
// the fixture clears it. Missing values travel through the conversions as grid_none in whole
// numbers, NaN in floats and -1 for cell numbers and directions. NaN never equals itself, so those
// results are tested with isnan.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::int32_t kNone = stratum::grid_none;

class GridTest : public ::testing::Test {
protected:
    // A size left behind would break the first test, which expects no cell to exist before
    // set_grid.
    void TearDown() override { stratum::reset_grid_for_testing(); }
};

TEST_F(GridTest, CellNumbersAnswerNoneOutsideTheGridAndBeforeAnyFloor) {
    EXPECT_EQ(stratum::grid_index({0, 0}), -1);
    EXPECT_EQ(stratum::grid_from_index(0), stratum::kNonePoint);

    stratum::set_grid(10, 8);
    EXPECT_EQ(stratum::grid_count, 80u);
    struct {
        // Numbers run along the rows, y * 10 + x, so {9,7} is 79. {10,0} has to be refused on x
        // alone, since the sum would give 10, the number of {0,1}.
        point_t point;
        stratum::grid_no expected;
    } const cases[] = {
        {{0, 0}, 0},   {{9, 0}, 9},   {{0, 1}, 10}, {{9, 7}, 79},
        {{-1, 0}, -1}, {{10, 0}, -1}, {{0, 8}, -1}, {stratum::kNonePoint, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stratum::grid_index(c.point), c.expected) << c.point.x << "," << c.point.y;
        if (c.expected >= 0) {
            EXPECT_EQ(stratum::grid_from_index(c.expected), c.point);
        }
    }
    EXPECT_EQ(stratum::grid_from_index(-1), stratum::kNonePoint);
    // 80 is the count, one past the last number.
    EXPECT_EQ(stratum::grid_from_index(80), stratum::kNonePoint);
}

TEST_F(GridTest, FloatPointsRoundHalfToEvenAndNaNIsNone) {
    struct {
        stratum::float_point_t in;
        point_t out;
    } const cases[] = {
        {{2.5f, -2.5f}, {2, -2}},
        {{3.5f, 0.5f}, {4, 0}},
        {{0.49f, -0.51f}, {0, -1}},
        {{kNaN, 1.0f}, {kNone, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(stratum::float_to_grid(c.in), c.out) << c.in.x;
    const stratum::float_point_t none = stratum::grid_to_float({kNone, 3});
    EXPECT_TRUE(std::isnan(none.x));
    EXPECT_EQ(none.y, 3.0f);
}

TEST_F(GridTest, RectangleCentresAndMidpoints) {
    // The ends are exclusive, so the centre is (left + right - 1) / 2: a single cell gives its own
    // coordinate, and cells 0 and 1 give 0.5.
    EXPECT_EQ(stratum::grid_rect_center({2, 3, 3, 4}), (stratum::float_point_t{2.0f, 3.0f}));
    EXPECT_EQ(stratum::grid_rect_center({0, 0, 2, 2}), (stratum::float_point_t{0.5f, 0.5f}));
    const stratum::float_point_t none =
        stratum::grid_rect_center({kNone, kNone, stratum::grid_none_end, stratum::grid_none_end});
    EXPECT_TRUE(std::isnan(none.x) && std::isnan(none.y));
    // The mean of the two centres, {0,0} and {4,2}.
    EXPECT_EQ(stratum::grid_rects_midpoint({0, 0, 1, 1}, {4, 2, 5, 3}),
              (stratum::float_point_t{2.0f, 1.0f}));
}

TEST_F(GridTest, WorldPositionsFlipTheRowsAndSpanFiveUnitsACell) {
    // With ten cells, x is (column - 5) * 5 and z is (4 - row) * 5. Row 0 lies at 20 and row 9 at
    // -25.
    stratum::set_grid(10, 10);
    struct {
        point_t cell;
        float x, z;
    } const cases[] = {{{0, 0}, -25.0f, 20.0f}, {{9, 9}, 20.0f, -25.0f}, {{5, 5}, 0.0f, -5.0f}};
    for (const auto& c : cases) {
        const gpu::Vector3 world = stratum::grid_cell_to_world(c.cell);
        EXPECT_EQ(world.x, c.x);
        EXPECT_EQ(world.y, 0.0f);
        EXPECT_EQ(world.z, c.z);
        EXPECT_EQ(stratum::world_axis_to_grid(world.x, 10, false), float(c.cell.x));
        EXPECT_EQ(stratum::world_axis_to_grid(world.z, 10, true), float(c.cell.y));
    }
    const gpu::Vector3 none = stratum::grid_no_to_world(-1);
    EXPECT_TRUE(std::isnan(none.x) && std::isnan(none.z));
    EXPECT_EQ(stratum::grid_point_to_world_at({0.0f, 0.0f}, 1.5f).y, 1.5f);
    // A NaN height falls back to 0 and does not spoil the position.
    EXPECT_EQ(stratum::grid_point_to_world_at({0.0f, 0.0f}, kNaN).y, 0.0f);
}

TEST_F(GridTest, DirectionsWrapModuloEightAndNoneStaysNone) {
    struct {
        // The remainder of a negative number is negative in C++, so 0 - 9 has to be lifted from -1
        // to 7. A start outside 0 to 7 gives -1 whatever the step: -1 + 1 does not become 0.
        std::int32_t dir, step, expected;
    } const adds[] = {{7, 1, 0},  {0, -1, 7},  {3, -11, 0}, {0, -9, 7},
                      {8, 0, -1}, {-1, 1, -1}, {2, 16, 2},  {0, INT32_MIN, 0}};
    for (const auto& c : adds)
        EXPECT_EQ(stratum::dir_add(c.dir, c.step), c.expected) << c.dir << " + " << c.step;
    EXPECT_EQ(stratum::dir_offset(8), (point_t{0, 0}));
    EXPECT_EQ(stratum::dir_offset(-1), (point_t{0, 0}));
    EXPECT_EQ(stratum::dir_offset(3), (point_t{1, 1}));
    EXPECT_EQ(stratum::dir_unit_vector(2).x, 1.0f);
    // Diagonals are scaled to length one, unlike the whole steps of dir_offset.
    EXPECT_EQ(stratum::dir_unit_vector(7).x, -1.0f / std::sqrt(2.0f));
}

TEST_F(GridTest, AnglesTurnClockwiseFromNorthIntoDirections) {
    struct {
        point_t offset;
        std::int32_t dir;
    } const cases[] = {{{0, -1}, 0}, {{1, 0}, 2}, {{-1, 1}, 5}, {{-1, 0}, 6}, {{1, 1}, 3}};
    for (const auto& c : cases) {
        const float angle = stratum::offset_to_angle(c.offset);
        EXPECT_EQ(stratum::dir_from_angle(angle), c.dir) << c.offset.x << "," << c.offset.y;
        // The world vector of the offset (z against the grid's y) points the
        // same way.
        const gpu::Vector3 world{float(c.offset.x), 7.0f, float(-c.offset.y)};
        EXPECT_EQ(stratum::dir_from_angle(stratum::world_vector_to_angle(world)), c.dir);
    }
    EXPECT_EQ(stratum::offset_to_angle({0, -1}), 0.0f);
    // A zero offset points nowhere, so its angle is NaN, and dir_from_angle turns NaN into -1.
    EXPECT_TRUE(std::isnan(stratum::offset_to_angle({0, 0})));
    EXPECT_EQ(stratum::dir_from_angle(kNaN), -1);
    const float two_pi = 2.0f * std::numbers::pi_v<float>;
    // Just below a full turn the nearest of the eight directions is the ninth step, which has to
    // wrap to 0 and not come out as 8.
    EXPECT_EQ(stratum::dir_from_angle(std::nextafter(two_pi, 0.0f)), 0);
    EXPECT_EQ(stratum::dir_from_angle(-std::numbers::pi_v<float> / 2.0f), 6);
}

TEST_F(GridTest, WrapPositiveLiftsNegativesAndHandlesSpecialValues) {
    const float two_pi = 2.0f * std::numbers::pi_v<float>;
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(stratum::wrap_positive(-0.5f, two_pi), (two_pi + -0.5f));
    EXPECT_EQ(stratum::wrap_positive(7.0f, 0.0f), 0.0f);
    EXPECT_EQ(stratum::wrap_positive(7.0f, -1.0f), 0.0f);
    // Infinities are clamped to the ends of the range, so this is the one case here where the
    // limit itself comes back.
    EXPECT_EQ(stratum::wrap_positive(inf, 3.0f), 3.0f);
    EXPECT_EQ(stratum::wrap_positive(-inf, 3.0f), 0.0f);
    EXPECT_TRUE(std::isnan(stratum::wrap_positive(kNaN, 3.0f)));
    EXPECT_TRUE(std::isnan(stratum::wrap_positive(1.0f, inf)));
    EXPECT_EQ(stratum::wrap_positive(7.0f, 3.0f), 1.0f);
}

}  // namespace
