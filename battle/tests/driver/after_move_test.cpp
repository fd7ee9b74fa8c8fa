// The after-move phases: which floor objects are collected, in which order
// they are handled one per step, what a passed-over cell does, and how the
// machine ends; and the pick-ups, the driver's and the moving unit's.
#include "battle/driver/after_move.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/driver/item_pick_up.h"
#include "battle/io/floor_pick_up.h"
#include "battle/system/driver_requests.h"
#include "battle/tests/driver/floor_handling_support.h"
#include "battle/tests/driver/scripted_resolver.h"
#include "core/suicider.h"

namespace battle = vessik::battle;

namespace {

using AfterMoveTest = battle_test::FloorHandlingTest;
using namespace battle_test;

// Runs the machine from a new turn to its end, at most `steps` calls.
void RunPhases(battle::main_t& driver, int steps = 20) {
    driver.after_move_phase = battle::kAfterMoveCollect;
    for (int k = 0; k < steps && driver.after_move_phase < battle::kAfterMoveDone; ++k)
        driver.after_move();
}

TEST_F(AfterMoveTest, AKindFiveObjectIsHandledBeforeAKindFourOneTheStepAfter) {
    battle::system_t& system = Start();
    const auto pit = Trap(system, kPit, 3, 3);
    const auto zone = Trap(system, kZone, 3, 3);
    driver_->after_move_phase = battle::kAfterMoveCollect;
    driver_->after_move();
    EXPECT_EQ(driver_->after_move_phase, battle::kAfterMoveHandle);
    driver_->after_move();
    EXPECT_FALSE(OnFloor(system, zone->id())) << "kind 5 first";
    EXPECT_TRUE(OnFloor(system, pit->id()));
    EXPECT_EQ(driver_->after_move_phase, battle::kAfterMoveHandle);
    driver_->after_move();
    EXPECT_FALSE(OnFloor(system, pit->id())) << "then kind 4";
    driver_->after_move();
    EXPECT_EQ(driver_->after_move_phase, battle::kAfterMoveUpkeep);
    EXPECT_FALSE(driver_->lowers);
}

// Cells a plan passed over are collected with the stopped cell: their
// items stay and their kind-3 objects do not spring; the stopped-on item
// is picked up; walkers ignore flagged objects everywhere.
TEST_F(AfterMoveTest, PassedOverCellsAreCollectedButOnlyTheStoppedCellPicksUp) {
    battle::system_t& system = Start();
    const auto passed_item = Item(system, kHerb, 1, 3);
    const auto passed_stop = Trap(system, kStop, 2, 3);
    const auto stopped_item = Item(system, kHerb, 3, 3);
    const auto ignored = Trap(system, kIgnored, 3, 3);
    driver_->add_scan_rect({1, 3, 2, 4}, false);
    driver_->add_scan_rect({2, 3, 3, 4}, false);
    RunPhases(*driver_);
    EXPECT_EQ(driver_->after_move_phase, battle::kAfterMoveDone);
    EXPECT_TRUE(OnFloor(system, passed_item->id()));
    EXPECT_TRUE(OnFloor(system, passed_stop->id()));
    EXPECT_FALSE(OnFloor(system, stopped_item->id()));
    EXPECT_TRUE(OnFloor(system, ignored->id()));
    EXPECT_EQ(BagCount(), 1u);
    EXPECT_TRUE(driver_->scan_list.empty());
}

// A cell is collected once until the player reaches another.
TEST_F(AfterMoveTest, TheSameCellIsNotCollectedTwice) {
    battle::system_t& system = Start();
    RunPhases(*driver_);
    const auto later = Trap(system, kStop, 3, 3);
    RunPhases(*driver_);
    EXPECT_TRUE(OnFloor(system, later->id())) << "staying does not collect again";
    player_->place({4, 3, 5, 4}, player_->direction());
    const auto ahead = Trap(system, kStop, 4, 3);
    RunPhases(*driver_);
    EXPECT_FALSE(OnFloor(system, ahead->id())) << "a new cell is collected";
}

// A trap whose skill moves the player starts the collection over at the
// cell the player reached; what lies there is handled next.
TEST_F(AfterMoveTest, ATrapSkillThatMovesThePlayerCollectsItsNewCell) {
    battle_test::scripted_resolver_t resolver;
    resolver.script = [](battle::logic::resolve_request_t& request) {
        vessik::battle::unit::unit_t& user = *request.user;
        user.place({5, 3, 6, 4}, user.direction());
        return 1;
    };
    battle::system_t& system = Start();
    const auto leap = Trap(system, kSkillTrap, 3, 3);
    const auto beyond = Trap(system, kStop, 5, 3);
    driver_->after_move_phase = battle::kAfterMoveCollect;
    driver_->after_move();
    driver_->after_move();
    EXPECT_FALSE(OnFloor(system, leap->id()));
    EXPECT_EQ(player_->area().x0, 5);
    EXPECT_EQ(driver_->after_move_phase, battle::kAfterMoveCollect) << "collected anew";
    EXPECT_FALSE(driver_->lowers);
    for (int k = 0; k < 20 && driver_->after_move_phase < battle::kAfterMoveDone; ++k)
        driver_->after_move();
    EXPECT_FALSE(OnFloor(system, beyond->id())) << "the new cell's object was handled";
    EXPECT_EQ(driver_->after_move_phase, battle::kAfterMoveDone);
}

TEST_F(AfterMoveTest, WithoutAPlayerTheMachineStillEnds) {
    battle::system_t& system = Start();
    Trap(system, kStop, 3, 3);
    driver_->add_scan_rect({3, 3, 4, 4}, true);
    system.units.erase(player_->id());
    player_.reset();
    RunPhases(*driver_, 5);
    EXPECT_EQ(driver_->after_move_phase, battle::kAfterMoveDone);
    EXPECT_TRUE(driver_->scan_list.empty());
    const auto& turn = system.turn;
    EXPECT_EQ(turn.driver_counters[0], turn.first_counter) << "the stamp caught up";
    EXPECT_EQ(turn.driver_counters[1], turn.second_counter);
}

// Objects farthest from the player come first; an object without a cell
// has no distance and goes after every real one, whatever the list's size,
// and equal distances keep their order.
TEST_F(AfterMoveTest, ObjectsWithoutACellGoLastAndTiesKeepTheirOrder) {
    battle::system_t& system = Start();
    for (const std::size_t size : {std::size_t{5}, std::size_t{40}}) {
        SCOPED_TRACE(size);
        std::vector<battle::lower_entry_t> entries;
        for (std::size_t k = 0; k < size; ++k) {
            auto stop = Trap(system, kStop, 1 + static_cast<int>(k % 3), 1);
            if (k % 4 == 1) stop->cell().x = std::numeric_limits<std::int32_t>::min();
            entries.push_back({stop, false});
        }
        const auto ordered = battle::order_collected(entries, {1.0f, 1.0f});
        ASSERT_EQ(ordered.size(), size);
        bool seen_none = false;
        float last = std::numeric_limits<float>::infinity();
        std::uint32_t last_id = 0;
        for (const auto& entry : ordered) {
            const bool none = entry.object->cell().x == std::numeric_limits<std::int32_t>::min();
            if (none) {
                seen_none = true;
                continue;
            }
            EXPECT_FALSE(seen_none) << "a real distance after a missing one";
            const auto d = static_cast<float>(entry.object->cell().x - 1);
            EXPECT_LE(d, last);
            if (d == last) {
                EXPECT_GT(entry.object->id(), last_id) << "ties keep their order";
            }
            last = d;
            last_id = entry.object->id();
        }
    }
}

// The driver's pick-up shows one message entry per line of text 9, each
// with the item's name; equipment with an owner is left lying, silently.
TEST_F(AfterMoveTest, TheDriversPickUpTakesTheItemAndNamesItOnEveryLine) {
    battle::system_t& system = Start();
    const auto herb = Item(system, kHerb, 3, 3);
    const auto worn = Item(system, kSword, 3, 3, /*owner=*/10);
    battle::step_context_t context(system);
    const battle::floor_interaction_t refused =
        battle::pick_up_item(*driver_, *worn, *player_, context);
    EXPECT_EQ(refused.index, -1);
    EXPECT_FALSE(refused.container);
    EXPECT_TRUE(OnFloor(system, worn->id()));
    EXPECT_EQ(Sounds("sb050", "a"), 0u);

    const battle::floor_interaction_t taken =
        battle::pick_up_item(*driver_, *herb, *player_, context);
    EXPECT_EQ(taken.index, 0);
    ASSERT_TRUE(taken.container);
    EXPECT_FALSE(OnFloor(system, herb->id()));
    EXPECT_EQ(Sounds("sb050", "a"), 1u);
    const std::vector<std::string> lines = Lines(context);
    ASSERT_EQ(lines.size(), 3u);
    const char* starts[] = {"Got ", "Now own ", "Bag: "};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(lines[k].rfind(starts[k], 0), 0u) << lines[k];
        EXPECT_NE(lines[k].find("Herb"), std::string::npos) << lines[k];
    }
}

