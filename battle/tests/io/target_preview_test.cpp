// The target preview of the menus over a running battle: the random target
// ranges shown as the whole floor and the same every time, the units out of
// the player's sight left unmarked (and stood back afterwards), the flight
// arc of a throw by direction, and the empty previews without a player.
#include "battle/io/target_preview.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "battle/io/stratum_markers.h"
#include "battle/system/lifecycle.h"
#include "battle/system/system.h"
#include "battle/tests/floor_contents_support.h"
#include "battle/units/player_unit.h"
#include "data/records/master_tables.h"

namespace battle = vessik::battle;
namespace io_ops = vessik::battle::io_ops;
namespace markers = vessik::battle::stratum_markers;
using vessik::stratum::point_t;

namespace {

// Two rooms joined by a corridor: the player's (room 1) and a far one.
const std::vector<std::string> kRooms = {
    "#############", "#111+++++222#", "#111#####222#", "#111#####222#", "#############",
};

constexpr std::int32_t kHero = 10;
constexpr std::int32_t kFoe = 11;
constexpr std::uint32_t kEnemySide = 0x100;
// Skills on the whole floor at the units of the other side: a menu skill
// by its target range (0x220000F0 and the random 0x220000F6), the player's
// own skills by the same two ranges, and the hero's basic attack.
constexpr std::int32_t kWholeFloor = 0x10000500;
constexpr std::int32_t kRandomCell = 0x10000501;
constexpr std::int32_t kPlayerWholeFloor = 0x10000502;
constexpr std::int32_t kPlayerRandomCell = 0x10000503;

class TargetPreviewTest : public battle_test::FloorContentsTest {
protected:
    void SetUp() override {
        FloorContentsTest::SetUp();
        WriteRecords(
            "table btUnit\nrecord\nid 10\nkind 1\nsize 1\nrecord\nid 11\nkind 1\nsize 1\n"
            "record\nid 12\nkind 1\nsize 2\n");
        WriteRecords(
            "table btMaster\nrecord\nid 10\nlearn_skill[0] 0x10000502\nlearn_from[0] 0\n"
            "learn_to[0] 99\n");
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x10000500\narea_range_id 0x220000F0\ntarget_range_id 0x220000F0\n"
            "flag_bytes[8] 0x20\n"
            "record\nid 0x10000501\narea_range_id 0x220000F0\ntarget_range_id 0x220000F6\n"
            "flag_bytes[8] 0x20\n"
            "record\nid 0x10000502\narea_range_id 0x220000F0\ntarget_range_id 0x220000F0\n"
            "flag_bytes[8] 0xA0\n"
            "record\nid 0x10000503\narea_range_id 0x220000F0\ntarget_range_id 0x220000F6\n"
            "flag_bytes[8] 0xA0\n");
    }
    void TearDown() override {
        player_.reset();
        FloorContentsTest::TearDown();
    }

    battle::system_t& Start(bool with_player = true) {
        battle::system_t& system = Floor(kRooms);
        if (with_player) player_ = AddPlayer(system, kHero, 2, 2);
        return system;
    }
    static info::skillinf_t Skill(std::int32_t id) { return info::skillinf_by_id(id); }
    // The cells of marker `slot` (1 area, 2 targets, 3 units).
    static std::vector<point_t> Cells(const io_ops::preview_t& preview, std::size_t slot) {
        if (!preview.markers) return {};
        const auto marker =
            std::static_pointer_cast<const markers::marker_t>(preview.markers->markers[slot]);
        return marker ? marker->cells : std::vector<point_t>{};
    }

    std::shared_ptr<battle::unit::player_unit_t> player_;
};

// 0x220000F6 draws a random cell in a use; the preview shows it as the
// whole floor, for a menu skill and for a player skill alike, the same at
// every showing.
TEST_F(TargetPreviewTest, ARandomCellRangePreviewsAsTheWholeFloorEveryTime) {
    battle::system_t& system = Start();
    AddUnit(system, kFoe, 3, 3, kEnemySide);
    const struct {
        const char* name;
        std::int32_t fixed;
        std::int32_t random;
    } cases[] = {{"a menu skill", kWholeFloor, kRandomCell},
                 {"a player skill", kPlayerWholeFloor, kPlayerRandomCell}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto whole = io_ops::target_preview(system, Skill(c.fixed), nullptr, false, nullptr);
        const auto first = io_ops::target_preview(system, Skill(c.random), nullptr, false, nullptr);
        const auto again = io_ops::target_preview(system, Skill(c.random), nullptr, false, nullptr);
        EXPECT_FALSE(Cells(whole, 2).empty());
        EXPECT_EQ(Cells(first, 2), Cells(whole, 2));
        EXPECT_EQ(Cells(again, 2), Cells(first, 2));
        EXPECT_EQ(Cells(first, 3), Cells(whole, 3));
        EXPECT_TRUE(Cells(first, 1).empty()) << "outside list mode every cell is a target";
        EXPECT_EQ(again.markers->markers[2], first.markers->markers[2])
            << "an equal live marker is handed out again";
    }
}

