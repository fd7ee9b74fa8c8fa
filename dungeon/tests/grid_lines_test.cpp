// The line overlays on the recording device: the grid's edges, outlines,
// rays, fans and oblique sets, the caches that hand them out, projection
// once per camera stamp with whole polylines culled, and the two drawers'
// colours, priorities and depth states.
#include "dungeon/grid_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "dungeon/tests/grid_overlay_fixture.h"
#include "platform/gpu/types.h"

namespace {

namespace stratum = vessik::stratum;
using stratum::implement_t;
using stratum::point_t;
using stratum::rect_t;

using Corner = std::pair<int, int>;  // a cell corner in half cells, doubled
using Edge = std::pair<Corner, Corner>;

// Builds small floors from text rows, asks the layout for line overlays and checks them at two
// levels. The shape tests turn world points back into grid cells or corners, with an edge's two
// ends put in sorted order so that its drawn direction does not matter. The drawing tests follow
// the frame: Look sets the shared camera record and moves its stamp, Prepare fills an overlay's
// visible() list from that camera, and Draw sends the list to the recording device, whose draws
// Draws() counts. Draw without a Prepare after Look still uses the previous list.
Edge MakeEdge(Corner a, Corner b) {
    return a < b ? Edge{a, b} : Edge{b, a};
}

class GridLinesTest : public dungeon_test::GridOverlayTest {
protected:
    // Doubling puts cell corners on odd whole numbers, so they compare exactly after rounding. The
    // left edge of cell 1 lies at grid 0.5 and becomes 1, its right edge at 1.5 becomes 3. The
    // true argument flips z, which runs against the grid's rows.
    Corner ToCorner(const gpu::Vector3& p) const {
        return {int(std::lround(2 * stratum::world_axis_to_grid(p.x, layout_->width(), false))),
                int(std::lround(2 * stratum::world_axis_to_grid(p.z, layout_->height(), true)))};
    }
    // The cell whose centre a square (or quad) of points surrounds.
    point_t CellOf(const gpu::Vector3* points, int corners) const {
        // Averages the corners in world space before converting. Callers pass 4 although a
        // polyline has 5 points: the fifth repeats the first and would pull the mean towards that
        // corner.
        float x = 0, z = 0;
        for (int i = 0; i < corners; ++i)
            x += points[i].x / float(corners), z += points[i].z / float(corners);
        return {int(std::lround(stratum::world_axis_to_grid(x, layout_->width(), false))),
                int(std::lround(stratum::world_axis_to_grid(z, layout_->height(), true)))};
    }
    std::vector<point_t> RayCells(const implement_t::raw_grid_dir_t& ray) const {
        std::vector<point_t> cells;
        // Each cell takes five points, four corners and the closing one. A NaN polyline stands for
        // no cell and has to be caught before CellOf, because lround has no defined result for
        // NaN.
        for (std::uint32_t i = 0; i < ray.point_count(); i += 5) {
            if (std::isnan(ray.points()[i].x)) {
                cells.push_back(stratum::kNonePoint);
                continue;
            }
            cells.push_back(CellOf(ray.points() + i, 4));
        }
        return cells;
    }
};

const std::vector<std::string> kTwoRooms = {
    "#######",  //
    "#11#22#",  //
    "#11+22#",  //
    "#######",
};

// The expected set comes straight from the text rows: anything but '#' counts as walkable, the '+'
// included. Neighbours insert their shared edge twice and the set keeps one, so the ten cells that
// are not walls give 26 edges instead of 40.
TEST_F(GridLinesTest, EveryEdgeTouchingAWalkableCellIsDrawnOnce) {
    Build(kTwoRooms);
    auto grid = layout_->get_grid_line();
    std::set<Edge> expected;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 7; ++x) {
            const char c = kTwoRooms[std::size_t(y)][std::size_t(x)];
            if (c == '#') continue;
            // Corners in ToCorner's doubled units: cell {1,1} gives l=1, r=3, t=1, b=3, and its
            // neighbour {2,1} starts at l=3, so both name the edge between them alike.
            const int l = 2 * x - 1, r = 2 * x + 1, t = 2 * y - 1, b = 2 * y + 1;
            expected.insert(MakeEdge({l, t}, {r, t}));
            expected.insert(MakeEdge({l, b}, {r, b}));
            expected.insert(MakeEdge({l, t}, {l, b}));
            expected.insert(MakeEdge({r, t}, {r, b}));
        }
    }
    // A multiset keeps repeats, which the comparison as a set would hide. The size check
    // afterwards is what finds an edge drawn twice.
    std::multiset<Edge> drawn;
    // The loop below reads points in pairs, so it has to stop here if a polyline is not two points
    // long.
    ASSERT_EQ(grid->polyline_length(), 2u);
    for (std::uint32_t i = 0; i < grid->point_count(); i += 2) {
        EXPECT_FLOAT_EQ(grid->points()[i].y, 0.2f);
        drawn.insert(MakeEdge(ToCorner(grid->points()[i]), ToCorner(grid->points()[i + 1])));
    }
    EXPECT_EQ(std::set<Edge>(drawn.begin(), drawn.end()), expected);
    EXPECT_EQ(drawn.size(), expected.size()) << "an edge drawn twice";
    EXPECT_EQ(grid->colour(), 0xFFFFFFFFu);
}

