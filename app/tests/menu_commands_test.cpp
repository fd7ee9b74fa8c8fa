// Menu states, the command table and the accelerators of the main window.
#include "app/menu_commands.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "app/disguise.h"
#include "app/frame_function.h"
#include "app/game_services.h"
#include "app/screen_mode.h"
#include "app/screenshot.h"
#include "app/settings_values.h"
#include "app/tests/shell_fakes.h"
#include "core/registry_values.h"
#include "platform/ui/message_box.h"
#include "platform/ui/shell_open.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_accelerators.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"

namespace {

// An id that is not in the menu counts as disabled, so a false result does not prove that the item
// exists. Where presence matters, the tests call Find separately.
bool Enabled(win::Menu& menu, int id) {
    win::MenuItem* item = menu.Find(id);
    return item != nullptr && item->enabled;
}

// Picks the popup by position, so it relies on the first top-level entry having a submenu. The
// reference points into the menu and is valid only while that menu lives.
win::Menu& File(win::Menu& menu) {
    return *menu.items[0].submenu;
}

// With a disguise active, 41003 is the one entry of the first popup that stays enabled. 41027 is
// looked up through the whole menu and must be both enabled and checked, so the disguise can be
// switched off again.
TEST(MenuStatesTest, DisguiseLeavesOnlyQuitAndDisguiseEnabled) {
    auto menu = app::LoadMainMenu();
    app::PrepareMainMenu(*menu);
    app::menu_context_t context;
    context.disguise_active = true;
    app::UpdateMenuStates(*menu, File(*menu), context, {}, {});
    for (std::size_t i = 0; i < File(*menu).items.size(); ++i) {
        const win::MenuItem& item = File(*menu).items[i];
        EXPECT_EQ(item.enabled, item.id == 41003) << i;
    }
    EXPECT_TRUE(Enabled(*menu, 41027));
    EXPECT_TRUE(menu->Find(41027)->checked);
}

// The vector index is the slot number: 0 to 99 are ordinary slots, 100 to 110 automatic ones. Slot
// n has its load item at 40200 + n and, for ordinary slots only, its save item at 40400 + n. Slot
// 12 therefore feeds both 40212 and 40412, while slot 105 feeds 40305 alone.
TEST(MenuStatesTest, SlotItemsTakeTheSlotTablesTextsStatesAndDefaults) {
    auto menu = app::LoadMainMenu();
    std::vector<app::slot_menu_item_t> items(111, {"none", false, true, false});
    items[12] = {"2026/01/02 3:04:05 twelve", true, true, true};
    items[105] = {"auto", true, false, true};
    for (std::size_t slot = 100; slot < 111; ++slot) items[slot].save_enabled = false;
    app::UpdateSlotItems(*menu, items);
    EXPECT_EQ(menu->Find(40212)->text, items[12].text);
    EXPECT_EQ(menu->Find(40412)->text, items[12].text);
    EXPECT_TRUE(menu->Find(40212)->is_default);
    EXPECT_TRUE(menu->Find(40412)->is_default);
    // Slot 3 still has the filler entry, whose two middle flags differ: loading is off and saving
    // is on. This shows that the load and save items take their state from separate flags.
    EXPECT_FALSE(Enabled(*menu, 40203));
    EXPECT_TRUE(Enabled(*menu, 40403));
    EXPECT_EQ(menu->Find(40403)->text, "none");
    EXPECT_TRUE(menu->Find(40305)->is_default);
    EXPECT_EQ(menu->Find(40305)->text, "auto");
    EXPECT_FALSE(Enabled(*menu, 40310));
    EXPECT_EQ(menu->Find(40505), nullptr) << "automatic slots have no save item";
    // A second opening moves the default mark.
    items[12].is_default = false;
    // The same menu object is updated again, so the mark set on slot 12 by the first call has to
    // be cleared actively, not just set on slot 3.
    items[3] = {"three", true, true, true};
    app::UpdateSlotItems(*menu, items);
    EXPECT_FALSE(menu->Find(40212)->is_default);
    EXPECT_TRUE(menu->Find(40203)->is_default);
}

// Checks the numbering that the slot updates rely on: ten groups of ten for loading and for
// saving, plus an eleventh load group for the automatic slots. The first, ninth and tenth groups
// stand for the rest. The tenth is labelled 1&0 so that its access key is the digit 0, since a
// single key cannot be 10.
TEST(MenuStatesTest, SlotItemsComeInGroupsOfTen) {
    auto menu = app::LoadMainMenu();
    const win::Menu& load = *File(*menu).items[0].submenu;
    const win::Menu& save = *File(*menu).items[1].submenu;
    ASSERT_EQ(load.items.size(), 11u);
    ASSERT_EQ(save.items.size(), 10u);
    const struct {
        std::size_t group;
        const char* load_text;
        const char* save_text;
        int first_id;
        const char* first_text;
    } cases[] = {{0, "ロード項目 &1", "セーブ項目 &1", 0, "00"},
                 {8, "ロード項目 &9", "セーブ項目 &9", 80, "80"},
                 {9, "ロード項目 1&0", "セーブ項目 1&0", 90, "90"}};
    for (const auto& c : cases) {
        EXPECT_EQ(load.items[c.group].text, c.load_text);
        EXPECT_EQ(save.items[c.group].text, c.save_text);
        // The list holds plain pointers; the menu keeps ownership of both submenus.
        for (const auto* group :
             {load.items[c.group].submenu.get(), save.items[c.group].submenu.get()}) {
            ASSERT_EQ(group->items.size(), 10u) << c.load_text;
            EXPECT_EQ(group->items[0].text, c.first_text);
        }
        // For group 8 the first id is 80, so the load group starts at 40280 and the save group
        // ends at 40400 + 80 + 9 = 40489.
        EXPECT_EQ(load.items[c.group].submenu->items[0].id, 40200 + c.first_id);
        EXPECT_EQ(save.items[c.group].submenu->items[9].id, 40400 + c.first_id + 9);
    }
    // Eleven entries instead of ten: slots 100 to 109 show their number, while slot 110, at 40200
    // + 110 = 40310, has a text of its own.
    const win::Menu& automatic = *load.items[10].submenu;
    EXPECT_EQ(load.items[10].text, "ロード項目 &Auto");
    ASSERT_EQ(automatic.items.size(), 11u);
    EXPECT_EQ(automatic.items[0].text, "100");
    EXPECT_EQ(automatic.items[9].id, 40309);
    EXPECT_EQ(automatic.items[10].text, "中断");
    EXPECT_EQ(automatic.items[10].id, 40310);
}

// Each row combines scenario permissions with what is open on screen. An open slot menu blocks the
// four save and load entries but not the return to title. A message box blocks everything checked
// here except quit, and an open quit question blocks quit alone. Entries are found by position, so
// inserting one into the popup shifts the indices used below.
TEST(MenuStatesTest, FileEntriesByTable) {
    struct Case {
        const char* name;
        app::scenario_flags_t scenario;
        app::menu_stack_t stack;
        bool load, save, quick_load, quick_save, title, quit;
    };
    app::scenario_flags_t allowed;
    allowed.load_allowed = allowed.save_allowed = allowed.title_allowed = true;
    app::menu_stack_t with_quick;
    with_quick.quick_save_exists = true;
    app::menu_stack_t slots_open = with_quick;
    slots_open.save_load_menu_open = true;
    app::menu_stack_t box_open = with_quick;
    box_open.message_box_open = true;
    app::menu_stack_t quit_open = with_quick;
    quit_open.quit_question_open = true;
    const Case cases[] = {
        {"nothing allowed", {}, with_quick, false, false, false, false, false, true},
        {"all allowed", allowed, with_quick, true, true, true, true, true, true},
        {"no quick save", allowed, {}, true, true, false, true, true, true},
        {"slot menu open", allowed, slots_open, false, false, false, false, true, true},
        {"message box open", allowed, box_open, false, false, false, false, false, true},
        {"quit question open", allowed, quit_open, true, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        // A fresh menu for each row keeps states left by the previous row from hiding an entry
        // that the update failed to set.
        auto menu = app::LoadMainMenu();
        app::UpdateMenuStates(*menu, File(*menu), {}, c.scenario, c.stack);
        const auto& items = File(*menu).items;
        EXPECT_EQ(items[0].enabled, c.load) << c.name;
        EXPECT_EQ(items[1].enabled, c.save) << c.name;
        EXPECT_EQ(items[3].enabled, c.quick_load) << c.name;
        EXPECT_EQ(items[4].enabled, c.quick_save) << c.name;
        EXPECT_EQ(items[6].enabled, c.title) << c.name;
        EXPECT_EQ(items[8].enabled, c.quit) << c.name;
    }
}

// One row has all three conditions met and each other row drops exactly one, so every condition is
// shown to disable 41006 by itself.
TEST(MenuStatesTest, UploadNeedsNetworkAccountAndPermission) {
    const struct {
        bool network, account, upload, enabled;
    } cases[] = {{true, true, true, true},
                 {false, true, true, false},
                 {true, false, true, false},
                 {true, true, false, false}};
    for (const auto& c : cases) {
        auto menu = app::LoadMainMenu();
        app::menu_context_t context;
        context.connect_network = c.network;
        context.user_account_stored = c.account;
        app::scenario_flags_t scenario;
        scenario.upload_allowed = c.upload;
        app::UpdateMenuStates(*menu, File(*menu), context, scenario, {});
        EXPECT_EQ(Enabled(*menu, 41006), c.enabled) << c.network << c.account << c.upload;
    }
}

// Preparation removes 41028 and 41023 altogether, so Find returns null for them. In full screen
// the text of 41004 names the switch back to a window, yet the item is disabled in this context.
// Capture format 1 puts the check mark on 41007 and not on 41008.
TEST(MenuStatesTest, ScreenModeTextChecksAndPreparedItems) {
    auto menu = app::LoadMainMenu();
    app::PrepareMainMenu(*menu);
    EXPECT_EQ(menu->Find(41028), nullptr);
    EXPECT_EQ(menu->Find(41023), nullptr);
    app::menu_context_t context;
    context.full_screen = true;
    context.capture_format = 1;
    app::UpdateMenuStates(*menu, File(*menu), context, {}, {});
    EXPECT_EQ(menu->Find(41004)->text, "ウィンドウ表示にする\tAlt+Enter");
    EXPECT_FALSE(menu->Find(41004)->enabled);
    EXPECT_TRUE(menu->Find(41007)->checked);
    EXPECT_FALSE(menu->Find(41008)->checked);
}

// Gives each test a clean set of process-wide state and a window whose procedure logs messages.
// Resets run both before and after a test, so neither a leftover from elsewhere nor a change made
// here carries over. The title layer and the link recorder are registered by address, so TearDown
// has to unregister them before the fixture's members are destroyed.
class CommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_registry_values_for_testing();
        reset_settings_values_for_testing();
        app::reset_screen_mode_for_testing();
        win::reset_message_queue_for_testing();
        win::reset_windows_for_testing();
        g_posted.clear();
        window_ = win::CreateWindowHandle(&Record);
        app::set_title_menus(&title);
        win::SetShellOpenRecorderForTesting(&opened);
    }
    void TearDown() override {
        win::SetShellOpenRecorderForTesting(nullptr);
        app::set_title_menus(nullptr);
        app::reset_disguise_for_testing();
        app::reset_screen_mode_for_testing();
        app::reset_screenshot_for_testing();
        win::reset_windows_for_testing();
        win::reset_message_queue_for_testing();
        reset_registry_values_for_testing();
        reset_settings_values_for_testing();
    }
    // Static because a window procedure is a plain function with no fixture pointer, which is also
    // why the log it writes to is static. Only the message number is kept, not its parameters.
    static win::LResult Record(win::Hwnd, win::Uint message, win::WParam, win::LParam) {
        g_posted.push_back(message);
        return 0;
    }
    // Queued messages reach Record only when dispatched, so tests call this before they look at
    // the log for posted messages. Removing each message as it is read is what lets the loop end.
    void Drain() {
        win::Msg msg;
        while (win::PeekMessage(&msg, nullptr, 0, 0, win::kPmRemove)) win::DispatchMessage(&msg);
    }

