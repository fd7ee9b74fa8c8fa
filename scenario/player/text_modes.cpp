// The skip request of the text modes.
#include "scenario/player/text_modes.h"

#include "app/main_window.h"
#include "app/settings_values.h"
#include "audio_input/di_application.h"
#include "core/registry_values.h"
#include "platform/win/window_keys.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/system_flags.h"
#include "script/script_hooks.h"

namespace {

constexpr int kDisableSkipFlag = 4;
constexpr int kDisableInputFlag = 8;
constexpr int kCancelLoadSkipFlag = 20;
constexpr int kDisableCtrlSkipFlag = 24;
constexpr int kPadSkipButton = 2;
constexpr std::uint8_t kDown = 0x80;
constexpr int kKeyActionSkip = 6;  // the skip action of the key configuration

}  // namespace

skip_inputs_t CurrentSkipInputs() {
    skip_inputs_t inputs;
    inputs.window_active = app::main_window_state().active;
    if (const DIApplication* input = DIApplication::Instance()) {
        // The keyboard reports each Ctrl key by its side.
        for (const int key : {win::kVkControl, win::kVkLControl, win::kVkRControl})
            inputs.ctrl_down = inputs.ctrl_down || (input->keys()[key] & kDown) != 0;
        inputs.pad_skip_held = (input->pad().joy.buttons[kPadSkipButton] & kDown) != 0;
        const win::Dword skip_key = key_custom_entry(kKeyActionSkip);
        inputs.skip_key_pressed = skip_key != 0 && skip_key < 256 &&
                                  (input->keys()[skip_key] & kDown) != 0 &&
                                  (input->previous_keys()[skip_key] & kDown) == 0;
    }
    return inputs;
}

bool IsSkipRequested(const skip_inputs_t& inputs) {
    if (!inputs.ctrl_down) _SetSystemFlag(kDisableCtrlSkipFlag, false);
    const bool ctrl_held = inputs.ctrl_down && !_GetSystemFlag(kDisableCtrlSkipFlag);
    if (!inputs.window_active && settings_values().PauseInactive != 0) return false;
    if (_GetSystemFlag(kDisableSkipFlag) || _GetSystemFlag(kDisableInputFlag)) return false;
    if (scenario_frame_state().skip_mode) return true;
    if (ctrl_held && !_GetSystemFlag(kCancelLoadSkipFlag) && inputs.window_active) return true;
    return inputs.skip_key_pressed || inputs.pad_skip_held;
}
