// Rectangle distances, who blocks whom, single steps with their diagonal
// and slide rules, the direction filters and the integer wrap.
#include "battle/logic/logic_cells.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "battle/tests/logic_test_support.h"
#include "battle/units/cell_search.h"

namespace {

namespace logic = vessik::battle::logic;
using vessik::stratum::point_t;
using vessik::stratum::rect_t;

constexpr float kEighth = std::numbers::pi_v<float> / 4.0f;

TEST(RectGeometryTest, AdjacencyCountsOverlapAndDiagonalContact) {
    struct case_t {
        rect_t a, b;
        bool adjacent;
    };
    const case_t cases[] = {
        {{0, 0, 1, 1}, {1, 1, 2, 2}, true},   // diagonal neighbours
        {{0, 0, 1, 1}, {2, 0, 3, 1}, false},  // one cell between
        {{0, 0, 2, 2}, {2, 2, 3, 3}, true},   // a 2 x 2 area and its corner cell
        {{0, 0, 2, 2}, {1, 1, 2, 2}, true},   // overlap
        {{0, 0, 2, 2}, {3, 0, 4, 1}, false},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(logic::rects_adjacent(c.a, c.b), c.adjacent) << c.b.x0 << "," << c.b.y0;
        EXPECT_EQ(logic::rects_adjacent(c.b, c.a), c.adjacent) << c.b.x0 << "," << c.b.y0;
    }
}

TEST(RectGeometryTest, DistanceCountsOnlyCorners) {
    struct case_t {
        rect_t a, b;
        std::int32_t distance;
    };
    const case_t cases[] = {
        {{0, 0, 1, 1}, {3, -2, 4, -1}, 3},  // two cells: Chebyshev
        {{5, 0, 6, 1}, {0, 0, 10, 1}, 4},   // the nearest corner is (9, 0)
        {{0, 0, 10, 1}, {5, 0, 6, 1}, 4},   // the same, the other way round
        {{0, 0, 2, 2}, {5, 5, 7, 7}, 4},    // corner (1, 1) to corner (5, 5)
        {{0, 0, 2, 2}, {2, 1, 3, 2}, 1},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(logic::rect_distance(c.a, c.b), c.distance) << c.a.x0 << "," << c.b.x0;
    EXPECT_EQ(logic::point_rect_distance({5, 0}, {0, 0, 10, 1}), 4);
}

TEST(RectGeometryTest, NoneCoordinatesGiveALargeDistanceNotAnOverflow) {
    const rect_t none{INT32_MIN, INT32_MIN, INT32_MIN + 1, INT32_MIN + 1};
    EXPECT_EQ(logic::rect_distance(none, {100, 100, 101, 101}), INT32_MAX);
}

TEST(WrapIntTest, WrapsIntoTheHalfOpenRange) {
    struct case_t {
        std::int32_t v, lo, hi, wrapped;
    };
    const case_t cases[] = {
        {5, 0, 3, 2},
        {-1, 0, 3, 2},
        {7, 2, 5, 4},
        {2, 2, 5, 2},
        {-9, -2, 2, -1},
        {INT32_MIN, 0, 8, 0},
        {INT32_MAX, -1, INT32_MAX, -1},
        {4, 3, 3, 4},  // an empty range leaves the value
    };
    for (const case_t& c : cases)
        EXPECT_EQ(vessik::battle::wrap_int(c.v, c.lo, c.hi), c.wrapped) << c.v << " " << c.lo;
}

TEST(DirectionTest, DirectionTowardAPoint) {
    EXPECT_EQ(logic::dir_toward({0, 0}, {0, -3}), 0);
    EXPECT_EQ(logic::dir_toward({0, 0}, {2, 2}), 3);
    EXPECT_EQ(logic::dir_toward({0, 0}, {-1, 0}), 6);
    EXPECT_EQ(logic::dir_toward({1, 1}, {1, 1}), -1);
}

class CellsTest : public battle_test::PartyTest {
protected:
    static constexpr std::int32_t kPlayerKind = 10;
    static constexpr std::int32_t kCompanionKind = 20;
    static constexpr std::int32_t kEnemyKind = 300;
    static constexpr std::int32_t kPasserKind = 301;  // passes objects
    static constexpr std::int32_t kObjectKind = 400;  // an object unit

    void SetUp() override {
        PartyTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\n"
            "record\nid 20\nkind 1\nsize 1\n"
            "record\nid 300\nkind 1\nsize 1\n"
            "record\nid 301\nkind 1\nsize 1\nflags73 128\n"
            "record\nid 400\nkind 1\nsize 1\nflags70 2\n");
    }

    // The floor of `drawn`; its letters are kept for At.
    void Draw(const std::vector<std::string>& drawn) {
        floor_ = battle_test::ParseFloor(drawn);
        system_ = &Floor(floor_.rows);
    }
    point_t At(char mark) const { return floor_.marks.at(mark); }

    std::shared_ptr<battle_test::plain_unit_t> Player(char mark) {
        return AddUnit(*system_, kPlayerKind, At(mark).x, At(mark).y, 0x01);
    }
    std::shared_ptr<battle_test::plain_unit_t> Companion(char mark, std::uint32_t rank) {
        return AddCompanion(*system_, kCompanionKind, At(mark).x, At(mark).y, rank);
    }
    std::shared_ptr<battle_test::plain_unit_t> Enemy(char mark, std::int32_t kind = kEnemyKind) {
        return AddUnit(*system_, kind, At(mark).x, At(mark).y, 0x100);
    }
    // `held` held by a new enemy standing at `holder`.
    void Hold(char holder, vessik::battle::unit::unit_t& held) {
        vessik::battle::unit::unit_t::hold(*Enemy(holder), held);
    }

    battle_test::ascii_floor_t floor_;
    vessik::battle::system_t* system_ = nullptr;
};

// A room with two pillars at (2,2) and (3,3).
TEST_F(CellsTest, ADiagonalStepNeedsBothCornersFloorButNotFreeOfUnits) {
    Draw({
        "########",
        "#111111#",
        "#1#b111#",
        "#1a#mn1#",
        "#111111#",
        "########",
    });
    const auto between_walls = Enemy('a');
    EXPECT_TRUE(logic::area_free_at(*between_walls, 0, At('b')));
    EXPECT_FALSE(logic::can_step(*between_walls, 1, 0));  // north-east between two walls

    const auto mover = Enemy('m');
    const auto beside = Enemy('n');  // on the east corner of the step
    EXPECT_TRUE(logic::can_step(*mover, 1, 0));
    EXPECT_FALSE(logic::can_step(*mover, 2, 0));                          // into the unit
    EXPECT_TRUE(logic::rect_free(*mover, 2, logic::area_rect(*beside)));  // floor only
}

TEST_F(CellsTest, WhoBlocksWhom) {
    Draw({
        "########",
        "#p1a1b1#",
        "#1#111h#",
        "#11#111#",
        "#e1s1o1#",
        "#1m1u1g#",
        "########",
    });
    const auto player = Player('p');
    const auto first = Companion('a', 1);
    const auto second = Companion('b', 2);
    const auto enemy = Enemy('e');
    const auto passer = Enemy('s', kPasserKind);
    const auto object = Enemy('o', kObjectKind);
    const auto held = Companion('h', 3);
    Hold('g', *held);
    const auto moved = Companion('m', 4);
    const auto used_skill = Companion('u', 5);
    for (const auto& acted : {moved, used_skill})
        acted->controllers().ai = std::make_shared<vessik::battle::logic::ai_t>();
    moved->controllers().ai->moved = true;
    used_skill->controllers().ai->skill_used = true;

    struct case_t {
        const char* name;
        const vessik::battle::unit::unit_t& mover;
        std::int32_t mode;
        const vessik::battle::unit::unit_t& other;
        bool free;
    };
    const case_t cases[] = {
        {"player through a companion", *player, 1, *first, true},
        {"player against a held companion", *player, 1, *held, false},
        {"player against an enemy", *player, 1, *enemy, false},
        {"companion into a later one", *first, 0, *second, true},
        {"companion into an earlier one", *second, 0, *first, false},
        {"companion into the player", *first, 0, *player, false},
        {"companion into a held one", *first, 0, *held, false},
        {"companion into a later one that moved", *first, 0, *moved, false},
        {"companion into a later one that used a skill", *first, 0, *used_skill, false},
        {"player through a companion that moved", *player, 1, *moved, true},
        {"enemy into a companion", *enemy, 0, *first, false},
        {"passer through an object unit", *passer, 0, *object, true},
        {"passer through an object unit, mode 3", *passer, 3, *object, true},
        {"passer against an enemy", *passer, 3, *enemy, false},
        {"enemy against an object unit", *enemy, 0, *object, false},
        {"floor only", *enemy, 2, *first, true},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(logic::rect_free(c.mover, c.mode, logic::area_rect(c.other)), c.free) << c.name;
}

TEST_F(CellsTest, AStepOntoWallOrOutsideTheGridFails) {
    Draw({"####", "#u1#", "#11#", "####"});
    const auto unit = Enemy('u');
    EXPECT_FALSE(logic::can_step(*unit, 0, 0));
    EXPECT_FALSE(logic::can_step(*unit, 7, 3));
    EXPECT_TRUE(logic::can_step(*unit, 4, 0));
    EXPECT_TRUE(logic::can_step(*unit, 3, 0));
    EXPECT_FALSE(logic::rect_passable(system_->floor_holder().layout(), {-1, 0, 1, 1}));
    EXPECT_TRUE(logic::rect_passable(system_->floor_holder().layout(), {2, 2, 2, 2}));  // empty
}

TEST_F(CellsTest, ThePlayerSlidesOnlyWhenTheAngleIsMoreThanADegreeOff) {
    Draw({"#####", "#1p1#", "#111#", "#####"});
    const auto player = Player('p');  // north is a wall
    struct case_t {
        float angle;
        std::int32_t direction;
    };
    const case_t cases[] = {
        {0.0f, -1},    // straight at the wall
        {0.017f, -1},  // within one degree
        {-0.017f, -1},
        {0.02f, 2},   // east of north: slides east
        {-0.02f, 6},  // west of north: slides west
        {2.0f * std::numbers::pi_v<float> - 0.3f, 6},
        {std::numeric_limits<float>::quiet_NaN(), -1},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(logic::player_step_dir(*player, 0, c.angle), c.direction) << c.angle;
    EXPECT_EQ(logic::player_step_dir(*player, 4, 0.0f), 4);  // an open step is taken as asked
    EXPECT_EQ(logic::player_step_dir(*player, 8, 0.0f), -1);
}

TEST_F(CellsTest, ThePlayerDoesNotSlidePastAUnitInTheWay) {
    Draw({"#####", "#1e1#", "#1p1#", "#####"});
    const auto player = Player('p');
    const auto enemy = Enemy('e');
    EXPECT_EQ(logic::player_step_dir(*player, 0, 0.3f), -1);
    EXPECT_EQ(logic::slide_dir(0.3f, 0, *player, 2), 2);  // the slide itself is open
}

TEST_F(CellsTest, ABlockedDiagonalTurnsToItsOneOpenSide) {
    Draw({"#####", "#1h1#", "#p#1#", "#1g1#", "#####"});
    const auto player = Player('p');  // north-east is taken, east a wall
    Hold('g', *Companion('h', 1));
    EXPECT_EQ(logic::player_step_dir(*player, 1, kEighth), 0);  // only north is open
}

TEST_F(CellsTest, ADiagonalBetweenRoomAndCorridorTakesTheOtherKindOfCell) {
    Draw({
        "#######",
        "#11h++#",
        "#111P##",
        "#g11###",
        "#######",
    });
    const auto player = Player('P');  // in the corridor
    Hold('g', *Companion('h', 1));
    // North-west is taken; north (corridor) and west (room) are open, and
    // the asked angle lies on the diagonal: the unit enters the room.
    EXPECT_EQ(logic::player_step_dir(*player, 7, 7.0f * kEighth), 6);
}

TEST_F(CellsTest, DirectionFiltersKeepUnitsAndCellsAhead) {
    Draw({"#######", "#u1ab1#", "#11111#", "#s1111#", "#######"});
    const auto facing_east = Enemy('u');
    facing_east->place({1, 1, 2, 2}, 2);
    std::vector<std::shared_ptr<vessik::battle::unit::unit_t>> units = {
        Enemy('a'), nullptr, Enemy('s'), Enemy('b'), facing_east};
    const auto first = units[0], last = units[3];
    logic::keep_units_in_direction(units, {1.0f, 1.0f}, 2);
    EXPECT_EQ(units, (std::vector<std::shared_ptr<vessik::battle::unit::unit_t>>{first, last}));

    std::vector<std::shared_ptr<vessik::battle::unit::unit_t>> centred = {facing_east};
    logic::keep_units_in_direction(centred, {1.0f, 1.0f}, -1);
    EXPECT_EQ(centred.size(), 1u);

    std::vector<point_t> cells = {{1, 3}, {3, 1}, {0, 0}, {6, 1}};
    const auto rest = logic::partition_cells_in_facing(cells, {1.0f, 1.0f}, *facing_east);
    ASSERT_EQ(rest - cells.begin(), 2);
    EXPECT_TRUE((cells[0] == point_t{3, 1} && cells[1] == point_t{6, 1}) ||
                (cells[0] == point_t{6, 1} && cells[1] == point_t{3, 1}));
}

TEST_F(CellsTest, AFreeCellNearAFloorObjectFollowsItsRecord) {
    Draw({"#####", "#1b1#", "#111#", "#####"});
    const auto blocker = Enemy('b');
    const vessik::battle::unit::lower_t item(
        {system_, 0x20000100, info::find_unitinf(kEnemyKind), nullptr, {At('b').x, At('b').y}});
    // A unit-kind record: facing north, the spiral skips the taken centre
    // and the wall ahead, then takes the cell to the right.
    const auto found = logic::find_free_cell_near(item, At('b'), 0);
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.cell, (point_t{3, 1}));
}

}  // namespace