// The moving unit's pick-up: an object walkers do not ignore blocks it,
// item included; owned equipment stays; the last handled cell is not
// picked over again; without a driver nothing is taken.
TEST_F(AfterMoveTest, TheMovingPickUpStopsAtBlockersOwnersAndTheLastCell) {
    const struct {
        const char* name;
        std::int32_t other;  // a second floor object on the cell, 0 none
        bool owned_sword;
        bool picked;
        bool blocked;
    } cases[] = {
        {"an item alone", 0, false, true, false},
        {"a trap walkers do not ignore", kStop, false, false, true},
        {"a trap walkers ignore", kIgnored, false, true, false},
        {"equipment with an owner", 0, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = Start();
        const auto item =
            c.owned_sword ? Item(system, kSword, 3, 3, /*owner=*/10) : Item(system, kHerb, 3, 3);
        if (c.other != 0) Trap(system, c.other, 3, 3);
        const battle::auto_pick_up_t result = battle::auto_pick_up(*player_);
        EXPECT_EQ(result.blocked, c.blocked);
        EXPECT_EQ(result.picked.size(), c.picked ? 1u : 0u);
        EXPECT_EQ(result.left.size(), !c.picked && !c.blocked ? 1u : 0u);
        EXPECT_EQ(OnFloor(system, item->id()), !c.picked);
        vessik::data::sections().items.change().items.clear();
        driver_.reset();
        battle::_BTL_Release();
    }

    battle::system_t& system = Start();
    Item(system, kHerb, 3, 3);
    EXPECT_EQ(battle::auto_pick_up(*player_).picked.size(), 1u);
    const auto again = Item(system, kHerb, 3, 3);
    EXPECT_TRUE(battle::auto_pick_up(*player_).picked.empty()) << "the last handled cell";
    EXPECT_TRUE(OnFloor(system, again->id()));
    battle::driver_requests(system).last_handled_cell = -1;
    vessik::node_suicide(driver_.get());
    driver_.reset();
    EXPECT_TRUE(battle::auto_pick_up(*player_).picked.empty()) << "no driver";
}

}  // namespace