TEST_F(GridLinesTest, ALayoutWithoutWalkableCellsGivesOneSegmentThatIsNeverDrawn) {
    Build({"####", "####", "####"});
    auto grid = layout_->get_grid_line();
    ASSERT_EQ(grid->point_count(), 2u);
    // The placeholder segment has NaN coordinates. It keeps the overlay from being empty, and
    // projection then drops it, so visible() stays empty even with the camera over the floor.
    EXPECT_TRUE(std::isnan(grid->points()[0].x) && std::isnan(grid->points()[1].z));
    Look(0, 0, 20);
    Prepare();
    Draw();
    EXPECT_TRUE(grid->visible().empty());
    EXPECT_EQ(Draws(), 0u);
}

// Direction 2 runs towards larger x, 6 towards smaller x and 0 towards smaller y. The second case
// starts on the wall at {0,1} and still gets five cells, so the start cell itself is not tested
// for being walkable. A ray without cells holds one NaN polyline, which RayCells reports as the
// none point.
TEST_F(GridLinesTest, RaysOutlineTheCellsAfterTheStartUpToAWallOrTheEdge) {
    Build({"#######", "#11111#", "#######"});
    const point_t none = stratum::kNonePoint;
    const struct {
        point_t start;
        std::int32_t direction;
        std::vector<point_t> cells;
    } cases[] = {
        {{1, 1}, 2, {{2, 1}, {3, 1}, {4, 1}, {5, 1}}},  // the start is not outlined
        {{0, 1}, 2, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}},
        {{4, 1}, 6, {{3, 1}, {2, 1}, {1, 1}}},
        {{5, 1}, 2, {none}},  // a wall at once
        {{3, 1}, 0, {none}},
        {{6, 1}, 2, {none}},  // off the grid at once
        {{3, 1}, 8, {none}},  // no such direction
        {{3, 1}, -1, {none}},
    };
    for (const auto& c : cases) {
        auto ray = layout_->get_raw_grid_dir(c.start, c.direction, 0xFF00FF00);
        EXPECT_EQ(RayCells(*ray), c.cells)
            << c.start.x << "," << c.start.y << " dir " << c.direction;
        const gpu::Vector3* p = ray->points();
        // NaN is unequal to itself, so the closing point of an empty ray needs the second test.
        EXPECT_TRUE(p[0].x == p[4].x || std::isnan(p[4].x)) << "closed";
        if (!std::isnan(p[0].x)) {
            // Points 0 and 2 are opposite corners, the lower and the upper in both x and z. A
            // square of 4 units in a cell of 5 leaves half a unit free on each side.
            EXPECT_FLOAT_EQ(p[2].x - p[0].x, 4.0f);
            EXPECT_FLOAT_EQ(p[2].z - p[0].z, 4.0f);
            EXPECT_FLOAT_EQ(p[0].y, 0.2f);
        }
    }
}

