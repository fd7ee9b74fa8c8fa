// Throwing, putting and dropping belongings and floor items from the menus
// over a running battle: the placing modes, what leaves a stack, the skill a
// flying item applies, the safety and target tests, and the drop.
#include "battle/io/item_placing.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "battle/ai/range_table.h"
#include "battle/system/system.h"
#include "battle/tests/io/io_ops_support.h"
#include "battle/tests/range_test_support.h"

namespace battle = vessik::battle;
namespace io_ops = vessik::battle::io_ops;

namespace {

using namespace battle_test;

class ItemPlacingTest : public IoOpsTest {
protected:
    void TearDown() override {
        battle::logic::release_range_table();
        IoOpsTest::TearDown();
    }
};

// Every placing operation fails for a mode outside -1..2, and the entry
// stays as it was; the modes inside start a throw.
TEST_F(ItemPlacingTest, AModeOutsideMinusOneToTwoMakesEveryPlacingOperationFail) {
    for (const std::int32_t mode : {-2, 3, 100}) {
        SCOPED_TRACE(mode);
        battle::system_t& system = Begin();
        Bag() = {Made(kThrowHerb, 5)};
        const auto lying = Lay(system, Made(kThrowHerb, 2), 3, 3);
        EXPECT_EQ(io_ops::place_entry(system, *driver_, 0, State(), mode), -1);
        EXPECT_EQ(io_ops::place_underfoot(system, *driver_, lying->item, State(), mode), -1);
        EXPECT_FALSE(io_ops::placing_is_safe(system, *driver_, 0, mode));
        EXPECT_FALSE(io_ops::placing_has_target(system, *driver_, 0, mode));
        battle::io_ops::throw_record_t record;
        EXPECT_FALSE(io_ops::prepare_throw(system, 0, record, mode));
        EXPECT_EQ(Bag().at(0).count_or_owner, 5);
        EXPECT_EQ(lying->item.count_or_owner, 2);
        EXPECT_EQ(FloorItems(system).size(), 1u);
    }
    for (const std::int32_t mode : {-1, 0, 1, 2}) {
        SCOPED_TRACE(mode);
        battle::system_t& system = Begin();
        Bag() = {Made(kThrowHerb, 5)};
        battle::io_ops::throw_record_t record;
        EXPECT_TRUE(io_ops::prepare_throw(system, 0, record, mode));
        EXPECT_EQ(Bag().at(0).count_or_owner, 4);
    }
}

// One item of a stack of five leaves and four stay; the last one takes the
// entry with it. The thrown item is a floor item of one at the player's
// cell, hidden until its flight shows it, and the driver plays the use.
TEST_F(ItemPlacingTest, AThrowTakesOneItemOffTheStackAndTheLastOneTakesTheEntry) {
    battle::system_t& system = Begin();
    Bag() = {Made(kThrowHerb, 5), Made(kStone, 1)};
    battle::io_ops::throw_record_t record;
    ASSERT_TRUE(io_ops::prepare_throw(system, 0, record, 0));
    ASSERT_EQ(Bag().size(), 2u);
    EXPECT_EQ(Bag()[0].count_or_owner, 4);
    ASSERT_TRUE(record.item);
    EXPECT_EQ(record.item->item.id, kThrowHerb);
    EXPECT_EQ(record.item->item.count_or_owner, 1);
    EXPECT_EQ(record.item->cell(), (battle::unit::cell_t{3, 3}));
    EXPECT_EQ(record.player, player_);
    EXPECT_EQ(record.action.id(), 0x10000020);
    EXPECT_EQ(record.item_skill.id(), 0x10000034);
    EXPECT_TRUE(record.actor_hold);

    Bag()[0].count_or_owner = 1;
    EXPECT_EQ(io_ops::place_entry(system, *driver_, 0, State(), 1), 6);
    ASSERT_EQ(Bag().size(), 1u);
    EXPECT_EQ(Bag()[0].id, kStone);
    EXPECT_EQ(driver_->last_command, battle::kCommandUse);

    // The stone cannot be placed; an index outside the list neither.
    EXPECT_EQ(io_ops::place_entry(system, *driver_, 0, State(), 1), -1);
    EXPECT_EQ(io_ops::place_entry(system, *driver_, 1, State(), 1), -1);
    EXPECT_EQ(io_ops::place_entry(system, *driver_, -1, State(), 1), -1);
    EXPECT_EQ(Bag().size(), 1u);
}

// Worn equipment is taken off before it flies.
TEST_F(ItemPlacingTest, ThrownEquipmentIsTakenOffAndLeavesWhole) {
    battle::system_t& system = Begin();
    Bag() = {Made(kPlainSword, 10)};
    battle::io_ops::throw_record_t record;
    ASSERT_TRUE(io_ops::prepare_throw(system, 0, record, 0));
    EXPECT_TRUE(Bag().empty());
    ASSERT_TRUE(record.item);
    EXPECT_EQ(record.item->item.count_or_owner, 0) << "no longer worn";
    EXPECT_EQ(record.item_skill.id(), 0x10000031);
}

// A throw from the floor that starts on a stack splits one item off onto
// the same cell; the lying stack shrinks by one. A single item flies as it
// lies.
TEST_F(ItemPlacingTest, AThrowFromAFloorStackSplitsOneItemOff) {
    battle::system_t& system = Begin();
    const auto lying = Lay(system, Made(kThrowHerb, 3), 3, 3);
    EXPECT_EQ(io_ops::place_underfoot(system, *driver_, lying->item, State(), 0), 6);
    EXPECT_EQ(lying->item.count_or_owner, 2);
    const auto items = FloorItems(system);
    EXPECT_EQ(items.size(), 2u) << "the split item lies beside the stack or where it landed";

    battle::system_t& again = Begin();
    const auto single = Lay(again, Made(kThrowHerb, 1), 3, 3);
    EXPECT_EQ(io_ops::place_underfoot(again, *driver_, single->item, State(), 0), 6);
    EXPECT_EQ(FloorItems(again).size(), 1u) << "nothing split off";
    // Another id, or nothing under the player: nothing to throw.
    EXPECT_EQ(io_ops::place_underfoot(again, *driver_, Made(kStone), State(), 0), -1);
    const auto away = Lay(again, Made(kThrowHerb, 1), 5, 3);
    player_->place({1, 1, 2, 2}, player_->direction());
    EXPECT_EQ(io_ops::place_underfoot(again, *driver_, away->item, State(), 0), -1);
}

// The skill a flying item applies: by the item's kind, with the passive 128
// variant only where the table has it, and the plain throw as the rest.
TEST_F(ItemPlacingTest, TheFlyingSkillFollowsTheKindAndPassive128TakesTheVariantWhenItExists) {
    battle::system_t& system = Begin();
    const struct {
        const char* name;
        std::int32_t item;
        bool hard_throw;
        std::int32_t skill;
    } cases[] = {
        {"kind 6", kThrowHerb, false, 0x10000034},
        {"kind 6, passive 128: 0x30 above", kThrowHerb, true, 0x10000064},
        {"kind 7", kPlainSword, false, 0x10000031},
        {"kind 7, passive 128 without the variant", kPlainSword, true, 0x10000031},
        {"kind 10 with a skill of its own", kOwnSkillCharm, false, kOwnSkillCharm},
        {"its own skill is kept with passive 128", kOwnSkillCharm, true, kOwnSkillCharm},
        {"kind 10 whose own skill is missing", kCharmWithoutSkill, false, 0x10000030},
        {"kind 10, figure 0x21000062", kFigure62Charm, false, 0x10000035},
        {"kind 10, figure 0x21000063: the id's low half", kFigure63Charm, false, 0x10000443},
        {"kind 10, another figure", kOtherCharm, false, 0x10000030},
        {"an id without a record", 0x21000999, false, 0x10000030},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        player_->clear_conditions();
        if (c.hard_throw) Give(kHardThrow);
        EXPECT_EQ(io_ops::throw_skill_for(system, c.item).id(), c.skill);
    }
}

// The safety and target tests over the eight cells around the player:
// a party member in any group (the nearest among them) makes the throw
// unsafe; an enemy in sight is a target.
TEST_F(ItemPlacingTest, APartyMemberAmongTheTargetsMakesTheThrowUnsafe) {
    WriteRecords(
        "table btSkill\n"
        "record\nid 0x1000002B\nrecord\nid 0x10000020\nrecord\nid 0x10000029\n"
        "record\nid 0x1000002A\nrecord\nid 0x10000030\n"
        "record\nid 0x10000034\narea_range_id 0x22000404\nflag_bytes[8] 0x30\n"
        "record\nid 0x10000031\narea_range_id 0x22000404\nflag_bytes[8] 0x30\n"
        "flag_bytes[9] 4\n");
    battle::logic::set_range_table_for_testing(RangeTableOf(R"({
      "570426372": {"1": [0, [-1, -1, 0, -1, 1, -1, -1, 0, 1, 0, -1, 1, 0, 1, 1, 1]]}
    })"));
    const struct {
        const char* name;
        bool companion_near, enemy_near, enemy_far;
        bool safe, target;
    } cases[] = {
        {"an enemy next to the player", false, true, false, true, true},
        {"a companion next to the player", true, false, false, false, false},
        {"a companion near, an enemy too", true, true, false, false, true},
        {"a companion near, an enemy farther", true, false, true, false, false},
        {"nobody", false, false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = Begin();
        Bag() = {Made(kThrowHerb, 2)};
        if (c.companion_near) AddCompanion(system, 10, 4, 3, 1);
        if (c.enemy_near) AddUnit(system, 10, 2, 3, 0x100);
        if (c.enemy_far) AddUnit(system, 10, 5, 5, 0x100);
        EXPECT_EQ(io_ops::placing_is_safe(system, *driver_, 0, 0), c.safe);
        EXPECT_EQ(io_ops::placing_has_target(system, *driver_, 0, 0), c.target);
    }
    // A skill with the placing option (the sword's here) is safe at once
    // when the item does not have the option itself.
    battle::system_t& system = Begin();
    Bag() = {Made(kPlainSword, 0)};
    AddCompanion(system, 10, 4, 3, 1);
    EXPECT_TRUE(io_ops::placing_is_safe(system, *driver_, 0, 0));
    // Outside the list nothing is safe.
    EXPECT_FALSE(io_ops::placing_is_safe(system, *driver_, 1, 0));
    EXPECT_FALSE(io_ops::placing_has_target(system, *driver_, 1, 0));
}

// Putting down: the entry must be placeable (and, strictly, have the
// placing option) and the player free to handle items.
TEST_F(ItemPlacingTest, PuttingDownNeedsAPlaceableEntryAndHandsThatMayHandleIt) {
    battle::system_t& system = Begin();
    Bag() = {Made(kThrowHerb, 2), Made(kStone, 1)};
    EXPECT_TRUE(io_ops::can_put_entry(system, *driver_, 0, false));
    EXPECT_FALSE(io_ops::can_put_entry(system, *driver_, 0, true)) << "no placing option";
    EXPECT_FALSE(io_ops::can_put_entry(system, *driver_, 1, false)) << "not placeable";
    EXPECT_FALSE(io_ops::can_put_entry(system, *driver_, 2, false)) << "outside the list";
    EXPECT_TRUE(io_ops::can_put_item(system, *driver_, Made(kThrowHerb)));
    EXPECT_FALSE(io_ops::can_put_item(system, *driver_, Made(kStone)));
    Give(kSealedHands);
    EXPECT_FALSE(io_ops::can_put_entry(system, *driver_, 0, false));
    EXPECT_FALSE(io_ops::can_put_item(system, *driver_, Made(kThrowHerb)));
}

// A drop lays the whole entry on a free cell near the player with text 8
// and "sb050"; on a crowded floor with no free cell it changes nothing.
TEST_F(ItemPlacingTest, ADropLaysTheWholeEntryOnAFreeCellOrChangesNothing) {
    battle::system_t& system = Begin();
    Bag() = {Made(kThrowHerb, 3), Made(kPlainSword, 10)};
    ASSERT_TRUE(io_ops::can_drop_entry(system, *driver_, 0));
    bool sound = true;
    EXPECT_EQ(io_ops::drop_entry(system, *driver_, 1, sound), 2);
    EXPECT_FALSE(sound);
    ASSERT_EQ(Bag().size(), 1u);
    EXPECT_EQ(Bag()[0].id, kThrowHerb);
    auto items = FloorItems(system);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->item.id, kPlainSword);
    EXPECT_EQ(items[0]->item.count_or_owner, 0) << "taken off first";
    EXPECT_EQ(LoggedWith({"Dropped", "Sword"}), 1u);
    EXPECT_EQ(Sounds("sb050", "b"), 1u);

    EXPECT_EQ(io_ops::drop_entry(system, *driver_, 0, sound), 2);
    items = FloorItems(system);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1]->item.count_or_owner, 3) << "the whole stack";
    EXPECT_TRUE(Bag().empty());

    // Every cell of the room holds an item: nowhere to drop.
    battle::system_t& crowded = Begin();
    for (int y = 1; y <= 5; ++y)
        for (int x = 1; x <= 7; ++x) Lay(crowded, Made(kStone, 1), x, y);
    Bag() = {Made(kThrowHerb, 3)};
    const std::size_t lying = FloorItems(crowded).size();
    EXPECT_FALSE(io_ops::can_drop_entry(crowded, *driver_, 0));
    sound = true;
    EXPECT_EQ(io_ops::drop_entry(crowded, *driver_, 0, sound), -1);
    EXPECT_TRUE(sound);
    ASSERT_EQ(Bag().size(), 1u);
    EXPECT_EQ(Bag()[0].count_or_owner, 3);
    EXPECT_EQ(FloorItems(crowded).size(), lying);
    EXPECT_EQ(io_ops::drop_entry(crowded, *driver_, 5, sound), -1) << "outside the list";
}

