// The game-pad settings and the pad group of the start-up settings page.
#include "app/pad_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/dialog_support.h"
#include "app/settings_values.h"
#include "core/registry_values.h"

namespace app {
namespace {

constexpr win::Dword kXInputNotConnected = input::kErrorDeviceNotConnected;

// Not owned. While it is null, pad_devices() gives the SDL pads.
input::PadDevices* g_test_pads = nullptr;
// The entries behind the list's items (item data = index + 1; 0 is the
// "choose one" item).
std::vector<pad_entry_t> g_entries;
// Held while the group fills its controls, so that their notifications do
// not refresh it again.
int g_refreshing = 0;

bool Checked(win::Hwnd page, int id) {
    return win::SendDlgItemMessageA(page, id, win::kBmGetCheck, 0, 0) != 0;
}

// Compares only within the same kind, so an identity with nothing stored matches no entry and a
// port number is not held against an instance.
bool SameAs(const pad_entry_t& entry, const pad_identity_t& identity) {
    if (entry.xinput)
        return identity.kind == pad_identity_kind::kXInputPort && identity.port == entry.port;
    return identity.kind == pad_identity_kind::kDirectInput && identity.instance == entry.instance;
}

// Expects an emptied list. Each item carries its entry's index + 1 as item data, so OnPadCommand
// finds the entry without relying on the item's position in the list.
void FillPadList(win::Hwnd page, const pad_identity_t& identity) {
    const win::Hwnd list = win::GetDlgItem(page, kPadListCombo);
    g_entries = ListPads(pad_devices());
    int selected = -1;
    for (std::size_t i = 0; i < g_entries.size(); ++i) {
        const auto index = win::SendMessage(
            list, win::kCbAddString, 0, reinterpret_cast<win::LParam>(g_entries[i].text.c_str()));
        win::SendMessage(list, win::kCbSetItemData, static_cast<win::WParam>(index),
                         static_cast<win::LParam>(i + 1));
        if (selected < 0 && SameAs(g_entries[i], identity)) selected = static_cast<int>(index);
    }
    // The stored pad is not among those listed, or none is stored: a "choose one" item is added
    // and selected. Its data of 0 makes OnPadCommand ignore it.
    if (selected < 0) {
        selected = static_cast<int>(win::SendMessage(
            list, win::kCbAddString, 0, reinterpret_cast<win::LParam>("選択してください")));
        win::SendMessage(list, win::kCbSetItemData, static_cast<win::WParam>(selected), 0);
    }
    win::SendMessage(list, win::kCbSetCurSel, static_cast<win::WParam>(selected), 0);
    FitComboDropWidth(list);
}

}  // namespace

pad_settings_t read_pad_settings() {
    pad_settings_t settings;
    // The value is used only when the read succeeds; otherwise the default of pad_settings_t
    // stands.
    std::int32_t value = 1;
    if (read_setting_dword("PadEnable", &value)) settings.enabled = value != 0;
    value = 0;
    if (read_setting_dword("PadState", &value)) settings.choose = value != 0;
    return settings;
}

pad_identity_t read_pad_identity(bool choose) {
    pad_identity_t identity;
    // With automatic choice the registry is not read, and a stored identity is left there for when
    // choosing is switched on again.
    if (!choose) return identity;
    identity.kind = pad_identity_kind::kNothingStored;
    std::uint8_t bytes[16] = {};
    win::Dword size = 0;
    if (!read_registry_value(L"main", win::kHkeyCurrentUser, "PadIdentity", bytes, sizeof bytes,
                             &size))
        return identity;
    // The size alone tells the kind: 4 bytes are an XInput port, lowest byte first, so 02 00 00 00
    // is port 2; 16 bytes are a controller's instance. Other sizes count as nothing stored. The
    // last byte is made unsigned before its shift, which could otherwise reach the sign bit.
    if (size == 4) {
        identity.port = static_cast<std::uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                                   static_cast<std::uint32_t>(bytes[3]) << 24);
        identity.kind = pad_identity_kind::kXInputPort;
    } else if (size == 16) {
        std::memcpy(identity.instance.bytes.data(), bytes, 16);
        identity.kind = pad_identity_kind::kDirectInput;
    }
    return identity;
}

