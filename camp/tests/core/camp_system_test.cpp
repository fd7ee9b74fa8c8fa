/*
 * Checks the life of the camp process from opening to end: which process beneath it goes on
 * advancing, how keys reach its menus, when it leaves the process list and what a second opening
 * does. A test opens a camp over a test facility, in most cases runs frames by hand, and then
 * looks at the process list, the probes' records or the system. Probes are made before the camp so
 * that they lie beneath it. Where a test expects the camp to end, it first releases its own
 * references to the menus.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "camp/core/camp_process.h"
#include "camp/core/process_advancer.h"
#include "camp/core/system.h"
#include "camp/io/camp_io.h"
#include "camp/nodes/node.h"
#include "camp/tests/camp_fixture.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"

namespace camp_testing {
namespace {

using namespace vessik;

class CampSystemTest : public CampTest {};

TEST_F(CampSystemTest, TheCampProperKeepsTheScenarioAdvancingAsTheTopUntilItsLastMenuCloses) {
    probe_process_t script("Script");
    auto facility =
        std::make_shared<test_facility_t>(/*opened_by_script=*/true, /*runs_scenario=*/true);
    ASSERT_TRUE(camp::open_camp(facility));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Script", "Camp"}));
    ASSERT_NE(System(), nullptr);
    EXPECT_TRUE(System()->draw_below);
    EXPECT_EQ(System()->fast_forward_factor(), 1.0) << "skip held: the camp keeps normal speed";
    // The window is active; the input lock of its activation runs out.
    InputProcessList(nullptr, win::kWmActivate, 1, 0);
    // Four frames of 0.1 s, 0.4 s in all, outlast the lock, which a check further down finds at
    // zero or below.
    for (int i = 0; i < 4; ++i) Frame(0.1);

    // A step length not used before in this test, so the last record is known to come from this
    // frame.
    Frame(0.02);
    ASSERT_FALSE(script.updates.empty());
    // During its update the probe was last in the list, yet the list read after the frame has Camp
    // on top: the camp steps aside for the call and then returns.
    EXPECT_TRUE(script.updates.back().on_top);
    // The probe also records false when Camp is not on the list at all, so this check does not
    // tell the two cases apart.
    EXPECT_FALSE(script.updates.back().camp_active);
    EXPECT_DOUBLE_EQ(script.updates.back().dt, 0.02);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Script", "Camp"})) << "the camp is on top again";
    EXPECT_TRUE(ProcessList().back()->active);
    EXPECT_EQ(camp::advance_nesting_count(), 0);
    ASSERT_NE(core::current_frame_state(), nullptr);
    EXPECT_LE(core::current_frame_state()->input_lock_timer, 0.0);

    // The last menu closes: input is held back for a moment, and the camp
    // leaves the list in that frame's draw.
    auto menu = facility->first.lock();
    ASSERT_NE(menu, nullptr);
    menu->apply_result(camp::result::kCloseAll, inputter::state_t{});
    // The test's own reference would keep the node alive and spoil the count.
    menu.reset();
    EXPECT_EQ(camp::detail::live_node_count(), 0u);
    EXPECT_DOUBLE_EQ(core::current_frame_state()->input_lock_timer, 0.25);
    facility.reset();
    // A draw without an update is enough for the camp to leave.
    DrawProcessList();
    EXPECT_EQ(Names(), std::vector<std::string>{"Script"});
}

TEST_F(CampSystemTest, KeysReachTheNewestMenuThroughTheCampsInputPass) {
    auto facility = std::make_shared<test_facility_t>(true, false);
    ASSERT_TRUE(camp::open_camp(facility));
    auto first = facility->first.lock();
    ASSERT_NE(first, nullptr);
    // Keys pressed before the locks run out would not count.
    SettleInput();
    Press(win::kVkDown);
    // The rows hold 1, 2 and 3; Down moves from the first to the second, so Return decides payload
    // 2.
    Press(win::kVkReturn);
    EXPECT_EQ(first->decided, (std::vector<std::int64_t>{2}));
    Press(win::kVkEscape);
    // The whole list is compared, so moving and deciding must have recorded no sound here.
    EXPECT_EQ(sounds_, (std::vector<std::string>{"se002"})) << "cancel closes with its sound";
    first.reset();
    Frame();
    EXPECT_EQ(System(), nullptr);
}

TEST_F(CampSystemTest, AFacilityWithoutAFirstMenuEndsTheCampInItsFirstDraw) {
    auto facility = std::make_shared<test_facility_t>(true, false);
    facility->make_menu = false;
    ASSERT_TRUE(camp::open_camp(facility));
    facility.reset();
    // The opening succeeds even without a menu and Camp is listed; the one frame below removes it
    // and lets the system go.
    ASSERT_EQ(Names(), std::vector<std::string>{"Camp"});
    Frame();
    EXPECT_TRUE(ProcessList().empty());
    EXPECT_TRUE(camp::current_system().expired());
}

