// The item an item use carries: the line its skill logs, and its
// consumption from the belongings or the floor.
#include "battle/resolver/used_item.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/acts/act_action.h"
#include "battle/acts/act_suborders.h"
#include "battle/resolver/use_context.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace data = vessik::data;
namespace logic = vessik::battle::logic;
using battle_test::kWideRoom;

// param[0] is the id of the line to log, here text 50 of table 2.
constexpr std::int32_t kThrow = 0x10000401;    // kind 1, text 50
constexpr std::int32_t kQuiet = 0x10000402;    // kind 1, no text
constexpr std::int32_t kNotItem = 0x10000403;  // kind 2, text 50
// In decimal this is 33554433, the key of its name in the text table.
constexpr std::int32_t kStone = 0x02000001;

// The count goes into count_or_owner, the field that count() reads back in these tests.
data::item_t Stack(std::int32_t id, std::int32_t count) {
    data::item_t item;
    item.id = id;
    item.count_or_owner = count;
    return item;
}

class UsedItemTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x10000401\neffect_kind 1\nparam[0] 50\n"
            "record\nid 0x10000402\neffect_kind 1\n"
            "record\nid 0x10000403\neffect_kind 2\nparam[0] 50\n");
        Texts(R"({"2": {"50": "<unit> throws <item>"},
                  "1": {"10": "Hero", "33554433": "Stone"}})");
        system_ = &FloorAt(kWideRoom, 1001, 3);
        player_ = AddPlayer(*system_, kPlayerKind, 2, 2);
    }

    // A floor item carrying `count` stones, entered into the floor objects.
    std::shared_ptr<battle::unit::litem_t> OnFloor(std::int32_t count) {
        // Each floor item draws its id from the system's own counter and lies at {4, 2}, inside
        // the rectangle that OnFloorStill searches.
        const battle::unit::object_args_t args{
            system_, battle::unit::next_object_id(system_->serial_counter), {}, nullptr, {4, 2}};
        auto made = std::make_shared<battle::unit::litem_t>(args, Stack(kStone, count));
        system_->lowers.add(made);
        // The test and the floor share ownership, so the item can still be inspected after it has
        // been taken off the floor.
        return made;
    }
    // Objects are matched by address, so another item of the same kind would not be mistaken for
    // this one.
    bool OnFloorStill(const battle::unit::litem_t& item) {
        for (const auto& object : system_->lowers.objects_in_rect({0, 0, 30, 30}))
            if (object.get() == &item) return true;
        return false;
    }

    battle::system_t* system_ = nullptr;
    std::shared_ptr<battle::unit::player_unit_t> player_;
};

TEST_F(UsedItemTest, AnItemSkillWithATextLogsTheUserAndTheItem) {
    // A line needs three things at once: kind 1, a text and a carried item. Each null row lacks
    // one of them: the item, the text, or the kind, where kNotItem has text 50 but kind 2.
    const struct {
        std::int32_t skill;
        bool carried;
        const char* line;  // null: none
    } cases[] = {
        {kThrow, true, "[80ffff]Hero[] throws [ffff40]Stone[]"},
        {kThrow, false, nullptr},
        {kQuiet, true, nullptr},
        {kNotItem, true, nullptr},
    };
    for (const auto& c : cases) {
        const info::skillinf_t skill = info::skillinf_by_id(c.skill);
        auto use = battle::use_context_t::for_entry(0, skill, 0);
        if (c.carried) use.item = std::make_shared<data::item_t>(Stack(kStone, 1));
        act::action_t act(system_, skill, 0, 0, act::user_t(*player_, false, false), false);
        // The return value must agree with whether a line was logged.
        EXPECT_EQ(logic::log_used_item(act, skill, use, *player_), c.line != nullptr);
        if (c.line == nullptr) {
            EXPECT_TRUE(act.suborders.empty());
            // Skips the checks below, which would index an empty list.
            continue;
        }
        ASSERT_EQ(act.suborders.size(), 1u);
        const auto* line = dynamic_cast<const act::show_log_t<0>*>(act.suborders[0].get());
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(std::string(line->text.c_str()), c.line);
    }
}

TEST_F(UsedItemTest, ABelongingGivesUpOneUnitAndLeavesWithItsLast) {
    // The two stacks cover both outcomes: the first goes from 3 to 2 and stays, the second holds a
    // single unit and its entry is removed, leaving one entry.
    data::sections().items.change().items = {Stack(kStone, 3), Stack(kStone + 1, 1)};
    const info::skillinf_t skill = info::skillinf_by_id(kThrow);
    EXPECT_TRUE(logic::consume_used_item(*system_, battle::use_context_t::for_entry(0, skill, 0)));
    EXPECT_EQ(data::sections().items.get().items.at(0).count(), 2);
    EXPECT_TRUE(logic::consume_used_item(*system_, battle::use_context_t::for_entry(1, skill, 0)));
    ASSERT_EQ(data::sections().items.get().items.size(), 1u);
    EXPECT_EQ(data::sections().items.get().items[0].id, kStone);
    // Index 5 lies past the one entry left. The call reports false and changes nothing, rather
    // than reading out of range.
    EXPECT_FALSE(logic::consume_used_item(*system_, battle::use_context_t::for_entry(5, skill, 0)))
        << "an index past the belongings";
    EXPECT_EQ(data::sections().items.get().items.size(), 1u);
}

TEST_F(UsedItemTest, AFloorItemLosesOneFromItsStackOrLeavesTheFloor) {
    const info::skillinf_t skill = info::skillinf_by_id(kThrow);
    auto stack = OnFloor(2);
    auto use = battle::use_context_t::for_floor_item(stack, stack->item, skill, 0);
    EXPECT_TRUE(logic::consume_used_item(*system_, use));
    // The count drops on the floor object itself, not on the item that was passed in to build the
    // context.
    EXPECT_EQ(stack->item.count(), 1);
    EXPECT_TRUE(OnFloorStill(*stack));
    // The same context works a second time, since it links to the floor object. The last unit
    // takes the item off the floor.
    EXPECT_TRUE(logic::consume_used_item(*system_, use));
    EXPECT_FALSE(OnFloorStill(*stack));
    // The test's own pointer keeps the item alive, so the weak link in the context can still be
    // locked. The refusal must therefore come from the item no longer being on the floor, not from
    // an expired link.
    EXPECT_FALSE(logic::consume_used_item(*system_, use)) << "already gone";
}

}  // namespace