TEST_F(GridLinesTest, FansStartFromTheSideOrCornerFacingTheirDirection) {
    Build({"######", "#1111#", "#1111#", "#1111#", "######"});
    // Right and bottom are exclusive, so this covers cells 2 and 3 on both axes. Even directions
    // start a ray from each cell of the facing side, odd ones from the single corner cell. The
    // later rectangles have equal left and right, or top and bottom, and give no rays.
    const rect_t square{2, 2, 4, 4};
    const struct {
        rect_t rect;
        std::int32_t direction;
        std::vector<point_t> starts;
    } cases[] = {
        {square, 0, {{2, 2}, {3, 2}}},
        {square, 1, {{3, 2}}},
        {square, 2, {{3, 2}, {3, 3}}},
        {square, 3, {{3, 3}}},
        {square, 4, {{2, 3}, {3, 3}}},
        {square, 5, {{2, 3}}},
        {square, 6, {{2, 2}, {2, 3}}},
        {square, 7, {{2, 2}}},
        {square, 8, {}},
        {square, -1, {}},
        {{2, 1, 2, 4}, 0, {}},
        {{2, 1, 2, 4}, 4, {}},
        {{1, 3, 4, 3}, 2, {}},
        {{1, 3, 4, 3}, 6, {}},
    };
    for (const auto& c : cases) {
        auto fan = layout_->get_grid_dir(c.rect, c.direction);
        std::vector<point_t> starts;
        for (const auto& ray : fan->rays()) {
            starts.push_back(ray->start());
            EXPECT_EQ(ray->direction(), c.direction);
            EXPECT_EQ(ray->colour(), 0xFFFF8000u);
        }
        EXPECT_EQ(starts, c.starts) << "dir " << c.direction;
    }

    auto oblique = layout_->get_grid_oblique(square);
    // The four diagonals in order, clockwise from the upper right corner cell.
    const std::pair<point_t, std::int32_t> expected[4] = {
        {{3, 2}, 1}, {{3, 3}, 3}, {{2, 3}, 5}, {{2, 2}, 7}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(oblique->rays()[std::size_t(i)]->start(), expected[i].first);
        EXPECT_EQ(oblique->rays()[std::size_t(i)]->direction(), expected[i].second);
        EXPECT_EQ(oblique->rays()[std::size_t(i)]->colour(), 0xFFFFFF00u);
    }
}

TEST_F(GridLinesTest, CachesAnswerTheLiveObjectOfAnEqualRequestOnly) {
    Build(kTwoRooms);
    std::vector<point_t> cells{{1, 1}, {2, 1}};
    auto outline = layout_->get_raw_grid_pts(cells, 0xFF00FF00);
    // The list is moved out only when a new outline is made, so a caller cannot count on its cells
    // after the call. That is why the later requests use lists of their own.
    EXPECT_TRUE(cells.empty()) << "a new outline takes the list over";
    std::vector<point_t> again{{1, 1}, {2, 1}};
    EXPECT_EQ(layout_->get_raw_grid_pts(again, 0xFF00FF00), outline);
    EXPECT_EQ(again.size(), 2u) << "a reused outline leaves the list alone";
    std::vector<point_t> other_colour = again;
    EXPECT_NE(layout_->get_raw_grid_pts(other_colour, 0xFF0000FF), outline);
    // The order of the cells is part of the key: the same two cells reversed give another outline.
    std::vector<point_t> reversed{{2, 1}, {1, 1}};
    EXPECT_NE(layout_->get_raw_grid_pts(reversed, 0xFF00FF00), outline);

    auto ray = layout_->get_raw_grid_dir({1, 1}, 4, 0xFF00FF00);
    EXPECT_EQ(layout_->get_raw_grid_dir({1, 1}, 4, 0xFF00FF00), ray);
    EXPECT_NE(layout_->get_raw_grid_dir({1, 1}, 4, 0xFF0000FF), ray);
    auto fan = layout_->get_grid_dir({1, 1, 3, 3}, 4);
    EXPECT_EQ(layout_->get_grid_dir({1, 1, 3, 3}, 4), fan);
    EXPECT_NE(layout_->get_grid_dir({1, 1, 3, 2}, 4), fan);
    // Direction 4 starts from the bottom row of the rectangle, so the first ray of {1,1,3,3}
    // begins at {1,2}.
    EXPECT_EQ(layout_->get_raw_grid_dir({1, 2}, 4, 0xFFFF8000), fan->rays()[0])
        << "a fan's rays come from the ray cache";
    auto oblique = layout_->get_grid_oblique({1, 1, 3, 3});
    EXPECT_EQ(layout_->get_grid_oblique({1, 1, 3, 3}), oblique);
    auto grid = layout_->get_grid_line();
    EXPECT_EQ(layout_->get_grid_line(), grid);

    // Letting go ends the overlays: the caches kept no strong reference, and
    // the drawers left the draw list.
    const std::weak_ptr<implement_t::raw_grid_pts_t> outline_gone = outline;
    const std::weak_ptr<implement_t::raw_grid_dir_t> ray_gone = fan->rays()[0];
    const std::weak_ptr<implement_t::grid_line_t> grid_gone = grid;
    outline.reset();
    ray.reset();
    fan.reset();
    oblique.reset();
    grid.reset();
    // The fan held its rays, so releasing it ends them too. A strong reference kept in a cache
    // would leave one of these alive.
    EXPECT_TRUE(outline_gone.expired() && ray_gone.expired() && grid_gone.expired());
    Look(0, 0, 50);
    Prepare();
    Draw();
    EXPECT_EQ(Draws(), 0u);
}