    // A title layer that records the save-and-load requests.
    class RecordingTitle final : public app::title_menus_i {
    public:
        // Keeps only a pointer, so the vector must outlive this object.
        explicit RecordingTitle(std::vector<std::tuple<int, int, int>>* saves) : saves_(saves) {}
        app::menu_stack_t menu_stack() override { return {}; }
        // Returns false, yet the save and load test expects HandleMenuCommand to return true, so
        // the handler's result does not mirror this one.
        bool save_load_by_command(int command, int ask, int notice_threshold) override {
            saves_->emplace_back(command, ask, notice_threshold);
            return false;
        }
        bool ask_quit() override { return false; }
        void ask_return_to_title() override {}
        bool toggle_system_menu() override { return false; }
        void prepare_save_files() override {}
        std::vector<app::slot_menu_item_t> slot_menu_items() override { return {}; }

    private:
        std::vector<std::tuple<int, int, int>>* saves_;
    };

    static inline std::vector<win::Uint> g_posted;
    win::Hwnd window_ = nullptr;
    // Declared before title, which holds its address, so it is built first and destroyed last.
    std::vector<std::tuple<int, int, int>> saves;
    RecordingTitle title{&saves};
    std::vector<std::string> opened;
};

// The high word of the parameter selects the ask value: 0x7F00 gives 1, 0x7F01 gives -1, and other
// values such as 0x1234 give 0. The quick commands are rewritten to the first slot id of their
// range with a threshold of -1: 41000 becomes 40200 with ask 1, and 41001 becomes 40400 with ask
// -1. 45000 lies outside the slot ids and is still passed on unchanged.
TEST_F(CommandTest, SaveAndLoadCommandsReachTheSaveLayer) {
    const struct {
        int command;
        int high;
        std::tuple<int, int, int> expected;
    } cases[] = {
        {40200, 0, {40200, 0, 0}},       {40299, 0x7F00, {40299, 1, 0}},
        {40305, 0x7F01, {40305, -1, 0}}, {40310, 0x1234, {40310, 0, 0}},
        {40499, 0x7F01, {40499, -1, 0}}, {41000, 0, {40200, 1, -1}},
        {41001, 0, {40400, -1, -1}},     {45000, 0x7F00, {45000, 1, 0}},
    };
    for (const auto& c : cases) {
        saves.clear();
        EXPECT_TRUE(app::HandleMenuCommand(window_, win::MakeWParam(c.command, c.high)));
        ASSERT_EQ(saves.size(), 1u) << c.command;
        EXPECT_EQ(saves[0], c.expected) << c.command;
    }
}

