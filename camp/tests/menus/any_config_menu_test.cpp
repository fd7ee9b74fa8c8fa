/*
 * Drives the battle options menu through row decisions and compares the rows it draws, the values
 * in memory and the values in the registry. The fixture opens the menu inside or outside a battle,
 * Decide acts on a row by its payload, and Checked and Stored read back the two visible results.
 * Settings live in one process-wide object, so a test can change them behind the menu's back, and
 * TearDown has to reset them.
 */
#include "camp/menus/any_config_menu.h"

#include <gtest/gtest.h>

#include <regex>

#include "app/settings_values.h"
#include "camp/core/system.h"
#include "camp/tests/menus/options_fixture.h"
#include "core/basic_string_ops.h"
#include "core/registry_values.h"
#include "core/scene_core.h"
#include "platform/win/registry.h"

namespace camp_testing {
namespace {

using namespace vessik;
using camp::any_config_menu_t;

// Neither mark is a suffix of the other, because the radio form has "}" where the plain form has
// its backtick. EndsWith can therefore tell the two kinds of row apart.
constexpr const char* kCheck = "`{20}";
constexpr const char* kRadioCheck = "`{00}{20}";

bool EndsWith(const std::string& text, const std::string& end) {
    // The length test must come first: for a 2-character text and a 5-character end, the unsigned
    // subtraction would wrap around.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The stored value, or -1 when nothing is stored.
std::int64_t Stored(const char* name) {
    win::Dword value = 0;
    // Checking existence first keeps a stored 0 distinct from a missing value, which the write
    // tests rely on.
    if (!registry_value_exists(L"main", name)) return -1;
    EXPECT_TRUE(read_registry_dword(L"main", win::kHkeyCurrentUser, name, &value));
    return value;
}

class AnyConfigMenuTest : public OptionsTest {
protected:
    void TearDown() override {
        OptionsTest::TearDown();
        // Without this, a value such as the 5 put into BtlExclamation would still be set when the
        // next test opens its menu.
        reset_settings_values_for_testing();
    }
    // Which option rows end in their check mark: 68, 69, 70 and modes 0 to 3.
    static std::vector<bool> Checked(camp::menu_node_t& menu) {
        // Results follow row order: indexes 0 to 2 are payloads 68 to 70, and 3 to 6 are the
        // modes. Mode m has payload -(m + 1), so mode 2 is row -3 and index 5.
        std::vector<bool> checked;
        for (const option_row_t& row : Rows(menu)) {
            if (row.payload >= 68 && row.payload <= 70)
                checked.push_back(EndsWith(row.text, kCheck));
            if (row.payload < 0) checked.push_back(EndsWith(row.text, kRadioCheck));
        }
        return checked;
    }
};

TEST_F(AnyConfigMenuTest, AnEmptyStoreShowsTheDefaultsAndTheCampsRows) {
    auto menu = Open<any_config_menu_t>(false);
    ASSERT_TRUE(menu && menu->menu);
    EXPECT_EQ(Payloads(*menu), (std::vector<std::int64_t>{0, 68, 69, 70, 0, -1, -2, -3, -4, 41}));
    EXPECT_EQ(Checked(*menu), (std::vector<bool>{false, true, true, false, false, true, false}))
        << "skip off, text and exclamation on, mode 2";
    const std::vector<option_row_t> rows = Rows(*menu);
    EXPECT_EQ(rows[4].colour, 0xFF8CFF8Cu) << "the sorting caption";
    EXPECT_TRUE(EndsWith(rows[7].text, std::string("{00}{00} ") + "整頓できる" + kRadioCheck));
    EXPECT_EQ(menu->menu->button(0), nullptr);
}

TEST_F(AnyConfigMenuTest, InABattleTheCancelRowIsACloseButton) {
    auto menu = Open<any_config_menu_t>(true);
    ASSERT_TRUE(menu && menu->menu);
    EXPECT_EQ(Payloads(*menu).back(), -4);
    EXPECT_NE(menu->menu->button(0), nullptr);
}

TEST_F(AnyConfigMenuTest, OnlyValuesThatLeftTheirDefaultOrWereStoredAreWritten) {
    auto menu = Open<any_config_menu_t>(false);
    Decide(*menu, -3);
    EXPECT_EQ(Stored("BtlSortMode"), -1) << "mode 2 with nothing stored writes nothing";
    Decide(*menu, -1);
    EXPECT_EQ(Stored("BtlSortMode"), 0);
    Decide(*menu, -3);
    EXPECT_EQ(Stored("BtlSortMode"), 2) << "once stored, mode 2 is written too";
    EXPECT_EQ(settings_values().BtlSortMode, 2);

    Decide(*menu, any_config_menu_t::kSkipEnable);
    EXPECT_EQ(Stored("BtlSkipEnable"), 1);
    Decide(*menu, any_config_menu_t::kSkipEnable);
    EXPECT_EQ(Stored("BtlSkipEnable"), 0) << "on and off again leaves a stored 0";
    EXPECT_EQ(Stored("BtlTextVisible"), -1) << "never changed, never written";
    EXPECT_EQ(Checked(*menu), (std::vector<bool>{false, true, true, false, false, true, false}));
}

TEST_F(AnyConfigMenuTest, AStoredValueOtherThanOneShowsCheckedAndTogglesToZero) {
    // The 5 is set in memory alone, so nothing is stored yet. Toggling has to give 0, not 4 or 1.
    settings_values().BtlExclamation = 5;
    auto menu = Open<any_config_menu_t>(false);
    EXPECT_TRUE(Checked(*menu)[2]);
    Decide(*menu, any_config_menu_t::kExclamation);
    EXPECT_EQ(settings_values().BtlExclamation, 0);
    EXPECT_EQ(Stored("BtlExclamation"), 0);
    EXPECT_FALSE(Checked(*menu)[2]);
}

TEST_F(AnyConfigMenuTest, TheSettingsNotificationRebuildsTheOpenMenu) {
    auto menu = Open<any_config_menu_t>(false);
    settings_values().BtlSkipEnable = 1;
    settings_values().BtlSortMode = 3;
    System()->on_message(nullptr, core::kMessageSettingsClosed, 0, 0);
    EXPECT_EQ(Checked(*menu), (std::vector<bool>{true, true, true, false, false, false, true}));

    Decide(*menu, any_config_menu_t::kClose);
    Frame();
    settings_values().BtlSkipEnable = 0;
    System()->on_message(nullptr, core::kMessageSettingsClosed, 0, 0);
    EXPECT_EQ(menu->menu, nullptr) << "a closed menu no longer listens: nothing rebuilt it";
}

TEST_F(AnyConfigMenuTest, TheSortingHelpOfModeTwoHasOneLineAndTheOthersEndWithTheShiftNote) {
    // A slash separates the help lines. regex_match must consume the whole text, so a surplus line
    // fails either pattern.
    const std::wregex one_line(L"\\{00\\}[^/\n]+");
    const std::wregex with_note(L"\\{00\\}[^/\n]+/\\{00\\}Shift[^/\n]+");
    for (std::int32_t mode = 0; mode < 4; ++mode) {
        const std::string body = camp::sort_mode_help(mode);
        const std::wstring wide =
            to_wstring(basic_string_t<char>(body.data(), static_cast<std::int32_t>(body.size())));
        EXPECT_TRUE(std::regex_match(wide, mode == 2 ? one_line : with_note))
            << mode << " " << body;
    }
    EXPECT_TRUE(EndsWith(camp::sort_mode_help(2), "整頓コマンドが表示されます。"));
}

}  // namespace
}  // namespace camp_testing
