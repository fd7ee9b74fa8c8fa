// A thrown item's flight and how it comes down: the flight goes its reach
// towards the focus and stops before a wall, with the arc and pace of the
// skill; the item lands on the flight's end when an item may lie there, on
// a free cell around it otherwise, and is lost when none is left.
#include "battle/resolver/thrown_item.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "battle/acts/act_action.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "data/records/master_tables.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace data = vessik::data;
namespace logic = vessik::battle::logic;

constexpr std::int32_t kStone = 0x02000001;

class ThrownItemTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        // The player and enemy kinds again: the table is written anew.
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 0x02000001\nkind 6\nsize 1\n");
        Texts(R"({"2": {"246": "<item> is lost"}, "1": {"10": "Hero", "33554433": "Stone"}})");
        stone_.id = kStone;
        stone_.count_or_owner = 1;
    }

    // Throws a stone from (1, 1) towards `start` in a new act order.
    std::shared_ptr<battle::unit::litem_t> Throw(battle::system_t& system,
                                                 vessik::stratum::point_t start) {
        if (!player_) player_ = AddPlayer(system, kPlayerKind, 1, 1);
        act_ = std::make_unique<act::action_t>(&system, info::skillinf_t{}, 0, 0,
                                               act::user_t(*player_, false, false), false);
        logic::item_flight_t flight;
        flight.end = start;
        return logic::land_thrown_item(system, *act_, stone_, {1, 1}, flight, 4);
    }
    static std::size_t ItemsOnFloor(battle::system_t& system) {
        return system.lowers.objects_in_rect({0, 0, 30, 30}).size();
    }

    data::item_t stone_;
    std::shared_ptr<battle::unit::player_unit_t> player_;
    std::unique_ptr<act::action_t> act_;
};

// From (1, 1) in the wide room (open floor x 1 to 8, y 1 to 6).
TEST_F(ThrownItemTest, TheFlightGoesItsReachTowardsTheFocusAndStopsBeforeAWall) {
    struct case_t {
        const char* name;
        vessik::stratum::point_t focus;
        std::int32_t facing;
        std::int32_t reach;
        vessik::stratum::point_t end;
    };
    const case_t cases[] = {
        {"east, three cells", {3, 1}, 0, 3, {4, 1}},
        {"the focus underfoot: along the facing", {1, 1}, 4, 2, {1, 3}},
        {"no reach: to the focus, diagonally", {3, 3}, 0, 0, {3, 3}},
        {"past the room: before the wall", {2, 1}, 0, 20, {8, 1}},
        {"a wall right there: nowhere", {0, 0}, 0, 3, {1, 1}},
    };
    const auto& system = FloorAt(battle_test::kWideRoom, 1001, 3);
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const logic::item_flight_t flight =
            logic::thrown_item_flight(system, {1, 1}, c.focus, c.facing, c.reach, {});
        EXPECT_EQ(flight.end, c.end);
    }
}

// The skill's first real gives the arc: below 1 in size a low lob (3.75),
// else a high arc (7.5), none (NaN) flat; the second is the pace, 0 when
// missing or negative.
TEST_F(ThrownItemTest, TheSkillsFirstTwoRealsGiveTheArcAndThePace) {
    WriteRecords(
        "table btSkill\n"
        "record\nid 0x10000001\nweight[0] -0.5\nweight[1] 0.3\n"
        "record\nid 0x10000002\nweight[0] 5.0\n"
        "record\nid 0x10000003\nweight[0] nan\nweight[1] -1.0\n");
    struct case_t {
        std::int32_t skill;
        float arc;
        float speed;
    };
    const case_t cases[] = {
        {0x10000001, 3.75f, 0.3f}, {0x10000002, 7.5f, 0.0f}, {0x10000003, 0.0f, 0.0f}};
    const auto& system = FloorAt(battle_test::kWideRoom, 1001, 3);
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.skill);
        const logic::item_flight_t flight =
            logic::thrown_item_flight(system, {1, 1}, {3, 1}, 0, 2, info::skillinf_by_id(c.skill));
        EXPECT_EQ(flight.arc, c.arc);
        EXPECT_EQ(flight.speed, c.speed);
    }
}

TEST_F(ThrownItemTest, AFreeLandingCellTakesTheItem) {
    auto& system = FloorAt(battle_test::kWideRoom, 1001, 3);
    const auto laid = Throw(system, {4, 2});
    ASSERT_NE(laid, nullptr);
    EXPECT_EQ(laid->item.id, kStone);
    EXPECT_EQ(laid->cell().x, 4);
    EXPECT_EQ(laid->cell().y, 2);
    ASSERT_NE(act_->throw_rec, nullptr);
    EXPECT_EQ(act_->throw_rec->object, laid->id());
    EXPECT_EQ(act_->throw_rec->rest_cell.x, 4);
    EXPECT_EQ(act_->throw_rec->rest_cell.y, 2);
    EXPECT_EQ(act_->throw_rec->landing, 0) << "it stays on the floor";
    EXPECT_TRUE(act_->throw_rec->log_line.empty());
}

TEST_F(ThrownItemTest, ATakenCellSendsTheItemToAFreeNeighbour) {
    auto& system = FloorAt(battle_test::kWideRoom, 1001, 3);
    ASSERT_NE(Throw(system, {4, 2}), nullptr);
    const auto second = Throw(system, {4, 2});
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->cell().x == 4 && second->cell().y == 2);
    EXPECT_LE(std::abs(second->cell().x - 4), 1);
    EXPECT_LE(std::abs(second->cell().y - 2), 1);
    EXPECT_EQ(ItemsOnFloor(system), 2u);
}

TEST_F(ThrownItemTest, WithoutAFreeCellTheItemIsLost) {
    auto& system = FloorAt({"#####", "#111#", "#####"}, 1001, 3);
    ASSERT_NE(Throw(system, {2, 1}), nullptr);
    ASSERT_NE(Throw(system, {2, 1}), nullptr);
    ASSERT_NE(Throw(system, {2, 1}), nullptr);
    EXPECT_EQ(Throw(system, {2, 1}), nullptr);
    EXPECT_EQ(ItemsOnFloor(system), 3u);
    ASSERT_NE(act_->throw_rec, nullptr);
    EXPECT_NE(act_->throw_rec->landing, 0) << "the thrown object vanishes";
    EXPECT_EQ(std::string(act_->throw_rec->log_line.c_str()), "[ffff40]Stone[] is lost");
}

TEST_F(ThrownItemTest, AnItemWithoutAUnitRecordIsLost) {
    auto& system = FloorAt(battle_test::kWideRoom, 1001, 3);
    stone_.id = kStone + 1;
    EXPECT_EQ(Throw(system, {4, 2}), nullptr);
    EXPECT_EQ(ItemsOnFloor(system), 0u);
    ASSERT_NE(act_->throw_rec, nullptr);
    EXPECT_NE(act_->throw_rec->landing, 0);
}

}  // namespace