// Without a player every placing operation answers false or -1.
TEST_F(ItemPlacingTest, WithoutAPlayerEveryPlacingOperationRefuses) {
    battle::system_t& system = Begin();
    Bag() = {Made(kThrowHerb, 3)};
    system.units.erase(player_->id());
    player_.reset();
    pushed_.clear();
    bool sound = true;
    EXPECT_EQ(io_ops::place_entry(system, *driver_, 0, State(), 0), -1);
    EXPECT_EQ(io_ops::place_underfoot(system, *driver_, Made(kThrowHerb), State(), 0), -1);
    EXPECT_FALSE(io_ops::placing_is_safe(system, *driver_, 0, 0));
    EXPECT_FALSE(io_ops::placing_has_target(system, *driver_, 0, 0));
    EXPECT_FALSE(io_ops::can_put_entry(system, *driver_, 0, false));
    EXPECT_FALSE(io_ops::can_put_item(system, *driver_, Made(kThrowHerb)));
    EXPECT_FALSE(io_ops::can_drop_entry(system, *driver_, 0));
    EXPECT_EQ(io_ops::drop_entry(system, *driver_, 0, sound), -1);
    EXPECT_TRUE(sound);
    EXPECT_EQ(Bag().at(0).count_or_owner, 3);
}

}  // namespace
