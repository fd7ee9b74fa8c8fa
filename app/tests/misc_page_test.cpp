// The miscellaneous page through a scripted player: the labels, the pause box
// in full screen, the filters the device offers, what closing stores and the
// reset.
#include "app/misc_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/dialog_box_mode.h"
#include "app/mouse_cursor.h"
#include "app/screen_mode.h"
#include "app/settings_devices.h"
#include "app/settings_dialog.h"
#include "app/settings_values.h"
#include "app/tests/settings_page_fixture.h"
#include "app/tests/shell_fakes.h"
#include "core/registry_values.h"
#include "platform/ui/dialog_input.h"
#include "platform/win/code_page.h"
#include "platform/win/message_queue.h"

namespace {

using namespace app_testing;

// Opens the settings on the miscellaneous page with a fake device behind it. The windowed flag and
// the cursor state are shared by the whole program, so each test starts in a window and puts both
// back at the end.
class MiscPageTest : public SettingsPageTest {
protected:
    void SetUp() override {
        SettingsPageTest::SetUp();
        saved_windowed_ = app::windowed_flag();
        app::windowed_flag() = 1;
    }
    void TearDown() override {
        app::windowed_flag() = saved_windowed_;
        app::reset_mouse_cursor_for_testing();
        SettingsPageTest::TearDown();
    }
    // Hides the base class's version of the same name and drops the player it returns, since these
    // tests only look at settings, controls and stored values.
    static void OnPage(const std::function<void(win::Hwnd)>& script) {
        SettingsPageTest::OnPage(app::kCommandConfigOther, script);
    }
    static std::vector<std::wstring> Items(win::Hwnd page, int id) {
        return win::RecordOf(Item(page, id)).items;
    }
    // Supplies the sampling abilities that the filter lists are built from, and counts how often
    // the file cache is emptied.
    FakeDevices devices;
    std::uint8_t saved_windowed_ = 1;
};

TEST_F(MiscPageTest, LabelsFollowTheSlidersAndTheirBoxes) {
    OnPage([](win::Hwnd page) {
        // One slider position is half a second, so 3 reads as 1.5 seconds. The last row leaves the
        // slider at 2, which is the 1000 ms checked after the page has closed.
        const struct {
            int position;
            const char* label;
        } balloon[] = {{3, "表示まで 1.5秒"}, {0, "表示まで 0.0秒"}, {2, "表示まで 1.0秒"}};
        for (const auto& c : balloon) {
            win::UserMoveSlider(Item(page, 1208), c.position);
            EXPECT_EQ(Text(page, 1207), Wide(c.label)) << c.position;
        }
        win::UserMoveSlider(Item(page, 1205), 4);
        EXPECT_EQ(Text(page, 1204), Wide("速度(瞬時)"));
        EXPECT_EQ(settings_values().CursorSpeed, 1);
        // Switching a box off disables the controls that depend on it: the speed slider here and
        // the balloon label below.
        win::UserClick(Item(page, 1203));
        EXPECT_FALSE(win::IsWindowEnabled(Item(page, 1205)));
        win::UserClick(Item(page, 1206));
        EXPECT_FALSE(win::IsWindowEnabled(Item(page, 1207)));
    });
    EXPECT_EQ(settings_values().BalloonTime, 1000);
    EXPECT_EQ(settings_values().CursorAutoMove, 0);
    std::int32_t stored = 0;
    ASSERT_TRUE(read_setting_dword("BalloonTime", &stored));
    EXPECT_EQ(stored, 1000);
}

TEST_F(MiscPageTest, FullScreenShowsThePauseBoxCheckedDisabledAndKeepsTheSetting) {
    // Set before the page opens, because the page is expected to come up with the box already
    // checked and disabled.
    app::windowed_flag() = 0;
    OnPage([](win::Hwnd page) {
        EXPECT_TRUE(win::RecordOf(Item(page, 1212)).checked);
        EXPECT_FALSE(win::IsWindowEnabled(Item(page, 1212)));
        EXPECT_FALSE(win::IsWindowVisible(Item(page, 1318)));
    });
    // The check mark only shows how full screen behaves. Closing must not read it back as the
    // user's choice, so the setting stays 0 and nothing is stored.
    EXPECT_EQ(settings_values().PauseInactive, 0);
    EXPECT_FALSE(Stored("PauseInactive"));
}

TEST_F(MiscPageTest, FiltersOfferWhatTheDeviceSamplesWith) {
    // None and linear are there in all cases, and each doubling up to the device's maximum adds
    // one entry: a maximum of 4 adds two and 16 adds four. Without anisotropic sampling the
    // maximum does not count, so the first row has two entries despite its 16.
    const struct {
        bool anisotropic;
        std::uint32_t max_anisotropy;
        std::size_t items;
    } cases[] = {{false, 16, 2}, {true, 4, 4}, {true, 8, 5}, {true, 16, 6}};
    for (const auto& c : cases) {
        devices.caps.min_anisotropic = devices.caps.mag_anisotropic = c.anisotropic;
        devices.caps.max_anisotropy = c.max_anisotropy;
        OnPage([&](win::Hwnd page) {
            const std::vector<std::wstring> items = Items(page, 1214);
            ASSERT_EQ(items.size(), c.items) << c.max_anisotropy;
            EXPECT_EQ(items[0], Wide("なし"));
            EXPECT_EQ(items[1], Wide("線形"));
            // Linear is selected when nothing else has been chosen, however long the list is.
            EXPECT_EQ(win::RecordOf(Item(page, 1214)).selection, 1);
        });
    }
}

TEST_F(MiscPageTest, AFilterChangeIsStoredAtOnce) {
    OnPage([](win::Hwnd page) {
        win::UserSelectItem(Item(page, 1215), 0);
        // Read while the page is still open, so the value cannot come from closing. The other
        // filter was not touched and must not be stored along with it.
        std::int32_t stored = -1;
        ASSERT_TRUE(read_setting_dword("TextureFilterMag", &stored));
        EXPECT_EQ(stored, 0);
        EXPECT_EQ(settings_values().TextureFilterMag, 0);
        EXPECT_FALSE(Stored("TextureFilterMin"));
    });
}

TEST_F(MiscPageTest, ClosingUnchangedStoresNothingAndKeepsSettingsWithoutControls) {
    // Both settings differ from what a reset or a default would give, so closing would show if it
    // replaced a value that it has no control for.
    settings_values().BtlReopen = 0;
    settings_values().HSceneSkip = 0;
    OnPage([](win::Hwnd) {});
    for (const char* name :
         {"BtlSkipEnable", "BtlTextVisible", "BtlExclamation", "BtlSortMode", "BalloonEnable",
          "CursorImage", "PauseInactive", "WindowDisguiseType", "AdvEffectEnable"})
        EXPECT_FALSE(Stored(name)) << name;
    // The battle group keeps a value it has no control for, stored as it is.
    std::int32_t reopen = 1;
    ASSERT_TRUE(read_setting_dword("BtlReopen", &reopen));
    EXPECT_EQ(reopen, 0);
    EXPECT_EQ(settings_values().HSceneSkip, 0);
}

TEST_F(MiscPageTest, CombosSetTheirSettingsAndTheBoxesStoreOnClosing) {
    // The list of cursors follows this table, so three entries are enough to have a named one to
    // choose.
    app::cursor_table().resize(3);
    app::cursor_table()[1].display_name = "矢印";
    OnPage([](win::Hwnd page) {
        EXPECT_EQ(Items(page, 1209).size(), 4u);
        EXPECT_EQ(Items(page, 1210).size(), 3u);
        EXPECT_EQ(Items(page, 1211)[1], Wide("矢印"));
        win::UserSelectItem(Item(page, 1209), 3);
        win::UserSelectItem(Item(page, 1211), 1);
        // Selecting an entry leaves the cursor in use alone for as long as the page is open.
        EXPECT_EQ(app::cursor_image(), 0);
        win::UserSelectItem(Item(page, 1359), 0);
        // A selection change without a selection changes nothing.
        win::SendMessage(Item(page, 1210), win::kCbSetCurSel, static_cast<win::WParam>(-1), 0);
        // Setting the selection by message sends no notification, so the test sends the one that a
        // user's choice would cause.
        win::SendMessage(page, win::kWmCommand, win::MakeWParam(1210, win::kCbnSelChange),
                         reinterpret_cast<win::LParam>(Item(page, 1210)));
        // Still the default: the empty selection of -1 was not taken over as a value.
        EXPECT_EQ(settings_values().FullScreenDisguiseType, 2);
        win::UserClick(Item(page, 1336));
        win::UserClick(Item(page, 1212));
    });
    const settings_values_t& s = settings_values();
    EXPECT_EQ(s.WindowDisguiseType, 3);
    EXPECT_EQ(s.CursorImage, 1);
    // The cursor in use follows from the page's close, not from the next start.
    EXPECT_EQ(app::cursor_image(), 1);
    EXPECT_EQ(s.BtlSortMode, 0);
    EXPECT_EQ(s.BtlSkipEnable, 1);
    EXPECT_EQ(s.PauseInactive, 1);
    // These values were changed by the user, so closing has to store them all.
    for (const char* name :
         {"WindowDisguiseType", "CursorImage", "BtlSortMode", "BtlSkipEnable", "PauseInactive"})
        EXPECT_TRUE(Stored(name)) << name;
}

TEST_F(MiscPageTest, ImageCacheOffEmptiesTheFileCache) {
    // Starts switched on, so that the click switches it off.
    settings_values().EnableImageCache = 1;
    OnPage([](win::Hwnd page) { win::UserClick(Item(page, 1352)); });
    EXPECT_EQ(settings_values().EnableImageCache, 0);
    // Emptied exactly once, not again when the page closes.
    EXPECT_EQ(devices.cache_clears, 1);
}

TEST_F(MiscPageTest, TheResetPutsDefaultsBackAndDeletesTheValues) {
    // Stored as 0 up front, because the reset treats a filter differently: it writes the default
    // and does not delete the value.
    write_registry_dword(0, L"main", "TextureFilterMin");
    OnPage([](win::Hwnd page) {
        win::UserMoveSlider(Item(page, 1208), 0);
        win::UserClick(Item(page, 1337));
        win::UserSelectItem(Item(page, 1210), 0);
    });
    // Written after the first visit, so its absence at the end is the work of the reset in the
    // second one.
    write_registry_dword(0, L"main", "LimitDifferenceCG");
    settings_values().BtlReopen = 0;
    app_testing::ScriptedAnswers yes;
    yes.answer = win::kIdYesAnswer;
    OnPage([](win::Hwnd page) {
        win::UserClick(Item(page, 1216));
        // Position 1 is the default of 500 ms, at half a second a position.
        EXPECT_EQ(win::RecordOf(Item(page, 1208)).position, 1);
        EXPECT_TRUE(win::RecordOf(Item(page, 1337)).checked);
        EXPECT_EQ(win::RecordOf(Item(page, 1210)).selection, 2);
    });
    EXPECT_EQ(yes.captions, (std::vector<std::string>{"確認"}));
    const settings_values_t& s = settings_values();
    EXPECT_EQ(s.BalloonTime, 500);
    EXPECT_EQ(s.BtlTextVisible, 1);
    // The reset also reaches a setting without a control on the page, set to 0 before the second
    // visit.
    EXPECT_EQ(s.BtlReopen, 1);
    EXPECT_EQ(s.FullScreenDisguiseType, 2);
    for (const char* name :
         {"BalloonTime", "BtlTextVisible", "FullScreenDisguiseType", "LimitDifferenceCG"})
        EXPECT_FALSE(Stored(name)) << name;
    // Starts at -1, which is neither the old 0 nor the expected 1, so the result must come from
    // the registry.
    std::int32_t filter = -1;
    ASSERT_TRUE(read_setting_dword("TextureFilterMin", &filter));
    EXPECT_EQ(filter, 1);
}

}  // namespace
