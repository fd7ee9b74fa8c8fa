// The floor layout on hand-drawn maps: rooms, exits, passages found from
// both ends and kept once, blind branches and loops, the route graph's
// edges, the cells between two corridor cells, and lookups outside.
#include "dungeon/layout.h"

#include <gtest/gtest.h>

#include "dungeon/layout_holder.h"
#include "dungeon/tests/dungeon_test_support.h"

namespace {

namespace stratum = vessik::stratum;
using stratum::grid_no;

class LayoutTest : public dungeon_test::DungeonTest {
protected:
    std::unique_ptr<stratum::implement_t> Build(std::vector<std::string> rows) {
        return std::make_unique<stratum::implement_t>(
            &seed_, nullptr, nullptr,
            [rows](vessik::ROGUE::CRogueMap& map) { dungeon_test::DrawMap(map, rows); });
    }
    grid_no At(const stratum::implement_t& layout, std::int32_t x, std::int32_t y) {
        return x + y * layout.width();
    }
    stratum::floor_seed_t seed_{1, 2, 3, 4};
};

// Two rooms joined by one corridor of three cells; a branch from its middle
// ends blind; room 3 lies beyond that end with no door.
const std::vector<std::string> kTwoRooms = {
    "###########",  //
    "#111###222#",  //
    "#111+++222#",  //
    "#111#+#222#",  //
    "#####+#####",  //
    "###########",  //
    "##333######",  //
    "##333######",  //
    "###########",
};

// One room whose corridor leaves by its north door and comes back by its
// east door.
const std::vector<std::string> kLoop = {
    "#######",  //
    "##++++#",  //
    "##+##+#",  //
    "##11#+#",  //
    "##11++#",  //
    "#######",
};

TEST_F(LayoutTest, RoomsExitsAndPassagesOfTwoRoomsWithABlindBranch) {
    const auto layout = Build(kTwoRooms);
    EXPECT_EQ(stratum::grid_width, 11u);
    EXPECT_EQ(stratum::grid_height, 9u);
    EXPECT_EQ(layout->room_count(), 3);
    EXPECT_EQ(layout->room_rect(0), (stratum::rect_t{1, 1, 4, 4}));
    EXPECT_EQ(layout->room_rect(2), (stratum::rect_t{2, 6, 5, 8}));
    EXPECT_EQ(layout->room_cells(0), std::vector<grid_no>{At(*layout, 4, 2)});
    EXPECT_EQ(layout->room_cells(1), std::vector<grid_no>{At(*layout, 6, 2)});
    EXPECT_TRUE(layout->room_cells(2).empty());

    const grid_no a = At(*layout, 4, 2), mid = At(*layout, 5, 2), b = At(*layout, 6, 2);
    const grid_no down = At(*layout, 5, 3), end = At(*layout, 5, 4);
    struct expected_t {
        std::int32_t room_a, room_b;
        std::vector<grid_no> path;
    };
    // Ordered by room b, then room a, both unsigned: blind ends come last.
    const expected_t expected[] = {
        {0, 1, {a, mid, b}},
        {0, -1, {a, mid, down, end}},
        {1, -1, {b, mid, down, end}},
    };
    ASSERT_EQ(layout->passages().size(), std::size(expected));
    auto it = layout->passages().begin();
    for (const expected_t& e : expected) {
        const stratum::passage_t& p = (it++)->second;
        EXPECT_EQ(p.room_a, e.room_a);
        EXPECT_EQ(p.room_b, e.room_b);
        EXPECT_EQ(p.path, e.path);
        EXPECT_EQ(p.cell_a, e.path.front());
        EXPECT_EQ(p.cell_b, e.path.back());
        EXPECT_TRUE(std::is_sorted(p.sorted_path.begin(), p.sorted_path.end()));
    }
    // Only the passage between rooms gives edges, one each way, weighing its
    // cell count.
    const stratum::route_graph_t& graph = layout->route_graph();
    ASSERT_EQ(graph.size(), 2u);
    EXPECT_EQ(graph.at(a).at(b).distance, 3);
    EXPECT_EQ(graph.at(b).at(a).distance, 3);
    EXPECT_NE(graph.at(a).at(b).path, nullptr);
}

TEST_F(LayoutTest, ACorridorBackToItsOwnRoomIsOnePassageWhoseRoomEdgeWins) {
    const auto layout = Build(kLoop);
    const grid_no north = At(*layout, 2, 2), east = At(*layout, 4, 4);
    EXPECT_EQ(layout->room_cells(0), (std::vector<grid_no>{north, east}));
    ASSERT_EQ(layout->passages().size(), 1u);
    const stratum::passage_t& loop = layout->passages().begin()->second;
    EXPECT_EQ(loop.room_a, 0);
    EXPECT_EQ(loop.room_b, 0);
    EXPECT_EQ(loop.cell_a, north) << "the end whose (y, x) is lower";
    EXPECT_EQ(loop.cell_b, east);
    EXPECT_EQ(loop.path.size(), 9u);
    // The walk inside the room replaces the corridor edge between the same
    // two cells, whatever their distances.
    const stratum::route_edge_t& edge = layout->route_graph().at(north).at(east);
    EXPECT_EQ(edge.distance, 4);
    EXPECT_EQ(edge.path, nullptr);
}

TEST_F(LayoutTest, CellsBetweenTwoCorridorCells) {
    const auto layout = Build(kLoop);
    const stratum::passage_t& loop = layout->passages().begin()->second;
    const grid_no p1 = loop.path[1], p6 = loop.path[6];
    struct {
        grid_no a, b;
        std::vector<grid_no> blocked;
        bool found, reverse;
        std::ptrdiff_t first, last;  // positions in the path; -1 none
    } const cases[] = {
        {p1, p6, {}, true, false, 5, 2},
        {p6, p1, {}, true, true, 5, 2},
        {p1, p6, {loop.path[3]}, false, false, -1, -1},
        // The cell just before the later end is never tested.
        {p1, p6, {loop.path[5]}, true, false, 5, 2},
        {p1, loop.path[2], {}, true, false, -1, -1},  // adjacent: nothing between
        {p1, p1, {}, false, false, -1, -1},
        {p1, At(*layout, 2, 3), {}, false, false, -1, -1},  // a room cell
    };
    for (const auto& c : cases) {
        const stratum::corridor_span_t span = layout->corridor_between(c.a, c.b, c.blocked);
        EXPECT_EQ(span.found, c.found) << c.a << " " << c.b;
        EXPECT_EQ(span.reverse, c.reverse);
        EXPECT_EQ(span.first ? span.first - loop.path.data() : -1, c.first);
        EXPECT_EQ(span.last ? span.last - loop.path.data() : -1, c.last);
    }
}

TEST_F(LayoutTest, LookupsOutsideTheGridAnswerTheOutsideValues) {
    const auto layout = Build(kTwoRooms);
    const stratum::cell_t& outside = layout->cell_at({-1, 0});
    EXPECT_EQ(outside, (stratum::cell_t{-1, 1, -1, 0, 0}));
    EXPECT_EQ(&layout->cell_at({11, 0}), &outside);
    EXPECT_EQ(&layout->cell_at(stratum::kNonePoint), &outside);
    EXPECT_EQ(layout->room_of(-1), -1);
    EXPECT_EQ(layout->room_of(99), -1);
    EXPECT_EQ(layout->room_of(At(*layout, 2, 2)), 0);
    EXPECT_EQ(layout->room_of(At(*layout, 5, 2)), -1) << "a corridor";
    EXPECT_EQ(layout->room_of(At(*layout, 0, 0)), -1) << "a wall";
    EXPECT_EQ(stratum::occupant_at(*layout, {8, 3}), 1);
    EXPECT_EQ(stratum::occupant_at(*layout, {-1, 3}), -1);
    EXPECT_TRUE(layout->room_cells(-1).empty());
    EXPECT_EQ(&layout->room_cells(-1), &layout->room_cells(3));
    EXPECT_EQ(layout->room_rect(3), stratum::rect_t{});
    EXPECT_EQ(layout->rooms_view().room_rect(1), layout->room_rect(1));
    EXPECT_EQ(layout->cells_view().room_of(At(*layout, 8, 3)), 1);
}

TEST_F(LayoutTest, ASingleRoomHasNoExitsPassagesOrEdges) {
    std::int32_t x = 5, z = 5;
    stratum::implement_t layout(&seed_, nullptr, nullptr, stratum::fixed_room_builder{x, z});
    EXPECT_EQ(layout.room_count(), 1);
    EXPECT_TRUE(layout.room_cells(0).empty());
    EXPECT_TRUE(layout.passages().empty());
    EXPECT_TRUE(layout.route_graph().empty());
    EXPECT_EQ(layout.room_rect(0), (stratum::rect_t{2, 2, 7, 7}));
}

TEST_F(LayoutTest, TheBuildRaisesWhatTheBuilderRaises) {
    EXPECT_THROW(stratum::implement_t(&seed_, nullptr, nullptr, stratum::layout_builder_t()),
                 std::bad_function_call);
}

}  // namespace
