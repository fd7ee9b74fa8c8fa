// Routes between cells of a hand-drawn floor: inside one room, along
// corridors, around avoided corridors, past blind ends, and the first of
// equal routes.
#include <gtest/gtest.h>

#include "dungeon/layout.h"
#include "dungeon/tests/dungeon_test_support.h"

namespace {

namespace stratum = vessik::stratum;
using stratum::grid_no;
using route_t = std::vector<grid_no>;

// Rooms 1 and 2 joined by an upper corridor of 3 cells between their east
// and west doors and a lower one of 7 between their south doors, equal ways
// from the rooms' inner corners; a blind branch hangs below the lower one;
// room 3 has no door.
const std::vector<std::string> kFloor = {
    "#############",  //
    "##111+++222##",  //
    "##111###222##",  //
    "##111###222##",  //
    "####+###+####",  //
    "####+++++####",  //
    "######+######",  //
    "######+######",  //
    "#############",  //
    "##33#########",  //
    "#############",
};

class RoutesTest : public dungeon_test::DungeonTest {
protected:
    void SetUp() override {
        DungeonTest::SetUp();
        layout_ = std::make_unique<stratum::implement_t>(
            &seed_, nullptr, nullptr,
            [](vessik::ROGUE::CRogueMap& map) { dungeon_test::DrawMap(map, kFloor); });
    }
    grid_no At(std::int32_t x, std::int32_t y) const { return x + y * layout_->width(); }

    stratum::floor_seed_t seed_{1, 2, 3, 4};
    std::unique_ptr<stratum::implement_t> layout_;
};

TEST_F(RoutesTest, RoutesOfTheFloor) {
    const grid_no in1 = At(4, 3), in1b = At(2, 2), in2 = At(8, 3), in3 = At(2, 9);
    const grid_no upper1 = At(5, 1), upper2 = At(7, 1), lower1 = At(4, 4), lower2 = At(8, 4);
    const grid_no corridor = At(6, 1), lower = At(6, 5), blind_end = At(6, 7);
    struct {
        const char* name;
        grid_no a, b;
        route_t avoid, expected;
    } const cases[] = {
        {"same room", in1, in1b, {}, {in1, in1b}},
        {"same room, same cell", in1, in1, {}, {in1, in1}},
        {"a = b on a corridor", corridor, corridor, {}, {corridor}},
        // Both ways weigh 9: the one found first from the goal, neighbours
        // in ascending cell order, is the upper one.
        {"between rooms, first of equal ways", in1, in2, {}, {in1, upper1, upper2, in2}},
        {"around an avoided corridor", in1, in2, {corridor}, {in1, lower1, lower2, in2}},
        {"an avoided cell inside a room does not matter",
         in1,
         in2,
         {in1b},
         {in1, upper1, upper2, in2}},
        {"every corridor avoided", in1, in2, {corridor, lower}, {}},
        {"to a corridor cell", in2, corridor, {}, {in2, upper2, corridor}},
        {"to a room without doors", in1, in3, {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(layout_->route(c.a, c.b, c.avoid), c.expected) << c.name;
    // A cell of the blind branch joins only the branch's two ends.
    const route_t to_end = layout_->route(in2, blind_end, {});
    ASSERT_FALSE(to_end.empty());
    EXPECT_EQ(to_end.back(), blind_end);
    EXPECT_EQ(to_end[to_end.size() - 2], lower2);
}

}  // namespace
