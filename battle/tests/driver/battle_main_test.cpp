// The battle driver's step: when it is ready to start a turn, how it latches
// input across the presentation, how a held direction walks the player and
// how the wheel opens the log's history.
#include "battle/driver/battle_main.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "battle/driver/camp_facility.h"
#include "battle/driver/camp_menu.h"
#include "battle/driver/driver_clock.h"
#include "battle/driver/executors.h"
#include "battle/driver/floor_guides.h"
#include "battle/driver/movement_input.h"
#include "battle/io/battle_io.h"
#include "battle/system/driver_requests.h"
#include "battle/system/lifecycle.h"
#include "battle/system/system.h"
#include "battle/tests/driver/driver_test_clock.h"
#include "battle/tests/floor_contents_support.h"
#include "battle/units/floor_items.h"
#include "battle/units/floor_objects.h"
#include "core/advance_info.h"
#include "core/cursor_manager.h"
#include "core/driver.h"
#include "core/input_device.h"
#include "core/input_info.h"
#include "core/script_requests.h"
#include "core/tests/scene_fakes.h"
#include "data/keys/key_config.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"
#include "interface/commands/implement.h"
#include "interface/hud/cockpit.h"
#include "interface/tests/commands/scene_passes.h"

namespace battle = vessik::battle;

