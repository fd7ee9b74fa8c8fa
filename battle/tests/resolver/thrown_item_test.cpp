// A thrown item coming down: on its landing cell when an item may lie
// there, on a free cell around it otherwise, and lost when none is left.
#include "battle/resolver/thrown_item.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "battle/acts/act_action.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"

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
        return logic::land_thrown_item(system, *act_, stone_, {1, 1}, start, 4);
    }
    static std::size_t ItemsOnFloor(battle::system_t& system) {
        return system.lowers.objects_in_rect({0, 0, 30, 30}).size();
    }

    data::item_t stone_;
    std::shared_ptr<battle::unit::player_unit_t> player_;
    std::unique_ptr<act::action_t> act_;
};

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