// While disguised, the handler returns false for these commands and neither the title layer nor
// the scenario is called. Sending 41016 once during the disguise and once after it shows that the
// disguise, and not something else, held the toggle back.
TEST_F(CommandTest, NoDisguiseCommandsDoNothingWhileADisguiseIsActive) {
    app_testing::FakeScenario scenario;
    app::set_active_disguise_for_testing(new app::TDISGUISE_BLACK);
    for (int command : {40200, 40450, 41000, 41001, 41017, 99}) {
        EXPECT_FALSE(app::HandleMenuCommand(window_, win::MakeWParam(command, 0))) << command;
    }
    EXPECT_TRUE(saves.empty());
    EXPECT_TRUE(scenario.calls.empty());
    // Compared with the value read here, because the test does not assume whether the overlay
    // starts on or off.
    const bool overlay = app::frame_info_enabled();
    app::HandleMenuCommand(window_, win::MakeWParam(41016, 0));
    EXPECT_EQ(app::frame_info_enabled(), overlay);
    app::reset_disguise_for_testing();
    app::HandleMenuCommand(window_, win::MakeWParam(41016, 0));
    EXPECT_NE(app::frame_info_enabled(), overlay);
}

TEST_F(CommandTest, BattleTextToggleStoresAndNotifies) {
    ASSERT_EQ(settings_values().BtlTextVisible, 1);
    app::HandleMenuCommand(window_, win::MakeWParam(app::kCommandBattleText, 0));
    EXPECT_EQ(settings_values().BtlTextVisible, 0);
    // -1 is neither toggle state, so a read that leaves the variable untouched cannot pass for a
    // stored value.
    std::int32_t stored = -1;
    ASSERT_TRUE(read_setting_dword("BtlTextVisible", &stored));
    EXPECT_EQ(stored, 0);
    Drain();
    EXPECT_EQ(g_posted, (std::vector<win::Uint>{app::kMsgSettingsChanged}));
    // Back on: stored because the value exists now.
    app::HandleMenuCommand(window_, win::MakeWParam(app::kCommandBattleText, 0));
    ASSERT_TRUE(read_setting_dword("BtlTextVisible", &stored));
    EXPECT_EQ(stored, 1);
}

