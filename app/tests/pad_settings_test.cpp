// The game-pad choice: its readers, "PadState" and the pad group of the
// start-up settings page over scripted pads.
#include "app/pad_settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/tests/launcher_fixture.h"

namespace {

using app_testing::Display;
using app_testing::FakeDisplay;

// Checks how the stored pad choice is read, written and shown on the start-up page, with scripted
// pads in place of real devices. The choice is two registry values: PadState says whether the user
// picks a pad, and PadIdentity says which one. Its length tells the kind: four bytes are a port
// number, sixteen a controller's GUID. Tests write these values or operate the page's controls,
// then read the choice back through the app's own readers. After changing pads or registry
// directly they call RefreshPadGroup, so that the open page shows the change.
class PadSettingsTest : public app_testing::LauncherTestBase {
protected:
    void SetUp() override {
        LauncherTestBase::SetUp();
        // The app keeps a pointer to a member of this fixture, so TearDown has to take it back,
        // which it does after the base class has finished with the pads.
        app::set_pad_devices_for_testing(&pads_);
    }
    void TearDown() override {
        LauncherTestBase::TearDown();
        app::set_pad_devices_for_testing(nullptr);
    }
    // A joystick with `id` as the first byte of its instance GUID.
    void AddJoystick(std::uint8_t id, const char* name, int joystick_id) {
        auto joystick = std::make_shared<input::ScriptedPads::ScriptedJoystick>();
        joystick->info.instance.bytes[0] = id;
        joystick->info.instance_name = name;
        joystick->info.joystick_id = joystick_id;
        joystick->info.caps.flags = input::kDiDcAttached;
        pads_.joysticks.push_back(joystick);
    }
    // Item 1 of the mode list is the choice by hand; selecting it stores 1 in PadState and fills
    // the pad list.
    void ChooseMode(win::Hwnd page) {
        win::UserSelectItem(win::GetDlgItem(page, app::kPadModeCombo), 1);
    }

