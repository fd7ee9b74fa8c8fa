// The battle driver's step: when it is ready to start a turn, how it latches
// input across the presentation, and how a held direction walks the player.
#include "battle/driver/battle_main.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "battle/driver/driver_clock.h"
#include "battle/driver/movement_input.h"
#include "battle/system/lifecycle.h"
#include "battle/system/system.h"
#include "battle/tests/party_test_support.h"
#include "core/advance_info.h"
#include "core/driver.h"
#include "core/input_info.h"
#include "data/key_config.h"
#include "interface/tests/commands/scene_passes.h"

namespace battle = vessik::battle;

namespace {

double g_now = 100.0;
double TestClock() {
    return g_now;
}

const std::vector<std::string> kRoom = {
    "#########", "#1111111#", "#1111111#", "#1111111#", "#1111111#", "#1111111#", "#########",
};

class BattleMainTest : public battle_test::PartyTest {
protected:
    void SetUp() override {
        PartyTest::SetUp();
        g_now = 100.0;
        battle::set_driver_clock_for_testing(&TestClock);
        vessik::data::reset_key_config_for_testing();
        WriteRecords("table btUnit\nrecord\nid 10\nkind 1\nsize 1\n");
        info_.focus = true;
        info_.is_top = true;
        info_.accept_input = true;
    }
    void TearDown() override {
        driver_.reset();
        battle::set_driver_clock_for_testing(nullptr);
        vessik::data::reset_key_config_for_testing();
        PartyTest::TearDown();
    }

    // A room with the player at (3, 3) facing south and a driver whose
    // presentation has caught up.
    battle::system_t& Start() {
        battle::system_t& system = Floor(kRoom);
        player_ = AddPlayer(system, 10, 3, 3);
        driver_ = battle::make_battle_main(system);
        system.turn.driver_counters = {system.turn.first_counter, system.turn.second_counter};
        return system;
    }
    vessik::inputter::state_t State(double dt = 1.0 / 60) {
        vessik::inputter::state_t state{&info_, &record_.cursor(), info_.accept_input,
                                        dt,     &record_,          {}};
        return state;
    }
    void Step(double dt = 1.0 / 60) {
        const auto state = State(dt);
        driver_->input(state);
    }
    void HoldDirection(std::int32_t direction, std::int32_t repeat) {
        record_.any.dir8 = direction;
        record_.any.repeat = repeat;
    }

