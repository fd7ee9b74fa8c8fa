// The game-pad choice: whether pads are used and which one (automatic, one
// XInput port or one DirectInput game controller), its readers for the input
// start-up, and the pad group of the start-up settings page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/input/pads.h"
#include "platform/ui/dialog.h"
#include "platform/win/guid.h"

namespace app {

inline constexpr int kPadEnableBox = 1283;
inline constexpr int kPadModeCombo = 1349;
inline constexpr int kPadListCombo = 1343;

// "PadEnable" (1 when absent) and whether a pad is chosen ("PadState"
// non-zero; false when absent).
struct pad_settings_t {
    bool enabled = true;
    bool choose = false;
};
pad_settings_t read_pad_settings();

enum class pad_identity_kind : int {
    kNone = 0,  // the caller is not in choose mode
    kNothingStored = 1,
    kXInputPort = 2,   // a 4-byte "PadIdentity"
    kDirectInput = 3,  // a 16-byte "PadIdentity"
};

struct pad_identity_t {
    win::Guid instance;
    std::uint32_t port = 0;
    pad_identity_kind kind = pad_identity_kind::kNone;
};

// The stored pad for `choose` (the choose flag): at most 16 bytes of
// "PadIdentity"; a value of any other size than 4 or 16 counts as nothing
// stored.
pad_identity_t read_pad_identity(bool choose);

// The pad the input start-up opens: automatic (0), an XInput port (2) or a
// DirectInput controller (3), as stored while choosing is on; automatic
// otherwise.
struct pad_choice_t {
    bool enabled = true;
    int state = 0;
    std::uint32_t port = 0;
    win::Guid instance;
};
pad_choice_t stored_pad_choice();

// Stores "PadState" = `value`, unless `value` is 0 and none is stored
// (then -255); 1 on success, 0 when it could not be written.
int store_pad_state(std::int32_t value);

// The pad list's entry texts and what each stands for (code page 932):
// the answering XInput ports, then the attached game controllers that can be
// opened, by joystick id.
struct pad_entry_t {
    std::string text;
    bool xinput = false;
    std::uint32_t port = 0;
    win::Guid instance;
};
std::vector<pad_entry_t> ListPads(input::PadDevices& pads);

// The pad group of the page: refresh from the settings, the commands of its
// three controls (true when the command was the group's), the page's reset
// and destruction.
void RefreshPadGroup(win::Hwnd page);
void FillPadModeCombo(win::Hwnd page);
bool OnPadCommand(win::Hwnd page, int id, int code);
void ResetPadGroup(win::Hwnd page);
void ClosePadGroup(win::Hwnd page);

// The pad devices the list asks and the input start-up opens: the window
// system's, unless a test set others (null puts them back; set them before
// the input start-up, which keeps the ones it opened).
input::PadDevices& pad_devices();
void set_pad_devices_for_testing(input::PadDevices* pads);

}  // namespace app