// The setting is changed in memory only, so no stored value exists when the command turns the text
// on. Turning it on then leaves the registry without an entry, unlike turning it off, which
// creates one.
TEST_F(CommandTest, BattleTextTurnedOnIsNotStoredWhenNeverStored) {
    settings_values().BtlTextVisible = 0;
    app::HandleMenuCommand(window_, win::MakeWParam(app::kCommandBattleText, 0));
    EXPECT_EQ(settings_values().BtlTextVisible, 1);
    std::int32_t stored = -1;
    EXPECT_FALSE(read_setting_dword("BtlTextVisible", &stored));
}

TEST_F(CommandTest, LinksInFullScreenAskFirstAndOpenNothingOnNo) {
    app_testing::ScriptedAnswers answers;
    // 7 is the standard Windows result for No, and 6, used further down, is the one for Yes.
    answers.answer = 7;
    app::windowed_flag() = 0;
    app::HandleMenuCommand(window_, win::MakeWParam(41021, 0));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(app::windowed_flag(), 0) << "No keeps full screen";
    answers.answer = 6;
    app::HandleMenuCommand(window_, win::MakeWParam(41022, 0));
    ASSERT_EQ(opened.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(opened[0].rfind("https://", 0), 0u);
    EXPECT_EQ(app::windowed_flag(), 1) << "Yes switches to a window first";
}

// Keys are given as offsets from F1, so + 11 is F12 and + 5 is F6. The command message is in the
// log without a call to Drain, because translating an accelerator calls the window procedure
// directly instead of queueing.
TEST_F(CommandTest, AcceleratorsReachTheirCommands) {
    app::RegisterMainAccelerators();
    const struct {
        int table;
        int key;
        int command;
    } cases[] = {
        {103, win::kVkF1 + 11, 41005}, {103, win::kVkF1 + 5, 41020}, {104, win::kVkF1, 41027}};
    for (const auto& c : cases) {
        const win::Msg msg{window_, win::kWmKeyDown, static_cast<win::WParam>(c.key), 0};
        g_posted.clear();
        ASSERT_NE(win::LoadAccelerators(c.table), nullptr);
        EXPECT_NE(win::TranslateAccelerator(window_, win::LoadAccelerators(c.table), &msg), 0);
        EXPECT_EQ(g_posted, (std::vector<win::Uint>{win::kWmCommand})) << c.key;
    }
    // The exact sizes are fixed here, so adding or removing an accelerator means changing these
    // numbers too.
    EXPECT_EQ(win::LoadAccelerators(104)->entries.size(), 1u);
    EXPECT_EQ(win::LoadAccelerators(103)->entries.size(), 15u);
}

}  // namespace

// The scripted OK answer lets dialog 110 close at once. Dialog-box mode must be on while the
// dialog is shown and back to 0 once the command returns.
TEST_F(CommandTest, VersionCommandShowsTheAboutDialogInDialogBoxMode) {
    app_testing::ScriptedAnswers answers;
    answers.answer = win::kIdOkButton;
    EXPECT_TRUE(app::HandleMenuCommand(window_, win::MakeWParam(41029, 0)));
    EXPECT_EQ(answers.dialogs, (std::vector<int>{110}));
    EXPECT_EQ(answers.in_dialog_box_mode, (std::vector<bool>{true}));
    EXPECT_EQ(app::dialog_box_mode(), 0);
}
