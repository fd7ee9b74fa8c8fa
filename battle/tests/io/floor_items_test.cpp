// The floor item under the player, equipment and the trap underfoot from
// the menus over a running battle: taking, exchanging, equipping with the
// lock and the equipment set's text, taking off, and the trap.
#include "battle/io/floor_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "battle/driver/battle_main.h"
#include "battle/system/system.h"
#include "battle/tests/io/io_ops_support.h"

namespace battle = vessik::battle;
namespace io_ops = vessik::battle::io_ops;

namespace {

using namespace battle_test;
using FloorOpsTest = IoOpsTest;

bool SameItems(const std::vector<vessik::data::item_t>& a,
               const std::vector<vessik::data::item_t>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k].id != b[k].id || a[k].flags != b[k].flags ||
            a[k].count_or_owner != b[k].count_or_owner)
            return false;
    return true;
}

// With the belongings full the floor item cannot be taken and stays; with
// room it comes in, and worn equipment of another never does.
TEST_F(FloorOpsTest, AFullBelongingsListRefusesThePickUpAndTheItemStays) {
    battle::system_t& system = Begin();
    vessik::data::sections().items.change().limit = 1;
    Bag() = {Made(kPlainSword, 0)};
    const auto lying = Lay(system, Made(kOtherSword, 0), 3, 3);
    EXPECT_FALSE(io_ops::can_pick_up(system, *driver_, lying->item));
    bool sound = true;
    EXPECT_EQ(io_ops::pick_up(system, *driver_, lying->item, sound), -1);
    EXPECT_TRUE(sound);
    EXPECT_TRUE(OnFloor(system, lying->id()));
    EXPECT_EQ(Bag().size(), 1u);

    vessik::data::sections().items.change().limit = 10;
    EXPECT_TRUE(io_ops::can_pick_up(system, *driver_, lying->item));
    EXPECT_EQ(io_ops::pick_up(system, *driver_, lying->item, sound), 2);
    EXPECT_FALSE(sound);
    EXPECT_FALSE(OnFloor(system, lying->id()));
    EXPECT_EQ(Bag().size(), 2u);

    const auto worn = Lay(system, Made(kOtherSword, 77), 3, 3);
    EXPECT_FALSE(io_ops::can_pick_up(system, *driver_, worn->item));
    // Nothing of the kind under the player.
    EXPECT_FALSE(io_ops::can_pick_up(system, *driver_, Made(kStone)));
    EXPECT_EQ(io_ops::pick_up(system, *driver_, Made(kStone), sound), -1);
}

// The equal floor item is taken before one that differs only in its count.
TEST_F(FloorOpsTest, TheEqualFloorItemIsTakenBeforeOneDifferingOnlyInCount) {
    battle::system_t& system = Begin();
    const auto three = Lay(system, Made(kThrowHerb, 3), 3, 3);
    const auto two = Lay(system, Made(kThrowHerb, 2), 3, 3);
    bool sound = true;
    EXPECT_EQ(io_ops::pick_up(system, *driver_, Made(kThrowHerb, 2), sound), 2);
    EXPECT_TRUE(OnFloor(system, three->id()));
    EXPECT_FALSE(OnFloor(system, two->id()));
    EXPECT_EQ(io_ops::pick_up(system, *driver_, Made(kThrowHerb, 5), sound), 2)
        << "then the one that differs in count";
    EXPECT_FALSE(OnFloor(system, three->id()));
}

// The exchange: the entry lies where the item lay, the item comes in, text
// 130 names both. One whose pick-up fails, or whose entry cannot be given,
// leaves the belongings exactly as they were.
TEST_F(FloorOpsTest, ASwapGivesTheEntryForTheItemOrLeavesTheBelongingsAsTheyWere) {
    battle::system_t& system = Begin();
    const std::vector<vessik::data::item_t> start = {Made(kThrowHerb, 2), Made(kPlainSword, 10)};
    Bag() = start;
    const auto lying = Lay(system, Made(kOtherSword, 0), 3, 3);
    ASSERT_TRUE(io_ops::can_swap_underfoot(system, *driver_, lying->item));
    ASSERT_TRUE(io_ops::can_swap_entry(system, *driver_, 1));

    bool sound = true;
    // Nothing of that kind lies here: the pick-up fails after the entry was
    // taken out.
    EXPECT_EQ(io_ops::swap_underfoot(system, *driver_, Made(kStone), sound, 1), -1);
    EXPECT_TRUE(SameItems(Bag(), start));
    EXPECT_TRUE(sound);
    // An entry that cannot be given: outside the list, or locked on its
    // wearer.
    EXPECT_EQ(io_ops::swap_underfoot(system, *driver_, lying->item, sound, 2), -1);
    Bag()[1].flags |= vessik::data::kItemSealed;
    EXPECT_FALSE(io_ops::can_swap_entry(system, *driver_, 1));
    EXPECT_EQ(io_ops::swap_underfoot(system, *driver_, lying->item, sound, 1), -1);
    EXPECT_TRUE(OnFloor(system, lying->id()));
    Bag()[1].flags &= ~vessik::data::kItemSealed;

    EXPECT_EQ(io_ops::swap_underfoot(system, *driver_, lying->item, sound, 1), 5);
    EXPECT_FALSE(sound);
    ASSERT_EQ(Bag().size(), 2u);
    EXPECT_EQ(Bag()[0].id, kThrowHerb);
    EXPECT_EQ(Bag()[1].id, kOtherSword);
    const auto items = FloorItems(system);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->item.id, kPlainSword);
    EXPECT_EQ(items[0]->item.count_or_owner, 0) << "taken off before it was given";
    EXPECT_EQ(items[0]->cell(), (battle::unit::cell_t{3, 3}));
    EXPECT_EQ(LoggedWith({"Gave", "Sword", "Blade"}), 1u);
}