// Automatic choice and choosing with nothing stored both leave the state at its default; only a
// readable identity sets 2 for a port or 3 for a controller.
pad_choice_t stored_pad_choice() {
    const pad_settings_t settings = read_pad_settings();
    const pad_identity_t identity = read_pad_identity(settings.choose);
    pad_choice_t choice;
    choice.enabled = settings.enabled;
    if (identity.kind == pad_identity_kind::kXInputPort) {
        choice.state = 2;
        choice.port = identity.port;
    } else if (identity.kind == pad_identity_kind::kDirectInput) {
        choice.state = 3;
        choice.instance = identity.instance;
    }
    return choice;
}

int store_pad_state(std::int32_t value) {
    // Automatic is the default, so 0 is not written where no value exists, and -255 reports that.
    // An existing value is overwritten with 0.
    if (value == 0 && registry_value_exists(L"main", "PadState") == 0) return -255;
    return write_registry_dword(static_cast<win::Dword>(value), L"main", "PadState");
}

// XInput ports come first, then the other controllers.
std::vector<pad_entry_t> ListPads(input::PadDevices& pads) {
    std::vector<pad_entry_t> entries;
    for (win::Dword port = 0; port < input::kXInputUserCount; ++port) {
        const win::Dword answer = pads.XInputGetCapabilities(port);
        // A port without a pad is listed too, only without the note that it is connected. Any
        // other error leaves the port out.
        if (answer != 0 && answer != kXInputNotConnected) continue;
        char text[64];
        // The text counts from 1 while the entry keeps the port from 0: port 0 is shown as "Port
        // 1".
        std::snprintf(text, sizeof text, "XInput: Port %u　%s", port + 1,
                      answer == 0 ? "接続中" : "");
        entries.push_back({text, true, port, {}});
    }
    std::vector<input::JoystickInfo> controllers = pads.EnumGameControllers();
    // Orders by joystick id; the stable sort keeps controllers with equal ids in the order they
    // were enumerated.
    std::stable_sort(controllers.begin(), controllers.end(),
                     [](const auto& a, const auto& b) { return a.joystick_id < b.joystick_id; });
    for (const input::JoystickInfo& info : controllers) {
        if ((info.caps.flags & input::kDiDcAttached) == 0) continue;
        // Only controllers that can be opened are offered; the joystick is created just to find
        // that out.
        if (pads.CreateJoystick(info.instance) == nullptr) continue;
        entries.push_back({info.instance_name, false, 0, info.instance});
    }
    return entries;
}

// Has to run before RefreshPadGroup, which selects among these items. The item data, 0 for
// automatic and 1 for choosing, is the very value stored as "PadState".
void FillPadModeCombo(win::Hwnd page) {
    ++g_refreshing;
    const win::Hwnd mode = win::GetDlgItem(page, kPadModeCombo);
    win::SendMessage(mode, win::kCbResetContent, 0, 0);
    for (const char* text : {"自動", "選ぶ"}) {
        const auto index =
            win::SendMessage(mode, win::kCbAddString, 0, reinterpret_cast<win::LParam>(text));
        win::SendMessage(mode, win::kCbSetItemData, static_cast<win::WParam>(index), index);
    }
    --g_refreshing;
}

// Rebuilds the group from the registry, so callers write their change first and then refresh.
void RefreshPadGroup(win::Hwnd page) {
    // A notification raised while the controls are being filled ends here instead of starting a
    // second fill.
    if (g_refreshing != 0) return;
    ++g_refreshing;
    const pad_settings_t settings = read_pad_settings();
    win::SendDlgItemMessageA(page, kPadEnableBox, win::kBmSetCheck, settings.enabled ? 1 : 0, 0);
    const win::Hwnd mode = win::GetDlgItem(page, kPadModeCombo);
    win::EnableWindow(mode, settings.enabled);
    const auto count = win::SendMessage(mode, win::kCbGetCount, 0, 0);
    // Selects by item data: 1 when choosing, 0 when automatic.
    for (win::LResult i = 0; i < count; ++i)
        if (win::SendMessage(mode, win::kCbGetItemData, static_cast<win::WParam>(i), 0) ==
            (settings.choose ? 1 : 0))
            win::SendMessage(mode, win::kCbSetCurSel, static_cast<win::WParam>(i), 0);

    const win::Hwnd list = win::GetDlgItem(page, kPadListCombo);
    // The list and g_entries are emptied together, because item data left in the list would point
    // at entries that are gone.
    win::SendMessage(list, win::kCbResetContent, 0, 0);
    g_entries.clear();
    // The list stays disabled unless a pad is to be chosen, and OnPadCommand ignores a disabled
    // list.
    win::EnableWindow(list, false);
    if (settings.enabled && settings.choose) {
        const pad_identity_t identity = read_pad_identity(true);
        if (identity.kind != pad_identity_kind::kNone) {
            store_pad_state(1);
            FillPadList(page, identity);
            win::EnableWindow(list, true);
        }
    }
    --g_refreshing;
}