namespace {

using battle_test::g_now;

const std::vector<std::string> kRoom = {
    "#########", "#1111111#", "#1111111#", "#1111111#", "#1111111#", "#1111111#", "#########",
};

class BattleMainTest : public battle_test::FloorContentsTest {
protected:
    void SetUp() override {
        FloorContentsTest::SetUp();
        g_now = 100.0;
        battle::set_driver_clock_for_testing(&battle_test::DriverTestClock);
        vessik::data::reset_key_config_for_testing();
        WriteRecords("table btUnit\nrecord\nid 10\nkind 1\nsize 1\n");
        info_.focus = true;
        info_.is_top = true;
        info_.accept_input = true;
    }
    void TearDown() override {
        if (pointer_in_use_) {
            vessik::core::set_input_device(nullptr);
            vessik::core::reset_cursor_manager_for_testing();
        }
        driver_.reset();
        battle::set_driver_clock_for_testing(nullptr);
        vessik::data::reset_key_config_for_testing();
        FloorContentsTest::TearDown();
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
    // Starts the room with `mouse_` as the input device and a fresh cursor
    // manager (the scene's start rests the pointer; a fresh one has it in
    // use), then runs the driver into the player's phase; whether it got
    // there. The test's end puts both back.
    bool StartWithPointerInUse() {
        vessik::core::set_input_device(&mouse_);
        pointer_in_use_ = true;
        Start();
        vessik::core::reset_cursor_manager_for_testing();
        driver_->update_phase(State());
        return driver_->player_phase();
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
    std::size_t Count(vessik::Interface::command_kind_t kind) const {
        std::size_t count = 0;
        for (const auto& p : pushed_) count += p.kind == kind ? 1 : 0;
        return count;
    }
    // The battle's scene passes run the interface's chains out.
    static void Play(battle::system_t& system) {
        for (int k = 0; k < 100 && !system.ui().driver_a().empty(); ++k)
            system.advancers().call_each_sorted(interface_test::scene_passes_t::playing(0.1));
    }
    void HoldDirection(std::int32_t direction, std::int32_t repeat) {
        record_.any.dir8 = direction;
        record_.any.repeat = repeat;
    }

    vessik::advance_info_t info_;
    vessik::input_info::input_inf_t record_;
    std::shared_ptr<battle::unit::player_unit_t> player_;
    std::shared_ptr<battle::main_t> driver_;
    vessik::testing::fake_input_t mouse_;
    bool pointer_in_use_ = false;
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

// The turns the logic counted ahead of the played-out ones are passed, each
// by a cycle of the after-move phases and shown before the next; then the
// presented counters catch up and the player's phase begins.
TEST_F(BattleMainTest, TheStepPlaysOutTheTurnsCountedAheadThenEntersThePlayersPhase) {
    battle::system_t& system = Start();
    system.turn.first_counter = 4;
    system.turn.second_counter = 2;
    EXPECT_FALSE(system.driver_idle());
    for (int k = 0; k < 40 && !driver_->player_phase(); ++k) {
        Step();
        for (int n = 0; n < 100 && !system.ui().driver_a().empty(); ++n)
            system.advancers().call_each_sorted(interface_test::scene_passes_t::playing(0.1));
    }
    EXPECT_EQ(system.turn.first_counter, 4u) << "the passed turns were counted already";
    EXPECT_EQ(system.turn.second_counter, 4u);
    EXPECT_EQ(system.turn.driver_counters, (std::array<std::uint32_t, 2>{4, 4}));
    EXPECT_TRUE(driver_->player_phase());
    EXPECT_TRUE(system.driver_idle());
}

// The camp as the driver meets it: each facility asked for, with the
// interface it was given; the window lives while the test keeps it.
class recording_camp_t final : public battle::camp_facility_i {
public:
    std::weak_ptr<const void> make_facility(std::shared_ptr<vessik::data::io_t> io, int kind,
                                            int param) override {
        asked.push_back({std::move(io), kind, param});
        return opens ? window : std::weak_ptr<const void>{};
    }
    struct asked_t {
        std::shared_ptr<vessik::data::io_t> io;
        int kind = 0;
        int param = 0;
    };
    std::vector<asked_t> asked;
    std::shared_ptr<int> window = std::make_shared<int>(0);
    bool opens = true;
};

// The menu key opens the camp proper over the battle with the battle's
// interface; the header names the floor while the camp lives. When the camp
// makes nothing, no command counts as carried out and input stays.
TEST_F(BattleMainTest, TheCampMenuOpensOverTheBattleWithTheBattlesInterface) {
    battle::system_t& system = Start();
    recording_camp_t camp;
    battle::camp_facility_i* const before = battle::camp_facility();
    battle::set_camp_facility(&camp);
    for (const bool opens : {false, true}) {
        SCOPED_TRACE(opens);
        camp.opens = opens;
        driver_->menu_hold = true;
        driver_->command_executed = false;
        pushed_.clear();
        const auto state = State();
        battle::open_camp_menu(*driver_, state);
        EXPECT_FALSE(driver_->menu_hold);
        ASSERT_FALSE(camp.asked.empty());
        EXPECT_EQ(camp.asked.back().kind, battle::camp_facility_kind_menu);
        EXPECT_EQ(camp.asked.back().param, 0);
        const auto* io = dynamic_cast<battle::io_t*>(camp.asked.back().io.get());
        ASSERT_NE(io, nullptr) << "the battle's own interface";
        EXPECT_EQ(driver_->command_executed, opens);
        EXPECT_EQ(state.available(), !opens) << "the opening consumes the input";
        EXPECT_EQ(Count(vessik::Interface::command_kind_t::callback), opens ? 1u : 0u)
            << "the header";
        Play(system);
        EXPECT_EQ(driver_->is_busy(), opens) << "input waits while the camp lives";
    }
    camp.window.reset();
    EXPECT_FALSE(driver_->is_busy());
    camp.asked.clear();
    battle::set_camp_facility(before);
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
    // The floor under the player and the turn's upkeep come first, one
    // phase a step; then the held direction steps again.
    for (int k = 0; k < 8 && player_->area().x0 == 4; ++k) {
        g_now += 0.1;
        Step();
        Play(system);
    }
    EXPECT_EQ(player_->area().x0, 5);
}

// Walking east over the floor: the item on the first cell goes into the
// belongings, the pit on the next springs and is gone.
TEST_F(BattleMainTest, AStepOntoAnItemTakesItAndAPitSprings) {
    WriteRecords(
        "table btUnit\nrecord\nid 10\nkind 1\nsize 1\n"
        "record\nid 0x21000100\nkind 6\nsize 1\nquantity 9\n"
        "record\nid 0x01000001\nkind 4\nflags71 2\n");
    battle::system_t& system = Start();
    vessik::data::sections().items.change().items.clear();
    vessik::data::sections().items.change().limit = 10;
    vessik::data::item_t herb;
    herb.id = 0x21000100;
    herb.master = info::find_unitinf(herb.id).bytes();
    herb.count_or_owner = 1;
    const auto item = battle::add_item(system, info::find_unitinf(herb.id), {4, 3},
                                       battle::kInitialItem, herb, {})
                          .object;
    const auto pit = battle::add_lower_object(system, info::find_unitinf(0x01000001), {5, 3}, 0, 0,
                                              nullptr, false);
    ASSERT_TRUE(item && pit);
    HoldDirection(2, -1);
    for (int k = 0; k < 40 && player_->area().x0 < 5; ++k) {
        g_now += 0.1;
        Step();
        Play(system);
    }
    EXPECT_EQ(vessik::data::sections().items.get().items.size(), 1u) << "the herb was taken";
    for (int k = 0; k < 8 && driver_->after_move_phase < battle::kAfterMoveDone; ++k) {
        g_now += 0.1;
        Step();
        Play(system);
    }
    bool pit_lies = false;
    for (const auto& [cell, object] : system.lowers) pit_lies |= object == pit;
    EXPECT_FALSE(pit_lies) << "the pit sprang and went";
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

// The pointer steers the facing towards its ground direction once it moved,
// while it is in use and the hover lets it turn; the diagonal-only input
// holds straight directions back.
TEST_F(BattleMainTest, AMovedPointerTurnsThePlayerTowardsItsDirection) {
    ASSERT_TRUE(StartWithPointerInUse());
    driver_->hover.pointer_turn_allowed = true;
    const auto point_at = [&](float x, std::int32_t direction) {
        driver_->focus.screen = {x, 100.0f};
        driver_->focus.direction = direction;
        return battle::poll_facing(*driver_, State());
    };

    const battle::facing_t first = point_at(10.0f, 2);
    EXPECT_EQ(first.direction, 2);
    EXPECT_TRUE(first.from_pointer);
    EXPECT_EQ(point_at(10.0f, 2).direction, -1) << "the pointer did not move";
    EXPECT_EQ(point_at(20.0f, -1).direction, -1) << "no ground direction";

    driver_->hover.pointer_turn_allowed = false;
    EXPECT_EQ(point_at(30.0f, 3).direction, -1) << "a target under the pointer took the turn";
    driver_->hover.pointer_turn_allowed = true;

    driver_->diagonal_only = true;
    EXPECT_EQ(point_at(40.0f, 4).direction, -1);
    EXPECT_EQ(point_at(50.0f, 5).direction, 5);
    driver_->diagonal_only = false;

    vessik::core::cursor_manager().enter_key_mode();
    EXPECT_EQ(point_at(60.0f, 6).direction, -1) << "keys are in use";
}

TEST_F(BattleMainTest, TheLossIsAskedOnceAndAQuietEndLeavesAtOnce) {
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet);
        battle::system_t& system = Start();
        battle::driver_requests(system).quiet_end = quiet;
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

// Once no enemy is left in the player's phase the battle's script hears
// "win_event", once; a quiet end waits 2 s and ends the driver as it starts.
TEST_F(BattleMainTest, AClearedFloorRaisesTheWinEventOnce) {
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet);
        battle::system_t& system = Start();
        battle::driver_requests(system).clear_checks = 2;
        battle::driver_requests(system).quiet_end = quiet;
        auto enemy = AddUnit(system, 10, 6, 5, 0x0100);
        Step();
        ASSERT_TRUE(driver_->player_phase());
        EXPECT_EQ(battle::driver_requests(system).clear_checks, 1) << "an enemy is left";
        system.units.erase(enemy->id());
        enemy.reset();
        Step();
        EXPECT_EQ(battle::driver_requests(system).clear_checks, 1)
            << "checked again only as a phase begins";
        battle::driver_requests(system).clear_checks = 2;
        Step();
        EXPECT_EQ(battle::driver_requests(system).clear_checks, 0);
        for (int k = 0; k < 19; ++k)
            system.advancers().call_each_sorted(interface_test::scene_passes_t::playing(0.1));
        EXPECT_EQ(battle::driver_requests(system).script_events->waiting(), quiet ? 0u : 1u)
            << "after 0 or 2 s";
        for (int k = 0; k < 2; ++k)
            system.advancers().call_each_sorted(interface_test::scene_passes_t::playing(0.1));
        EXPECT_EQ(battle::driver_requests(system).script_events->waiting(), 1u);
        g_now += 1.0;
        Step();
        EXPECT_EQ(battle::driver_requests(system).script_events->waiting(), 1u) << "raised once";
        const std::weak_ptr<battle::main_t> weak = driver_;
        driver_.reset();
        battle::driver_requests(system).script_events->run_requests();
        EXPECT_EQ(weak.expired(), quiet) << "a quiet end removes the driver";
        player_.reset();
        pushed_.clear();
        battle::_BTL_Release();
    }
}

TEST_F(BattleMainTest, QueuedUsesWaitForTheDriverAndAreDroppedWithoutAPlayer) {
    battle::system_t& system = Start();
    battle::driver_requests(system).scripted_uses = {{0x10000001, false}};
    battle::driver_requests(system).forced_uses = {
        {1, 0, 2}, {1, 0x10000002, 2}, {3, 0x10000003, 4}};
    auto window = std::make_shared<int>(0);
    driver_->keep_window(window);
    Step();
    EXPECT_EQ(battle::driver_requests(system).scripted_uses.size(), 1u) << "busy: kept";
    EXPECT_EQ(battle::driver_requests(system).forced_uses.size(), 3u);
    window.reset();
    system.units.erase(player_->id());
    player_.reset();
    Step();
    EXPECT_TRUE(battle::driver_requests(system).scripted_uses.empty()) << "no player: cleared";
    ASSERT_EQ(battle::driver_requests(system).forced_uses.size(), 1u)
        << "popped up to the first with a use";
    EXPECT_EQ(battle::driver_requests(system).forced_uses.front().use_id, 0x10000003);
}

// The condition icons of a turn show once, a quarter second into it.
TEST_F(BattleMainTest, ConditionIconsShowOnceATurnAfterAQuarterSecond) {
    battle::system_t& system = Start();
    const auto enemy = AddUnit(system, 10, 6, 5, 0x0100);
    AddUnit(system, 10, 2, 5, 0x0100, 0.5);  // down: no icons
    const std::size_t per_turn = player_->hp() >= 1.0 ? 2 : 1;
    using vessik::Interface::command_kind_t;
    Step(0.2);
    Step(0.2);
    EXPECT_EQ(Count(command_kind_t::actor_condition), 0u) << "0.2 s into the turn";
    Step(0.1);
    EXPECT_EQ(Count(command_kind_t::actor_condition), per_turn) << "the living units";
    bool enemy_shown = false;
    for (const auto& p : pushed_)
        enemy_shown |= p.kind == command_kind_t::actor_condition && p.actor == enemy->id();
    EXPECT_TRUE(enemy_shown);
    Step(1.0);
    EXPECT_EQ(Count(command_kind_t::actor_condition), per_turn) << "once a turn";
    ++system.turn.first_counter;
    system.turn.driver_counters[0] = system.turn.first_counter;
    Step(0.3);
    Step(0.3);
    EXPECT_EQ(Count(command_kind_t::actor_condition), 2 * per_turn) << "the next turn";
}

// An enemy the view saw again is answered once the presentation dropped the
// token it shares: one exclamation over the player, and no turn for the
// spring and a moment after (0.8 s).
TEST_F(BattleMainTest, AnEnemySeenAgainStopsThePlayerOnceItWasShown) {
    battle::system_t& system = Start();
    const auto enemy = AddUnit(system, 10, 6, 5, 0x0100);
    auto token = std::make_shared<std::int32_t>(0);
    system.view.encounters = {enemy->id()};
    system.view.encounter_token = token;
    using vessik::Interface::command_kind_t;
    Step();
    const std::size_t before = Count(command_kind_t::callback);
    Step();
    EXPECT_EQ(Count(command_kind_t::callback), before) << "the enemy is not shown yet";
    EXPECT_EQ(system.view.encounters.size(), 1u);

    token.reset();
    Step();
    EXPECT_EQ(Count(command_kind_t::callback), before + 1) << "the exclamation";
    EXPECT_TRUE(system.view.encounters.empty());
    Play(system);
    g_now += 0.79;
    EXPECT_FALSE(driver_->is_ready()) << "the stop lasts 0.8 s";
    g_now += 0.02;
    EXPECT_TRUE(driver_->is_ready());
    Step();
    EXPECT_EQ(Count(command_kind_t::callback), before + 1) << "answered once";
}

TEST_F(BattleMainTest, TheStartNoticeHoldsTheFirstInput) {
    Texts(R"({"2": {"6": "A chill in the air."}})");
    battle::system_t& system = Floor(kRoom);
    player_ = AddPlayer(system, 10, 3, 3);
    battle::driver_requests(system).start_notice = true;
    driver_ = battle::make_battle_main(system);
    system.turn.driver_counters = {system.turn.first_counter, system.turn.second_counter};
    std::vector<std::string> logs;
    for (const auto& p : pushed_)
        if (p.kind == vessik::Interface::command_kind_t::log) logs.push_back(p.text);
    EXPECT_EQ(logs, std::vector<std::string>{"A chill in the air."});
    driver_->latched_confirm.set(g_now, 1, false);
    driver_->input_pending = true;
    Step();
    EXPECT_FALSE(driver_->player_phase()) << "the box is open";
    EXPECT_EQ(driver_->latched_confirm.value, 0) << "discarded";
}

// The left button held on the ground walks the player towards the pointer:
// the first step at once, the next once 0.05 s and five frames passed; on
// the player's own cell it acts only as the first command; released, the
// last command is forgotten.
TEST_F(BattleMainTest, AHeldLeftButtonWalksTowardsThePointer) {
    Start();
    vessik::testing::fake_input_t mouse;
    mouse.mouse_keys = win::kMkLButton;
    vessik::core::set_input_device(&mouse);
    const std::shared_ptr<void> restore(nullptr,
                                        [](void*) { vessik::core::set_input_device(nullptr); });
    driver_->update_phase(State());
    ASSERT_TRUE(driver_->player_phase());
    driver_->focus.inside = true;
    driver_->focus.direction = 2;
    driver_->focus.angle = 1.5707964f;
    driver_->last_command = battle::kCommandStep;
    const battle::movement_t east{1, 2};
    const battle::movement_t none{0, -1};
    EXPECT_EQ(battle::poll_movement(*driver_, State()), east) << "the first step";
    EXPECT_EQ(battle::poll_movement(*driver_, State()), none) << "the first wait";
    g_now += 0.05 + 5.0 / 60 + 0.01;
    EXPECT_EQ(battle::poll_movement(*driver_, State()), east);
    driver_->hover.in_reach = driver_->hover.is_self = true;
    EXPECT_EQ(battle::poll_movement(*driver_, State()), none) << "own cell, walking";
    driver_->last_command = battle::kCommandStay;
    EXPECT_EQ(battle::poll_movement(*driver_, State()), (battle::movement_t{2, -1}));
    mouse.mouse_keys = 0;
    EXPECT_EQ(battle::poll_movement(*driver_, State()), none);
    EXPECT_EQ(driver_->last_command, battle::kCommandNone);
}

// A step taken by the keys puts the pointer out of use: the hover reach is
// cleared and not computed until the pointer takes over again, here by the
// held left button's step, when the same cell is computed afresh.
TEST_F(BattleMainTest, KeysInUseClearTheHoverReachUntilThePointerTakesOver) {
    ASSERT_TRUE(StartWithPointerInUse());
    driver_->focus.cell = {3, 3};  // the player's own cell
    battle::update_hover(*driver_);
    ASSERT_TRUE(driver_->hover.in_reach && driver_->hover.is_self);

    // East held on the keyboard: the step comes once the first wait passed.
    HoldDirection(2, 2);
    battle::poll_movement(*driver_, State());
    g_now += 0.2;
    ASSERT_EQ(battle::poll_movement(*driver_, State()), (battle::movement_t{1, 2}));
    EXPECT_FALSE(vessik::core::cursor_manager().pointer_in_use());
    battle::update_hover(*driver_);
    EXPECT_FALSE(driver_->hover.in_reach);

    // The held left button walks towards the pointer: the pointer is in use.
    HoldDirection(-1, 0);
    mouse_.mouse_keys = win::kMkLButton;
    driver_->focus.inside = true;
    driver_->focus.direction = 2;
    driver_->focus.angle = 1.5707964f;
    driver_->last_command = battle::kCommandStep;
    ASSERT_EQ(battle::poll_movement(*driver_, State()), (battle::movement_t{1, 2}));
    EXPECT_TRUE(vessik::core::cursor_manager().pointer_in_use());
    battle::update_hover(*driver_);
    EXPECT_TRUE(driver_->hover.in_reach && driver_->hover.is_self);
}

// The direction and diagonal guides live exactly while their modifier is
// held in the player's phase, and the direction guide follows each turn.
TEST_F(BattleMainTest, TheGuidesLiveWhileTheirModifierIsHeld) {
    Start();
    driver_->update_phase(State());
    driver_->turn_in_place = true;
    driver_->diagonal_only = true;
    battle::update_facing_guide(*driver_);
    battle::update_diagonal_guide(*driver_);
    ASSERT_NE(driver_->facing_guide, nullptr);
    ASSERT_NE(driver_->diagonal_guide, nullptr);
    EXPECT_NE(driver_->facing_guide->lines, nullptr);
    EXPECT_NE(driver_->diagonal_guide->guide, nullptr);
    const std::shared_ptr<const void> before = driver_->facing_guide->guide;
    EXPECT_TRUE(battle::turn_player(*driver_, 6));
    EXPECT_NE(driver_->facing_guide->guide, before) << "rebuilt for the new facing";
    driver_->turn_in_place = false;
    driver_->diagonal_only = false;
    battle::update_facing_guide(*driver_);
    battle::update_diagonal_guide(*driver_);
    EXPECT_EQ(driver_->facing_guide, nullptr);
    EXPECT_EQ(driver_->diagonal_guide, nullptr);
}

// The step drains the floor state's pick-ups only while the driver is
// ready, and then waits for their events.
TEST_F(BattleMainTest, TheStepRaisesTheScriptEventsOnlyWhenReady) {
    std::vector<std::int32_t>& youkon = vessik::data::dung2_instance().queue;
    const std::shared_ptr<void> restore(nullptr, [&youkon](void*) { youkon.clear(); });
    Start();
    youkon = {12, 12};
    auto window = std::make_shared<int>(0);
    driver_->keep_window(window);
    Step();
    EXPECT_EQ(youkon.size(), 2u) << "a window is open";
    window.reset();
    Step();
    EXPECT_TRUE(youkon.empty());
    EXPECT_TRUE(driver_->is_busy()) << "the events are being shown";
}

TEST_F(BattleMainTest, TheWheelTurnedEitherWayOpensTheLogHistory) {
    struct case_t {
        const char* name;
        std::int64_t turn;
        bool opens;
    } const cases[] = {{"up: back", 1, true}, {"down: forward", -1, true}, {"still", 0, false}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = Start();
        system.ui().implement().cockpit().add_log_line(1, {"a line", 6}, {});
        record_.wheel_total = 40;
        Step();  // ready from here on, the wheel's count taken as it stands
        ASSERT_FALSE(driver_->is_busy());
        record_.wheel_total += c.turn;
        Step();
        EXPECT_EQ(driver_->is_busy(), c.opens) << "the history is a window of the driver";
        driver_.reset();
        player_.reset();
        battle::_BTL_Release();
    }
}

}  // namespace