// Which floor items can be exchanged at all.
TEST_F(FloorOpsTest, OnlyUsableAndEquipmentKindsCanBeExchanged) {
    battle::system_t& system = Begin();
    Bag() = {Made(kThrowHerb, 1)};
    vessik::data::item_t mismatched = Made(kThrowHerb);
    mismatched.master = info::find_unitinf(kStone).bytes();
    vessik::data::item_t herb_as_equipment = Made(kThrowHerb);
    herb_as_equipment.flags |= vessik::data::kItemEquipment;
    const struct {
        const char* name;
        vessik::data::item_t item;
        bool swappable;
    } cases[] = {
        {"kind 6", Made(kThrowHerb), true},
        {"kind 7 equipment", Made(kOtherSword, 0), true},
        {"id 0", vessik::data::item_t{}, false},
        {"a master of another id", mismatched, false},
        {"equipment of kind 6", herb_as_equipment, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(io_ops::can_swap_underfoot(system, *driver_, c.item), c.swappable);
    }
    Bag().clear();
    EXPECT_FALSE(io_ops::can_swap_underfoot(system, *driver_, Made(kThrowHerb)))
        << "nothing to give";
}

// A self-locking item locks on the player with text 126 unless the player
// has passive 107; either way equipping takes the turn and answers 6.
TEST_F(FloorOpsTest, ASelfLockingItemLocksWithText126UnlessPassive107KeepsItOff) {
    const struct {
        const char* name;
        bool no_lock;
        bool locked;
    } cases[] = {{"without passive 107", false, true}, {"with passive 107", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = Begin();
        if (c.no_lock) Give(kNoLock);
        Bag() = {Made(kLockingSword, 0)};
        Bag()[0].flags = vessik::data::kItemEquipment | vessik::data::kItemUnidentified;
        // One of the same id lying elsewhere shows its new label.
        vessik::data::item_t lying_copy = Bag()[0];
        const auto lying = Lay(system, lying_copy, 5, 3);
        pushed_.clear();
        driver_->last_command = 0;
        EXPECT_EQ(io_ops::equip_entry(system, *driver_, 0, State()), 6);
        EXPECT_TRUE(std::any_of(pushed_.begin(), pushed_.end(), [&](const pushed_t& p) {
            return p.kind == vessik::Interface::command_kind_t::footer && p.actor == lying->id();
        })) << "the lying item's footer is updated";
        EXPECT_EQ(Bag()[0].count_or_owner, 10) << "worn by the player";
        EXPECT_EQ((Bag()[0].flags & vessik::data::kItemSealed) != 0, c.locked);
        EXPECT_FALSE(Bag()[0].is_unidentified()) << "equipping in battle identifies";
        EXPECT_EQ(LoggedWith({"Equipped", "Cursed"}), 1u);
        EXPECT_EQ(LoggedWith({"is bound"}), c.locked ? 1u : 0u);
        EXPECT_EQ(driver_->last_command, battle::kCommandStay) << "the turn is spent";
    }
}

// Completing an equipment set shows its text once; equipping another item
// of the same set does not repeat it.
TEST_F(FloorOpsTest, TheEquipmentSetsTextShowsOnceWhenTheSetIsCompleted) {
    battle::system_t& system = Begin();
    Give(kSwordSet);
    Bag() = {Made(kOtherSword, 0), Made(kPlainSword, 0), Made(kPlainSword, 0)};
    EXPECT_EQ(io_ops::equipment_set_text(system), 0);
    EXPECT_EQ(io_ops::equip_entry(system, *driver_, 0, State()), 6);
    EXPECT_EQ(LoggedWith({"Set complete"}), 0u) << "the blade is not of the set";
    EXPECT_EQ(io_ops::equip_entry(system, *driver_, 1, State()), 6);
    EXPECT_EQ(io_ops::equipment_set_text(system), 300);
    EXPECT_EQ(LoggedWith({"Set complete"}), 1u);
    EXPECT_EQ(io_ops::equip_entry(system, *driver_, 2, State()), 6);
    EXPECT_EQ(LoggedWith({"Set complete"}), 1u) << "not repeated";
}

// Taking off always answers 2; equipping answers 6, and -1 with no line
// and no turn when nothing was equipped.
TEST_F(FloorOpsTest, UnequipAnswers2AndEquipAnswers6OrMinusOneWhenNothingWasEquipped) {
    battle::system_t& system = Begin();
    Bag() = {Made(kPlainSword, 10), Made(kThrowHerb, 2)};
    EXPECT_EQ(io_ops::unequip_entry(system, *driver_, 0), 2);
    EXPECT_EQ(Bag()[0].count_or_owner, 0);
    EXPECT_EQ(LoggedWith({"Removed", "Sword"}), 1u);
    EXPECT_EQ(io_ops::unequip_entry(system, *driver_, 0), 2) << "already off";
    EXPECT_EQ(io_ops::unequip_entry(system, *driver_, 5), -1) << "outside the list";

    driver_->last_command = 0;
    pushed_.clear();
    for (const std::int32_t index : {1, 2, -1}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(io_ops::equip_entry(system, *driver_, index, State()), -1);
    }
    EXPECT_TRUE(Logged().empty());
    EXPECT_EQ(driver_->last_command, 0);
    EXPECT_EQ(Bag()[1].count_or_owner, 2) << "the herb's count is not an owner";
}

// Taking the floor item and equipping it: the item comes in worn, with the
// equip line, and the turn is spent.
TEST_F(FloorOpsTest, EquippingFromTheFloorTakesTheItemAndWearsIt) {
    battle::system_t& system = Begin();
    Bag() = {Made(kThrowHerb, 1)};
    const auto lying = Lay(system, Made(kPlainSword, 0), 3, 3);
    ASSERT_TRUE(io_ops::can_equip_underfoot(system, *driver_, lying->item));
    EXPECT_FALSE(io_ops::can_equip_underfoot(system, *driver_, Made(kStone)));
    EXPECT_EQ(io_ops::equip_underfoot(system, *driver_, lying->item, State()), 6);
    ASSERT_EQ(Bag().size(), 2u);
    EXPECT_EQ(Bag()[1].id, kPlainSword);
    EXPECT_EQ(Bag()[1].count_or_owner, 10);
    EXPECT_EQ(LoggedWith({"Equipped", "Sword"}), 1u);
    EXPECT_EQ(io_ops::equip_underfoot(system, *driver_, lying->item, State()), -1)
        << "nothing left to take";
}

// The trap under the player: found by its id, and handed to the driver.
TEST_F(FloorOpsTest, TheTrapUnderThePlayerIsFoundByIdAndSprung) {
    battle::system_t& system = Begin();
    const auto stop = Trap(system, kStopTrap, 3, 3);
    const auto away = Trap(system, kStopTrap, 5, 3);
    EXPECT_TRUE(io_ops::has_trap_underfoot(system, *driver_, kStopTrap));
    EXPECT_FALSE(io_ops::has_trap_underfoot(system, *driver_, kPit));
    EXPECT_EQ(io_ops::handle_trap(system, *driver_, kPit), -1);
    EXPECT_EQ(io_ops::handle_trap(system, *driver_, kStopTrap), 6);
    EXPECT_FALSE(OnFloor(system, stop->id())) << "removed after springing";
    EXPECT_TRUE(OnFloor(system, away->id()));
    EXPECT_FALSE(io_ops::has_trap_underfoot(system, *driver_, kStopTrap));
}

// Without a player every operation answers false or -1 and nothing moves.
TEST_F(FloorOpsTest, WithoutAPlayerEveryFloorOperationRefuses) {
    battle::system_t& system = Begin();
    Bag() = {Made(kPlainSword, 10), Made(kThrowHerb, 1)};
    const auto lying = Lay(system, Made(kThrowHerb, 1), 3, 3);
    Trap(system, kStopTrap, 3, 3);
    system.units.erase(player_->id());
    player_.reset();
    pushed_.clear();
    bool sound = true;
    EXPECT_FALSE(io_ops::can_pick_up(system, *driver_, lying->item));
    EXPECT_EQ(io_ops::pick_up(system, *driver_, lying->item, sound), -1);
    EXPECT_FALSE(io_ops::can_equip_underfoot(system, *driver_, lying->item));
    EXPECT_EQ(io_ops::equip_underfoot(system, *driver_, lying->item, State()), -1);
    EXPECT_FALSE(io_ops::can_swap_entry(system, *driver_, 0));
    EXPECT_FALSE(io_ops::can_swap_underfoot(system, *driver_, lying->item));
    EXPECT_EQ(io_ops::swap_underfoot(system, *driver_, lying->item, sound, 0), -1);
    EXPECT_FALSE(io_ops::has_trap_underfoot(system, *driver_, kStopTrap));
    EXPECT_EQ(io_ops::handle_trap(system, *driver_, kStopTrap), -1);
    EXPECT_EQ(io_ops::equip_entry(system, *driver_, 0, State()), -1);
    EXPECT_EQ(io_ops::unequip_entry(system, *driver_, 0), -1);
    EXPECT_EQ(io_ops::equipment_set_text(system), 0);
    EXPECT_TRUE(sound);
    EXPECT_EQ(Bag().size(), 2u);
    EXPECT_EQ(Bag()[0].count_or_owner, 10);
    EXPECT_TRUE(OnFloor(system, lying->id()));
    EXPECT_TRUE(Logged().empty());
}

}  // namespace