// The foe in the player's room is marked, the one in the far room (out of
// the sight radius) is not, and it stands where it stood afterwards.
TEST_F(TargetPreviewTest, UnitsOutOfSightAreNotMarked) {
    battle::system_t& system = Start();
    const auto near = AddUnit(system, kFoe, 3, 3, kEnemySide);
    const auto far = AddUnit(system, kFoe, 10, 2, kEnemySide);
    const auto unrestricted =
        io_ops::target_preview(system, Skill(kWholeFloor), nullptr, false, nullptr);
    EXPECT_EQ(Cells(unrestricted, 3), (std::vector<point_t>{{10, 2}, {3, 3}}));

    const auto shown = io_ops::preview_skill(system, Skill(kWholeFloor));
    EXPECT_EQ(Cells(shown, 3), (std::vector<point_t>{{3, 3}}));
    EXPECT_EQ(far->area(), (battle::unit::area_t{10, 2, 11, 3})) << "stood back";
    EXPECT_EQ(near->area(), (battle::unit::area_t{3, 3, 4, 4}));
}

// Units a preview took away stand back on their cells with their own size.
TEST_F(TargetPreviewTest, MovedUnitsStandBackWithTheirOwnSize) {
    battle::system_t& system = Start();
    const auto big = AddUnit(system, 12, 9, 1, kEnemySide);
    std::vector<io_ops::moved_unit_t> moved = {{big, 9, 2}};
    big->place({-10, 4, -8, 6}, big->direction());
    io_ops::restore_moved_units(moved);
    EXPECT_EQ(big->area(), (battle::unit::area_t{9, 2, 11, 4}));
    EXPECT_TRUE(moved.empty());
}

// The arc from (5, 5) by facing: a long arc (factor 2.0) over a range of 6
// flies 5.85 cells, 0.8 times that north and 1.2 times south; a short one
// (factor 0.5) 5.1 cells, at most 4.0 ahead and 3.75 towards the south.
// It starts 0.35 cells ahead; the south-east, south and south-west throws
// are marked as going below.
TEST(FlightArcTest, TheArcLengthByFacing) {
    struct case_t {
        std::int32_t facing;
        float factor;
        float length;
        bool below;
    };
    const case_t cases[] = {
        {0, 2.0f, 5.85f * 0.8f, false}, {1, 2.0f, 5.85f, false},       {2, 2.0f, 5.85f, false},
        {3, 2.0f, 5.85f, true},         {4, 2.0f, 5.85f * 1.2f, true}, {5, 2.0f, 5.85f, true},
        {6, 2.0f, 5.85f, false},        {7, 2.0f, 5.85f, false},       {0, 0.5f, 4.0f, false},
        {1, 0.5f, 4.0f, false},         {2, 0.5f, 5.1f, false},        {3, 0.5f, 3.75f, true},
        {4, 0.5f, 3.75f, true},         {5, 0.5f, 3.75f, true},        {6, 0.5f, 5.1f, false},
        {7, 0.5f, 4.0f, false},
    };
    std::array<std::uint8_t, info::skillinf_t::kRecordSize> bytes{};
    const std::int32_t range = 6;
    std::memcpy(bytes.data() + 0x20, &range, sizeof range);
    const point_t steps[] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << "facing " << c.facing << " factor " << c.factor);
        std::memcpy(bytes.data() + 0x34, &c.factor, sizeof c.factor);
        const io_ops::flight_arc_t arc =
            io_ops::flight_arc(info::skillinf_t(bytes.data()), {5, 5}, c.facing);
        const point_t step = steps[c.facing];
        EXPECT_NEAR(arc.length, c.length, 1e-4);
        EXPECT_NEAR(arc.start.x, 5 + 0.35f * step.x, 1e-4);
        EXPECT_NEAR(arc.start.y, 5 + 0.35f * step.y, 1e-4);
        EXPECT_NEAR(arc.end.x, 5 + c.length * step.x, 1e-4);
        EXPECT_NEAR(arc.end.y, 5 + c.length * step.y, 1e-4);
        EXPECT_FLOAT_EQ(arc.height, c.factor < 1.0f ? 3.75f : 7.5f);
        EXPECT_EQ(arc.towards_south, c.below);
    }
}

// Without an active player the three preview slots answer empty.
TEST_F(TargetPreviewTest, NoPlayerNoMarkers) {
    battle::system_t& system = Start(false);
    AddUnit(system, kFoe, 3, 3, kEnemySide);
    EXPECT_EQ(io_ops::player_cell_marker(system), nullptr);
    const auto skill = io_ops::preview_skill(system, Skill(kWholeFloor));
    const auto thrown = io_ops::preview_throw(system, Skill(kWholeFloor), nullptr);
    EXPECT_EQ(skill.markers, nullptr);
    EXPECT_FALSE(skill.below);
    EXPECT_EQ(thrown.markers, nullptr);
    EXPECT_FALSE(thrown.below);
}

// The player's own cell is marked with the target code, and the live
// marker is handed out again.
TEST_F(TargetPreviewTest, ThePlayersCellMarker) {
    battle::system_t& system = Start();
    const auto marker = io_ops::player_cell_marker(system);
    const auto cell = std::static_pointer_cast<const markers::marker_t>(marker);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->code, markers::kTargetCode);
    EXPECT_EQ(cell->cells, (std::vector<point_t>{{2, 2}}));
    EXPECT_EQ(io_ops::player_cell_marker(system), marker);
}

}  // namespace