TEST_F(GridLinesTest, ProjectionRunsOncePerCameraStampAndCullsWholePolylines) {
    Build(kTwoRooms);
    std::vector<point_t> cells{{1, 1}, stratum::kNonePoint};
    const auto outline = layout_->get_raw_grid_pts(cells, 0xFFFFFFFF);
    // The outline's square reaches 2 units from this centre. A half extent of 1 puts its corners
    // at twice the display's edge, while 3 puts them at two thirds of the way out.
    const gpu::Vector3 c = Centre({1, 1});
    // So close that the display lies inside the square: no corner on it.
    Look(c.x, c.z, 1);
    Prepare();
    Draw();
    EXPECT_TRUE(outline->visible().empty());
    EXPECT_EQ(Draws(), 0u);

    // The camera moves back under the same stamp: nothing is projected again.
    vessik::render::view_record_t& view = vessik::render::shared_view_record();
    const std::uint32_t stamp = view.version;
    Look(c.x, c.z, 3);
    // Look has just moved the stamp, so it is put back by hand. The new matrix then looks like the
    // old one to Prepare, and the empty list stays.
    view.version = stamp;
    Prepare();
    EXPECT_TRUE(outline->visible().empty());

    // A new stamp: the square's corners are on the display; the square of
    // the none cell never is.
    Look(c.x, c.z, 3);
    Prepare();
    // Five points are the one closed square; the NaN polyline adds none.
    ASSERT_EQ(outline->visible().size(), 5u);
    // The visible list keeps world coordinates: the first point is the square's corner, 2 units
    // left of the centre.
    EXPECT_FLOAT_EQ(outline->visible()[0].x, c.x - 2);
    Draw();
    EXPECT_EQ(Draws(), 2u) << "the polyline once for each drawer";
    Prepare();
    Draw();
    // The records add up across Draw calls: two from before and two more.
    EXPECT_EQ(Draws(), 4u) << "drawn again without a new projection";
}