    input::ScriptedPads pads_;
    FakeDisplay display_{{Display(1280, 720, {{1280, 720}})}};
};

TEST_F(PadSettingsTest, ReadersAndPadState) {
    EXPECT_TRUE(app::read_pad_settings().enabled);
    EXPECT_FALSE(app::read_pad_settings().choose);
    // The argument says whether the user chooses. Without a choice the store does not matter and
    // the kind is kNone; with one, a missing value is reported as kNothingStored.
    EXPECT_EQ(app::read_pad_identity(false).kind, app::pad_identity_kind::kNone);
    EXPECT_EQ(app::read_pad_identity(true).kind, app::pad_identity_kind::kNothingStored);
    // Nothing stored and 0 asked: nothing written.
    EXPECT_EQ(app::store_pad_state(0), -255);
    // -999 is what Stored gives for a value that does not exist, so the call above has left no
    // trace.
    EXPECT_EQ(Stored("PadState"), -999);
    EXPECT_EQ(app::store_pad_state(1), 1);
    // The result is not the new state: storing 0 over an existing 1 returns 1 as well, and the
    // value itself becomes 0.
    EXPECT_EQ(app::store_pad_state(0), 1);
    EXPECT_EQ(Stored("PadState"), 0);

    // Only the exact lengths count. Four bytes are read with the lowest first, so 2, 0, 0, 0 is
    // port 2. Three bytes are too short for either kind, and seventeen are not cut down to a GUID.
    const struct {
        std::vector<std::uint8_t> bytes;
        app::pad_identity_kind kind;
        std::uint32_t port;
        std::uint8_t guid_first;
    } identities[] = {
        {{2, 0, 0, 0}, app::pad_identity_kind::kXInputPort, 2, 0},
        {std::vector<std::uint8_t>(16, 7), app::pad_identity_kind::kDirectInput, 0, 7},
        {{1, 2, 3}, app::pad_identity_kind::kNothingStored, 0, 0},
        {std::vector<std::uint8_t>(17, 1), app::pad_identity_kind::kNothingStored, 0, 0},
    };
    for (const auto& c : identities) {
        write_registry_value(L"main", win::kHkeyCurrentUser, "PadIdentity", win::kRegBinary,
                             c.bytes.data(), static_cast<win::Dword>(c.bytes.size()));
        const app::pad_identity_t identity = app::read_pad_identity(true);
        EXPECT_EQ(identity.kind, c.kind) << c.bytes.size();
        EXPECT_EQ(identity.port, c.port) << c.bytes.size();
        EXPECT_EQ(identity.instance.bytes[0], c.guid_first) << c.bytes.size();
    }
}

TEST_F(PadSettingsTest, TheInputStartUpOpensTheStoredPadOnlyWhileChoosing) {
    const std::vector<std::uint8_t> port = {3, 0, 0, 0};
    const std::vector<std::uint8_t> guid(16, 9);
    // State 2 stands for a port and 3 for a controller. It is 0 while PadState is missing or 0,
    // even with a valid port stored, and also when the identity is missing or has a wrong length.
    const struct {
        std::int32_t pad_state;  // -1: none stored
        std::vector<std::uint8_t> identity;
        int state;
        std::uint32_t port;
        std::uint8_t guid_first;
    } cases[] = {
        {-1, port, 0, 0, 0}, {0, port, 0, 0, 0},   {1, port, 2, 3, 0},
        {1, guid, 3, 0, 9},  {1, {1, 2}, 0, 0, 0}, {1, {}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Each row starts with neither value present, otherwise a row that stores nothing would
        // read what the row before it wrote.
        reset_registry_values_for_testing();
        delete_registry_value(win::kHkeyCurrentUser, L"main", "PadState");
        delete_registry_value(win::kHkeyCurrentUser, L"main", "PadIdentity");
        if (c.pad_state >= 0) write_registry_dword(c.pad_state, L"main", "PadState");
        if (!c.identity.empty())
            write_registry_value(L"main", win::kHkeyCurrentUser, "PadIdentity", win::kRegBinary,
                                 c.identity.data(), static_cast<win::Dword>(c.identity.size()));
        const app::pad_choice_t choice = app::stored_pad_choice();
        EXPECT_TRUE(choice.enabled);
        EXPECT_EQ(choice.state, c.state) << c.pad_state << " " << c.identity.size();
        EXPECT_EQ(choice.port, c.port) << c.pad_state << " " << c.identity.size();
        EXPECT_EQ(choice.instance.bytes[0], c.guid_first) << c.pad_state;
    }
}

TEST_F(PadSettingsTest, FreshStoreShowsAutomaticAndAnEmptyDisabledList) {
    const win::Hwnd page = OpenStartupPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(Checked(page, app::kPadEnableBox));
    EXPECT_TRUE(Enabled(page, app::kPadModeCombo));
    EXPECT_EQ(Selected(page, app::kPadModeCombo), "自動");
    EXPECT_TRUE(Items(page, app::kPadListCombo).empty());
    // The list is of use only in the mode where the user chooses, so the automatic mode leaves it
    // empty and disabled.
    EXPECT_FALSE(Enabled(page, app::kPadListCombo));

    // Switching pads off stores 0 and disables the mode; on again stores 1.
    win::UserClick(win::GetDlgItem(page, app::kPadEnableBox));
    EXPECT_EQ(Stored("PadEnable"), 0);
    EXPECT_FALSE(Enabled(page, app::kPadModeCombo));
    win::UserClick(win::GetDlgItem(page, app::kPadEnableBox));
    EXPECT_EQ(Stored("PadEnable"), 1);
}

TEST_F(PadSettingsTest, ChoosingListsThePortsThenTheControllersAndStoresTheChoice) {
    const win::Hwnd page = OpenStartupPage();
    ASSERT_NE(page, nullptr);
    ChooseMode(page);
    EXPECT_EQ(Stored("PadState"), 1);
    // The four ports are listed whether connected or not. The last entry is a prompt, there only
    // because no identity is stored; it is gone from the list further down, where a stored one
    // matches.
    EXPECT_EQ(Items(page, app::kPadListCombo),
              (std::vector<std::string>{"XInput: Port 1　", "XInput: Port 2　", "XInput: Port 3　",
                                        "XInput: Port 4　", "選択してください"}));
    EXPECT_EQ(Selected(page, app::kPadListCombo), "選択してください");
    EXPECT_TRUE(Enabled(page, app::kPadListCombo));

    // A connected port, two controllers listed by joystick id; a 16-byte
    // identity selects its controller.
    pads_.controllers[1] = std::make_shared<input::ControllerRecord>();
    // Added in the reverse order of their joystick ids, so the list below has the first pad on top
    // only if it is sorted.
    AddJoystick(0xB2, "Second pad", 2);
    AddJoystick(0xA1, "First pad", 1);
    const std::vector<std::uint8_t> guid = [] {
        std::vector<std::uint8_t> bytes(16, 0);
        // The first byte is the one AddJoystick gives the second pad, and it is what tells the two
        // controllers apart.
        bytes[0] = 0xB2;
        return bytes;
    }();
    write_registry_value(L"main", win::kHkeyCurrentUser, "PadIdentity", win::kRegBinary,
                         guid.data(), 16);
    // Pads and registry were changed without the page's knowledge, so it has to read both again.
    app::RefreshPadGroup(page);
    EXPECT_EQ(
        Items(page, app::kPadListCombo),
        (std::vector<std::string>{"XInput: Port 1　", "XInput: Port 2　接続中", "XInput: Port 3　",
                                  "XInput: Port 4　", "First pad", "Second pad"}));
    EXPECT_EQ(Selected(page, app::kPadListCombo), "Second pad");

    // Choosing a port stores it as a 4-byte value, which then selects it.
    win::UserSelectItem(win::GetDlgItem(page, app::kPadListCombo), 1);
    EXPECT_EQ(app::read_pad_identity(true).kind, app::pad_identity_kind::kXInputPort);
    // The stored port counts from 0 as well: item 1 is shown as Port 2 and stored as 1.
    EXPECT_EQ(app::read_pad_identity(true).port, 1u);
    app::RefreshPadGroup(page);
    EXPECT_EQ(Selected(page, app::kPadListCombo), "XInput: Port 2　接続中");

    // Choosing a controller stores its GUID.
    win::UserSelectItem(win::GetDlgItem(page, app::kPadListCombo), 4);
    EXPECT_EQ(app::read_pad_identity(true).instance.bytes[0], 0xA1);
}

}  // namespace
