// The player's skip and auto toggles as the shell and the game core reach them.
#include "scenario/player/scenario_services.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/game_services.h"
#include "app/settings_values.h"
#include "core/registry_values.h"
#include "scenario/layers/links.h"
#include "scenario/layers/select_menu.h"
#include "scenario/player/read_flags.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/system_flags.h"
#include "script/script_hooks.h"
#include "ui/frame_menu.h"

namespace {

// The tests call through `app::scenario()`, which reaches the player only while its services are
// registered. The toggles read settings, read flags, frame state and system flags that outlive a
// test, so the teardown puts each of these back.
class ScenarioServicesTest : public ::testing::Test {
protected:
    void SetUp() override { register_scenario_services(); }
    void TearDown() override {
        unregister_scenario_services();
        reset_scenario_host_for_testing();
        settings_values() = {};
        reset_system_flags_for_testing();
        choice_state() = {};
        ResetLinks();
        reset_read_flags_for_testing();
    }
};

// Skip may start if unseen text may be skipped or the page is not new, and if no menu is shown. In
// the second row skip is on already, so the toggle ends it. In the last row the mode turns on, but
// the input block keeps `skipping` false.
TEST_F(ScenarioServicesTest, SkipStartsOnlyWhenAllowedAndNoMenuIsShown) {
    struct Case {
        bool skip_unseen;
        bool page_new;
        bool menu_shown;
        bool skip_before;
        bool input_block;
        bool skip_after;
        bool skipping;
    };
    const Case cases[] = {
        {true, true, false, false, false, true, true},
        {true, false, false, true, false, false, false},
        {false, true, false, false, false, false, false},
        {false, false, false, false, false, true, true},
        {true, false, true, false, false, false, false},
        {true, false, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        settings_values().MsgSkipUnseen = c.skip_unseen ? 1 : 0;
        read_flags_state().last_page_new = c.page_new;
        // The menu counts as shown for as long as it exists, so it is created anew for a single
        // case and gone before the next.
        const auto menu = c.menu_shown ? std::make_unique<CMenu>() : nullptr;
        // Setting the input block switches skip and auto off first.
        _SetSystemFlag(8, c.input_block);
        scenario_frame_state_t& frame = scenario_frame_state();
        // Cleared after the flag call, which writes to the frame's modes. The input block itself
        // must survive this, since the last row depends on it.
        frame = {};
        frame.skip_mode = c.skip_before;
        // Auto starts on in each case to show that a skip toggle ends it even when skip itself is
        // refused or switched off.
        frame.auto_mode = true;
        app::scenario().toggle_skip_mode();
        EXPECT_EQ(frame.skip_mode, c.skip_after) << &c - cases;
        EXPECT_EQ(frame.skipping, c.skipping) << &c - cases;
        EXPECT_FALSE(frame.auto_mode) << &c - cases;
        EXPECT_EQ(app::scenario().flags().skip_mode, c.skip_after) << &c - cases;
    }
}

// Switching auto on ends skip, so the two modes do not run together. The last toggle starts from
// off, so a menu that failed to block it would show as true.
TEST_F(ScenarioServicesTest, AutoTogglesOnlyWithoutAShownMenu) {
    scenario_frame_state().skip_mode = true;
    app::scenario().toggle_auto_mode();
    EXPECT_TRUE(scenario_frame_state().auto_mode);
    EXPECT_FALSE(scenario_frame_state().skip_mode);
    app::scenario().toggle_auto_mode();
    EXPECT_FALSE(scenario_frame_state().auto_mode);
    const auto menu = std::make_unique<CMenu>();
    app::scenario().toggle_auto_mode();
    EXPECT_FALSE(scenario_frame_state().auto_mode);
}

TEST_F(ScenarioServicesTest, TheShellReadsTheSystemFlagsAndTheChoiceAndLinkState) {
    _ResetSystemFlag(1);
    _ResetSystemFlag(13);
    // The result is a copy taken at the time of the call, so it has to be fetched again after the
    // flags change below.
    app::scenario_flags_t flags = app::scenario().flags();
    EXPECT_TRUE(flags.load_allowed);
    EXPECT_FALSE(flags.save_allowed);
    EXPECT_TRUE(flags.title_allowed);
    EXPECT_FALSE(flags.upload_allowed);
    EXPECT_FALSE(flags.state_flag_1 || flags.state_flag_2 || flags.skip_blocked);
    // Flag 1 feeds `save_allowed`, 2 `title_allowed`, 4 `skip_blocked` and 13 `upload_allowed`.
    // Each is set opposite to the value read above, so a field wired to the wrong flag shows up.
    _SetSystemFlag(1, true);
    _SetSystemFlag(2, false);
    _SetSystemFlag(4, true);
    _SetSystemFlag(13, true);
    choice_state().active = true;
    link_state().active = true;
    flags = app::scenario().flags();
    EXPECT_TRUE(flags.save_allowed);
    EXPECT_FALSE(flags.title_allowed);
    EXPECT_TRUE(flags.skip_blocked);
    EXPECT_TRUE(flags.upload_allowed);
    EXPECT_TRUE(flags.state_flag_1);
    EXPECT_TRUE(flags.state_flag_2);
}

// The player's keys before the key customiser stores any: the scenario's
// down, decide, cancel and skip actions have keys; a stored table wins.
TEST_F(ScenarioServicesTest, TheBuiltInKeysServeUntilKeyCustomIsStored) {
    // The registry values are emptied and the services registered again, so a table stored earlier
    // cannot hide the built-in keys.
    reset_registry_values_for_testing();
    register_scenario_services();
    EXPECT_EQ(key_custom_entry(1), 0x28u) << "down";
    EXPECT_EQ(key_custom_entry(4), 0x0Du) << "decide";
    EXPECT_EQ(key_custom_entry(5), 0x1Bu) << "cancel";
    EXPECT_EQ(key_custom_entry(6), 0x11u) << "skip";
    // An action without a built-in key answers 0.
    EXPECT_EQ(key_custom_entry(11), 0u);
    // One entry takes four bytes, lowest byte first, so 20 00 00 00 is read as 0x20 and the stored
    // table covers entry 0 alone. Entry 6 then still comes from the built-in keys.
    const win::Byte stored[4] = {0x20, 0, 0, 0};
    ASSERT_EQ(write_registry_value(L"custom", win::kHkeyCurrentUser, "KeyCustom", win::kRegBinary,
                                   stored, 4),
              1);
    EXPECT_EQ(key_custom_entry(0), 0x20u);
    EXPECT_EQ(key_custom_entry(6), 0x11u) << "past the stored entries";
    delete_registry_value(win::kHkeyCurrentUser, L"custom", "KeyCustom");
    reset_registry_values_for_testing();
}

}  // namespace