TEST_F(GridLinesTest, DrawersTakeTheirAlphaPriorityWidthAndDepthStates) {
    Build(kTwoRooms);
    app::screen_scale() = 1.5;
    const struct {
        std::uint32_t colour, tested_alpha, see_through_alpha;
    } alphas[] = {{0xFFFFFFFF, 191, 64}, {0x80123456, 95, 32}, {0x00FFFFFF, 0, 0}};
    for (const auto& a : alphas) {
        std::vector<point_t> cells{{1, 1}};
        const auto outline = layout_->get_raw_grid_pts(cells, a.colour);
        const auto& drawers = outline->drawers();
        EXPECT_EQ(drawers[0]->colour(), a.tested_alpha << 24 | (a.colour & 0xFFFFFF));
        EXPECT_EQ(drawers[1]->colour(), a.see_through_alpha << 24 | (a.colour & 0xFFFFFF));
        EXPECT_TRUE(drawers[0]->depth_test());
        EXPECT_FALSE(drawers[1]->depth_test());
        // As a signed number this is far below zero, so the depth-tested drawer runs long before
        // the see-through one at 6. Rays sit one step higher in both groups.
        EXPECT_EQ(drawers[0]->priority_id(), std::int32_t(0x80000004u));
        EXPECT_EQ(drawers[1]->priority_id(), 6);
        // Line widths grow with the screen scale: 3 times 1.5 here, and 1 times 1.5 for the floor
        // grid below.
        EXPECT_FLOAT_EQ(outline->line()->GetWidth(), 4.5f);
    }
    const auto ray = layout_->get_raw_grid_dir({1, 1}, 4, 0xFFFFFFFF);
    EXPECT_EQ(ray->drawers()[0]->priority_id(), std::int32_t(0x80000005u));
    EXPECT_EQ(ray->drawers()[1]->priority_id(), 7);
    EXPECT_FLOAT_EQ(ray->line()->GetWidth(), 4.5f);
    const auto grid = layout_->get_grid_line();
    EXPECT_FLOAT_EQ(grid->line()->GetWidth(), 1.5f);
    EXPECT_TRUE(grid->line()->GetAntialias());

    gpu::Device& device = *d3d_app->device;
    // Both states start switched on, so that the drawers' changes show in the recorded draws and
    // their restoring shows in the reads afterwards.
    device.SetRenderState(gpu::kRsZEnable, 1);
    device.SetRenderState(gpu::kRsZWriteEnable, 1);
    Look(0, 0, 30);
    Prepare();
    Draw();
    // Grid lines and outlines share the priority; the see-through ones
    // come last.
    const auto& draws = backend_->draws();
    ASSERT_GE(draws.size(), 2u);
    const gpu::RecordedDraw& tested = draws.front();
    const gpu::RecordedDraw& see_through = draws.back();
    EXPECT_EQ(tested.state.render[gpu::kRsZEnable], 1u);
    EXPECT_EQ(tested.state.render[gpu::kRsZWriteEnable], 0u);
    EXPECT_EQ(see_through.state.render[gpu::kRsZEnable], 0u);
    EXPECT_EQ(see_through.state.render[gpu::kRsZWriteEnable], 0u);
    std::uint32_t z = 0, z_write = 0;
    device.GetRenderState(gpu::kRsZEnable, &z);
    device.GetRenderState(gpu::kRsZWriteEnable, &z_write);
    EXPECT_EQ(z, 1u);
    EXPECT_EQ(z_write, 1u);

    // A state that cannot be read is left as it is.
    backend_->ClearRecords();
    // With the depth state unreadable there is no value to restore later, so the see-through
    // drawer does not switch it off. Depth writing can still be read and is switched off as usual.
    backend_->refuse_render_state_read(gpu::kRsZEnable, true);
    Draw();
    backend_->refuse_render_state_read(gpu::kRsZEnable, false);
    ASSERT_FALSE(backend_->draws().empty());
    EXPECT_EQ(backend_->draws().back().state.render[gpu::kRsZEnable], 1u);
    EXPECT_EQ(backend_->draws().back().state.render[gpu::kRsZWriteEnable], 0u);
}

TEST_F(GridLinesTest, LinesDrawAgainAfterADeviceResetAndAnEndedSetIsNotCalled) {
    Build(kTwoRooms);
    auto grid = layout_->get_grid_line();
    std::vector<point_t> cells{{1, 1}};
    auto outline = layout_->get_raw_grid_pts(cells, 0xFFFFFFFF);
    Look(0, 0, 30);
    Prepare();
    d3d_app->device->SimulateDeviceLoss();
    d3d_app->device->SimulateDeviceRegained();
    ASSERT_EQ(d3d_app->Reset(nullptr), gpu::kOk);
    // No Prepare runs after the reset, so the visible list made before the loss has to survive it.
    Draw();
    EXPECT_GT(Draws(), 0u);
    // The ended set's handler is gone: a reset must not reach it.
    outline.reset();
    d3d_app->device->SimulateDeviceLoss();
    d3d_app->device->SimulateDeviceRegained();
    EXPECT_EQ(d3d_app->Reset(nullptr), gpu::kOk);
}

}  // namespace