TEST_F(CampSystemTest, ASecondOpeningWhileAnotherHolderKeepsTheCampMakesNothing) {
    ASSERT_TRUE(camp::open_camp(std::make_shared<test_facility_t>(true, false)));
    // With one reference more, the first camp takes two openings to go: the first leaves one
    // reference, the second none.
    ++ProcessList().back()->reference_count;  // another holder
    // Weak, so that the test does not itself keep the old system alive.
    const std::weak_ptr<camp::system_t> first = camp::current_system();
    // The opening drops one reference; the body survives it.
    EXPECT_EQ(camp::start_camp_process(std::make_shared<camp::camp_io_t>(),
                                       std::make_shared<test_facility_t>(true, false)),
              -1);
    EXPECT_EQ(Names(), std::vector<std::string>{"Camp"});
    EXPECT_EQ(camp::current_system().lock(), first.lock());
    // The next opening drops the last reference and replaces the camp; the
    // answer is true either way.
    EXPECT_TRUE(camp::open_camp(std::make_shared<test_facility_t>(true, false)));
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(Names(), std::vector<std::string>{"Camp"});
}

TEST_F(CampSystemTest, AFloorsCampKeepsTheBattleRunningAndAnAdvancerWhoseTargetLeftGoes) {
    // Held by pointer so that the test can destroy it while the camp is still open.
    auto battle = std::make_unique<probe_process_t>("Battle");
    ASSERT_TRUE(
        camp::open_camp(std::make_shared<test_facility_t>(/*opened_by_script=*/false, false)));
    // Counted with the advancer already in the list, so its leaving shows as exactly one less.
    const std::size_t owned = System()->suicide_list().size();
    Frame(0.05);
    ASSERT_EQ(battle->updates.size(), 1u);
    EXPECT_FALSE(battle->updates[0].on_top) << "the battle advances beneath the camp";
    EXPECT_TRUE(battle->updates[0].camp_active);

    battle.reset();
    Frame();
    EXPECT_EQ(System()->suicide_list().size(), owned - 1) << "the advancer removed itself";
}

TEST_F(CampSystemTest, OnlyTheCampProperAndAFloorsCampKeepAProcessRunning) {
    struct case_t {
        const char* name;
        bool opened_by_script, runs_scenario;
        bool script_runs, battle_runs;
    };
    // Each row gives the two facility flags, then which probe must have been updated. Opened by a
    // script without running the scenario, the camp moves neither.
    const case_t cases[] = {
        {"the camp proper opened by a script", true, true, true, false},
        {"a camp or shortcut list opened from a floor", false, false, false, true},
        {"a shop, storage or barn", true, false, false, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        probe_process_t battle("Battle");
        probe_process_t script("Script");
        ASSERT_TRUE(camp::open_camp(
            std::make_shared<test_facility_t>(c.opened_by_script, c.runs_scenario)));
        Frame();
        EXPECT_EQ(!script.updates.empty(), c.script_runs);
        EXPECT_EQ(!battle.updates.empty(), c.battle_runs);
        // Ends the camp while both probes still exist, and leaves the next case a list without it.
        camp::drop_camp_body();
    }
}

TEST_F(CampSystemTest, TheCampInterfaceIsBoundWeakly) {
    auto io = std::make_shared<camp::camp_io_t>();
    EXPECT_EQ(io->system(), nullptr);
    EXPECT_EQ(io->holder3d(), nullptr) << "before binding: nothing made";
    ASSERT_EQ(camp::start_camp_process(io, std::make_shared<test_facility_t>(true, false)), 1);
    // Both sides are compared as core_t pointers, the type the interface hands out.
    EXPECT_EQ(io->system().get(), static_cast<core::core_t*>(System()));
    camp::drop_camp_body();
    EXPECT_EQ(io->system(), nullptr) << "the interface outlives the system safely";
}

TEST_F(CampSystemTest, SwitchListenersHearTheNewPlayerAndExpiredOnesGo) {
    ASSERT_TRUE(camp::open_camp(std::make_shared<test_facility_t>(true, false)));
    EXPECT_EQ(System()->switch_player_listeners.size(), 2u)
        << "the status viewer and the first menu listen";
    struct listener_t : camp::on_switch_player_t {
        void on_switch_player(std::int32_t player) override { heard.push_back(player); }
        std::vector<std::int32_t> heard;
    };
    auto listener = std::make_shared<listener_t>();
    auto gone = std::make_shared<listener_t>();
    // The expired listener stands ahead of the live one, so the notification has to get past it.
    // The count goes from 2 to 4 and, with the expired one dropped, to 3.
    System()->switch_player_listeners.push_back(gone);
    System()->switch_player_listeners.push_back(listener);
    gone.reset();
    System()->notify_switch_player(0x01000002);
    EXPECT_EQ(listener->heard, std::vector<std::int32_t>{0x01000002});
    EXPECT_EQ(System()->switch_player_listeners.size(), 3u);
}

}  // namespace
}  // namespace camp_testing
