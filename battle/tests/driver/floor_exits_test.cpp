// Floor exits: the box and its answers, the result the scripts read, the
// fall-through's variable, and an answer that comes after the battle ended.
#include "battle/driver/floor_exits.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

#include "battle/driver/trap_springing.h"
#include "battle/tests/driver/floor_handling_support.h"
#include "core/suicider.h"
#include "data/save/script_vars.h"
#include "interface/boxes/message_boxes.h"

namespace battle = vessik::battle;

namespace {

using FloorExitsTest = battle_test::FloorHandlingTest;
using namespace battle_test;

// Answers the exit's box as the player would.
void Answer(const std::shared_ptr<const void>& box, bool yes) {
    auto query = std::const_pointer_cast<vessik::Interface::query_msgbox_t>(
        std::static_pointer_cast<const vessik::Interface::query_msgbox_t>(box));
    query->answer = yes;
    vessik::node_suicide(query.get());
}

void DriveFollowUps(battle::system_t& system) {
    for (int k = 0; k < 100 && system.ui().driver_b().drive(0.1); ++k) {
    }
}

// The deep exit (0x80000008) logs text 166; "no" keeps the party on the
// floor and the driver running, "yes" leaves with result 4 and the code.
TEST_F(FloorExitsTest, TheDeepExitAsksAndOnlyYesLeaves) {
    battle::system_t& system = Start();
    const auto exit = Trap(system, kExit, 3, 3, battle::kDeepExit);
    vessik::data::set_ivalue(22, 7);
    const std::weak_ptr<battle::main_t> weak = driver_;
    battle::step_context_t context(system);
    const battle::floor_interaction_t offered =
        battle::spring_trap(*driver_, *exit, *player_, context, false);
    ASSERT_TRUE(offered.follow_up) << "the box opened";
    EXPECT_EQ(vessik::data::ivalue_at(22), 0) << "an exit is no fall";
    EXPECT_EQ(Lines(context), std::vector<std::string>{"A deep exit"});
    EXPECT_FALSE(driver_->is_ready()) << "the driver waits on the box";

    Answer(offered.follow_up, false);
    DriveFollowUps(system);
    EXPECT_FALSE(weak.expired());
    EXPECT_EQ(vessik::data::result_section().result, -1);

    const battle::floor_interaction_t again =
        battle::spring_trap(*driver_, *exit, *player_, context, false);
    ASSERT_TRUE(again.follow_up);
    driver_.reset();
    Answer(again.follow_up, true);
    DriveFollowUps(system);
    EXPECT_TRUE(weak.expired()) << "the driver removed itself";
    EXPECT_EQ(vessik::data::result_section().result, battle::kExitResult);
    EXPECT_EQ(vessik::data::result_section().value, battle::kDeepExit);
}

// A fall-through with a skill lets the camera go, sets variable 22 to 1 and
// leaves whatever the answer; the first exit of a battle keeps its result.
TEST_F(FloorExitsTest, AFallLeavesWhateverTheAnswerAndTheFirstExitWins) {
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        battle::system_t& system = Start();
        const auto fall = Trap(system, kFall, 3, 3, 0x123);
        const std::weak_ptr<battle::main_t> weak = driver_;
        battle::step_context_t context(system);
        const battle::floor_interaction_t offered =
            battle::spring_trap(*driver_, *fall, *player_, context, false);
        ASSERT_TRUE(offered.follow_up);
        EXPECT_EQ(vessik::data::ivalue_at(22), 1);
        // The camera lets go of the player before the fall's sound.
        std::ptrdiff_t released = -1, sound = -1;
        for (std::size_t k = 0; k < pushed_.size(); ++k) {
            const auto kind = pushed_[k].kind;
            if (kind == vessik::Interface::command_kind_t::camera_stop && released < 0)
                released = static_cast<std::ptrdiff_t>(k);
            if (kind == vessik::Interface::command_kind_t::sound && pushed_[k].text == "sc183")
                sound = static_cast<std::ptrdiff_t>(k);
        }
        EXPECT_GE(released, 0);
        EXPECT_LT(released, sound);
        driver_.reset();
        Answer(offered.follow_up, yes);
        EXPECT_TRUE(weak.expired());
        EXPECT_EQ(vessik::data::result_section().value, 0x123);

        // A second exit in the same battle leaves, keeping the first result.
        driver_ = battle::make_battle_main(system);
        const battle::exit_request_t second{driver_, 0x456, false, 0};
        battle::command_chain_t chain(system.ui(), vessik::Interface::role_t::command);
        second.leave(chain);
        EXPECT_EQ(vessik::data::result_section().value, 0x123);
        vessik::data::sections().result.change().result = -1;
        driver_.reset();
        battle::_BTL_Release();
    }
}

// The box outlives the battle: its late answer finds no driver and changes
// nothing.
TEST_F(FloorExitsTest, AnAnswerAfterTheBattleEndedDoesNothing) {
    battle::system_t& system = Start();
    const auto exit = Trap(system, kExit, 3, 3, 0x77);
    battle::step_context_t context(system);
    const battle::floor_interaction_t offered =
        battle::spring_trap(*driver_, *exit, *player_, context, false);
    ASSERT_TRUE(offered.follow_up);
    vessik::node_suicide(driver_.get());
    driver_.reset();
    Answer(offered.follow_up, true);
    DriveFollowUps(system);
    EXPECT_EQ(vessik::data::result_section().result, -1);
}

// The diagnostics' floor-exit result reads the floor's first exit.
TEST_F(FloorExitsTest, TheFloorExitResultNamesTheFirstExit) {
    battle::system_t& system = Start();
    EXPECT_EQ(battle::floor_exit_result(system).result, -1);
    Trap(system, kStop, 2, 2);
    Trap(system, kExit, 5, 4, 0x80000001);
    const vessik::data::result_record_t result = battle::floor_exit_result(system);
    EXPECT_EQ(result.result, battle::kExitResult);
    EXPECT_EQ(result.value, static_cast<std::int32_t>(0x80000001u));
}

}  // namespace