bool OnPadCommand(win::Hwnd page, int id, int code) {
    switch (id) {
        case kPadEnableBox: {
            if (code != win::kBnClicked) return true;
            const bool checked = Checked(page, kPadEnableBox);
            // A pad switched on again leaves no value where none was.
            if (!checked || registry_value_exists(L"main", "PadEnable") != 0)
                write_registry_dword(checked ? 1 : 0, L"main", "PadEnable");
            RefreshPadGroup(page);
            return true;
        }
        case kPadModeCombo: {
            if (code != win::kCbnSelChange || g_refreshing != 0) return true;
            const win::Hwnd mode = win::GetDlgItem(page, kPadModeCombo);
            const auto selected = win::SendMessage(mode, win::kCbGetCurSel, 0, 0);
            if (selected < 0) return true;
            // The item data goes to the registry as it is; the refresh after it fills or empties
            // the pad list to match.
            store_pad_state(static_cast<std::int32_t>(win::SendMessage(
                mode, win::kCbGetItemData, static_cast<win::WParam>(selected), 0)));
            RefreshPadGroup(page);
            return true;
        }
        case kPadListCombo: {
            const win::Hwnd list = win::GetDlgItem(page, kPadListCombo);
            if (code != win::kCbnSelChange || g_refreshing != 0 || !win::IsWindowEnabled(list))
                return true;
            const auto selected = win::SendMessage(list, win::kCbGetCurSel, 0, 0);
            const auto data = selected < 0
                                  ? 0
                                  : win::SendMessage(list, win::kCbGetItemData,
                                                     static_cast<win::WParam>(selected), 0);
            // Covers no selection, the "choose one" item with data 0, the negative error answer,
            // and data beyond the entries.
            if (data <= 0 || static_cast<std::size_t>(data) > g_entries.size()) return true;
            const pad_entry_t& entry = g_entries[static_cast<std::size_t>(data - 1)];
            // The two forms differ in size, 4 bytes for the port and 16 for the instance, which is
            // how read_pad_identity tells them apart.
            if (entry.xinput) {
                write_registry_dword(entry.port, L"main", "PadIdentity");
            } else {
                write_registry_value(L"main", win::kHkeyCurrentUser, "PadIdentity", win::kRegBinary,
                                     entry.instance.bytes.data(), 16);
            }
            return true;
        }
        default:
            return false;
    }
}

// Deletes the values instead of writing defaults, so the refresh shows what a first start would.
void ResetPadGroup(win::Hwnd page) {
    for (const char* name : {"PadEnable", "PadState", "PadIdentity"})
        delete_registry_value(win::kHkeyCurrentUser, L"main", name);
    RefreshPadGroup(page);
}

void ClosePadGroup(win::Hwnd page) {
    // Disabled before the entries go, so a late selection message from the list is ignored.
    win::EnableWindow(win::GetDlgItem(page, kPadListCombo), false);
    g_entries.clear();
}

input::PadDevices& pad_devices() {
    return g_test_pads != nullptr ? *g_test_pads : input::SdlPads();
}

void set_pad_devices_for_testing(input::PadDevices* pads) {
    // The pointer is kept, not copied: the object has to outlive its use, and null goes back to
    // the SDL pads.
    g_test_pads = pads;
}

}  // namespace app