    vessik::advance_info_t info_;
    vessik::input_info::input_inf_t record_;
    std::shared_ptr<battle::unit::player_unit_t> player_;
    std::shared_ptr<battle::main_t> driver_;
};

// The driver starts no turn while anything is still to be shown or waited
// for; the player's phase begins only when nothing holds it back.
TEST_F(BattleMainTest, NoTurnStartsWhileAnythingHoldsThePresentation) {
    struct case_t {
        const char* name;
        void (*hold)(battle::system_t&, battle::main_t&, std::shared_ptr<const void>&);
    };
    const case_t cases[] = {
        {"nothing", [](battle::system_t&, battle::main_t&, std::shared_ptr<const void>&) {}},
        {"a command runs",
         [](battle::system_t& system, battle::main_t&, std::shared_ptr<const void>& keep) {
             keep = system.ui().driver_a().push(system.ui().wait_time(10.0));
         }},
        {"a window lives",
         [](battle::system_t&, battle::main_t& driver, std::shared_ptr<const void>& keep) {
             keep = std::make_shared<int>(0);
             driver.keep_window(keep);
         }},
        {"the logic is ahead", [](battle::system_t& system, battle::main_t&,
                                  std::shared_ptr<const void>&) { ++system.turn.first_counter; }},
        {"an idle time runs",
         [](battle::system_t&, battle::main_t& driver, std::shared_ptr<const void>&) {
             driver.idle_until = g_now + 0.5;
         }},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = Start();
        std::shared_ptr<const void> keep;
        c.hold(system, *driver_, keep);
        const bool free = std::string(c.name) == "nothing";
        EXPECT_EQ(driver_->is_ready(), free);
        EXPECT_EQ(system.driver_idle(), free);
        driver_->update_phase(State());
        EXPECT_EQ(driver_->player_phase(), free);
        driver_.reset();
        player_.reset();
        battle::_BTL_Release();
    }
}

TEST_F(BattleMainTest, TheStepCatchesThePresentedCountersUpAndEntersThePlayersPhase) {
    battle::system_t& system = Start();
    system.turn.first_counter = 4;
    system.turn.second_counter = 2;
    EXPECT_FALSE(system.driver_idle());
    Step();
    EXPECT_EQ(system.turn.driver_counters, (std::array<std::uint32_t, 2>{4, 2}));
    EXPECT_TRUE(driver_->player_phase());
    EXPECT_TRUE(system.driver_idle());
}

TEST_F(BattleMainTest, AWindowThatIsAlreadyGoneIsNotKeptAndConsumesNothing) {
    Start();
    const auto state = State();
    EXPECT_FALSE(driver_->open_window(state, std::weak_ptr<const void>{}));
    EXPECT_TRUE(state.available());
    EXPECT_TRUE(driver_->is_ready());
    auto window = std::make_shared<int>(0);
    EXPECT_TRUE(driver_->open_window(state, window));
    EXPECT_FALSE(state.available());
    EXPECT_TRUE(driver_->swallow_held);
    EXPECT_FALSE(driver_->is_ready());
    window.reset();
    EXPECT_TRUE(driver_->is_ready());
}

// A confirm latched while the last turn was shown acts when the player's
// phase begins at most 0.3 s later; an older one is dropped.
TEST_F(BattleMainTest, ALatchedConfirmActsOnlyWithinThreeTenthsOfASecond) {
    for (const double age : {0.29, 0.31}) {
        SCOPED_TRACE(age);
        Start();
        driver_->update_phase(State());
        ASSERT_TRUE(driver_->player_phase());
        driver_->latched_confirm.set(g_now - age, 1, false);
        const battle::movement_t command = battle::poll_movement(*driver_, State());
        EXPECT_EQ(command, (age < 0.3 ? battle::movement_t{3, -1} : battle::movement_t{0, -1}));
        EXPECT_EQ(driver_->latched_confirm.value, 0) << "taken either way";
        driver_.reset();
        player_.reset();
        battle::_BTL_Release();
    }
}

TEST_F(BattleMainTest, AWindowDiscardsTheLatchedInputAtTheNextStep) {
    Start();
    driver_->latched_confirm.set(g_now, 1, false);
    driver_->latched_menu.set(g_now, 1, false);
    driver_->input_pending = true;
    auto window = std::make_shared<int>(0);
    driver_->keep_window(window);
    Step();
    EXPECT_EQ(driver_->latched_confirm.value, 0);
    EXPECT_EQ(driver_->latched_menu.value, 0);
    EXPECT_EQ(driver_->latched_click.value, -1);
    EXPECT_FALSE(driver_->input_pending);
    EXPECT_EQ(driver_->latched_confirm.time, g_now) << "the times stay";
}

// A held direction steps the player once its first wait has passed; the
// next step waits until the presentation of this one is done.
TEST_F(BattleMainTest, AHeldDirectionWalksThePlayerOneTurnAtATime) {
    battle::system_t& system = Start();
    HoldDirection(2, 2);
    Step();
    EXPECT_EQ(player_->area().x0, 3) << "the first step waits 0.05 s and a frame";
    g_now += 0.1;
    HoldDirection(2, -1);
    Step();
    EXPECT_EQ(player_->area().x0, 4);
    EXPECT_EQ(player_->area().y0, 3);
    EXPECT_EQ(driver_->last_command, battle::kCommandStep);
    EXPECT_FALSE(driver_->is_ready()) << "the logic is ahead of the presentation";
    // The battle's scene passes run the containers and the commands that
    // live over frames (the step's run and the waits before it).
    for (int k = 0; k < 100 && !system.ui().driver_a().empty(); ++k)
        system.advancers().call_each_sorted(interface_test::scene_passes_t::playing(0.1));
    ASSERT_TRUE(system.ui().driver_a().empty()) << "the step's presentation ends";
    g_now += 0.1;
    Step();
    EXPECT_EQ(player_->area().x0, 5);
}

TEST_F(BattleMainTest, TheTurnInPlaceInputTurnsWithoutMoving) {
    Start();
    driver_->update_phase(State());
    driver_->turn_in_place = true;
    HoldDirection(6, 2);
    const battle::facing_t facing = battle::poll_facing(*driver_, State());
    EXPECT_EQ(facing.direction, 6);
    EXPECT_EQ(battle::poll_movement(*driver_, State()), (battle::movement_t{0, -1}))
        << "no step while turning in place";
}

TEST_F(BattleMainTest, KeyboardDirectionsWaitAfterAnAutomaticStepButAPressActsAtOnce) {
    Start();
    driver_->update_phase(State());
    driver_->step_time = g_now - 0.05;
    HoldDirection(2, -1);
    EXPECT_EQ(battle::poll_facing(*driver_, State()).direction, -1);
    HoldDirection(2, 2);
    EXPECT_EQ(battle::poll_facing(*driver_, State()).direction, 2);
    g_now += 0.06;
    HoldDirection(2, -1);
    EXPECT_EQ(battle::poll_facing(*driver_, State()).direction, 2);
}

TEST_F(BattleMainTest, TheDiagonalOnlyInputRefusesStraightDirections) {
    Start();
    driver_->update_phase(State());
    driver_->diagonal_only = true;
    driver_->turn_in_place = true;
    HoldDirection(2, 2);
    EXPECT_EQ(battle::poll_facing(*driver_, State()).direction, -1);
    HoldDirection(3, 2);
    EXPECT_EQ(battle::poll_facing(*driver_, State()).direction, 3);
}

TEST_F(BattleMainTest, TheLossIsAskedOnceAndAQuietEndLeavesAtOnce) {
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet);
        battle::system_t& system = Start();
        driver_->quiet_end = quiet;
        const std::weak_ptr<battle::main_t> weak = driver_;
        system.units.erase(player_->id());
        player_.reset();
        driver_.reset();
        weak.lock()->input(State());
        EXPECT_EQ(weak.lock() != nullptr && !weak.lock()->is_ready(), !quiet)
            << "the driver waits for the answer";
        for (int k = 0; k < 100 && system.ui().driver_b().drive(0.1); ++k) {
        }
        if (quiet) {
            EXPECT_TRUE(weak.expired()) << "removed without a message";
        } else {
            ASSERT_FALSE(weak.expired());
            weak.lock()->input(State());
            EXPECT_FALSE(weak.lock()->is_ready()) << "one question, still open";
        }
        battle::_BTL_Release();
    }
}

}  // namespace
