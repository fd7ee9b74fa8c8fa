// The input start-up sequence.
#include "audio_input/input_startup.h"

#include <mutex>

#include "audio_input/di_application.h"
#include "platform/win/hresult.h"

bool start_input_devices(win::Hwnd window, const input_pad_settings_t& settings, input::Host& host,
                         input::PadDevices& pads) {
    // Must succeed before the instance is dereferenced below; the lock is then held for the rest
    // of the set-up.
    if (win::Failed(DIApplication::Initialize(window, host, pads))) return false;
    std::lock_guard guard(DIApplication::Lock());
    DIApplication& input = *DIApplication::Instance();
    input.SetMouseDevice();
    input.SetKeyboardDevice();
    int delay = 0;
    int speed = 0;
    // Setting 1 gives (1 + 1) * 0.25 = 0.5 seconds, the same as the fallback.
    const double repeat_delay = host.GetKeyboardDelay(delay) ? (delay + 1) * 0.25 : 0.5;
    // The setting maps linearly to a rate: 0 gives 1.2 / 2.5 = 0.48 seconds, 31 gives 1.2 / 30 =
    // 0.04, which is also the fallback.
    const double repeat_interval =
        host.GetKeyboardSpeed(speed) ? 1.2 / (speed * 27.5 / 31.0 + 2.5) : 0.04;
    input.set_repeat_timing(repeat_delay, repeat_interval);

    bool pad_in_use = false;
    if (settings.pad_enable) {
        // Automatic choice: an attached XInput pad, else a DirectInput game
        // controller (user index 4 asks for the search).
        constexpr win::Dword kSearch = input::kXInputUserCount;
        win::Hresult result;
        switch (settings.pad_state) {
            case 2:
                result = input.SetPadDevice(nullptr, settings.pad_user_index);
                break;
            case 3:
                result = input.SetPadDevice(&settings.pad_guid, kSearch);
                break;
            case 0:
                result = input.SetPadDevice(nullptr, kSearch);
                // Compares with kSOk rather than testing for failure, so a success code other than
                // kSOk also leads to user index 0. The second result then replaces the first.
                if (result != win::kSOk) result = input.SetPadDevice(nullptr, 0);
                break;
            default:
                result = input.SetPadDevice(nullptr, kSearch);
                break;
        }
        pad_in_use = win::Succeeded(result);
    }
    // Runs with the pad disabled or failed too.
    input.ReportInputDevices();
    return pad_in_use;
}
