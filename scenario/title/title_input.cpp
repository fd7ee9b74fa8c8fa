// The title's pad and button translation.
#include "scenario/title/title_input.h"

#include <algorithm>
#include <cstdlib>

#include "app/frame_hooks.h"
#include "app/settings_values.h"
#include "audio_input/di_application.h"
#include "core/registry_values.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"
#include "scenario/title/title_screen.h"

namespace {

constexpr std::uint8_t kDown = 0x80;
// The key some keyboards send for a pad's A button.
constexpr int kVkGamepadA = 0xC3;
// The fast-forward entry of the key customisation.
constexpr int kSkipKeyEntry = 6;

// The range test lets a key number from the key customisation be passed as it is: a value outside
// 0 to 255 counts as not held instead of reading past the table.
bool Held(const std::array<std::uint8_t, 256>& keys, int key) {
    return key >= 0 && key < 256 && (keys[static_cast<std::size_t>(key)] & kDown) != 0;
}

bool NewKey(const title_frame_input_t& input, int key) {
    return Held(input.keys, key) && !Held(input.previous_keys, key);
}

bool NewPad(const title_frame_input_t& input, int button) {
    return input.pad[button] && !input.previous_pad[button];
}

bool NewMouse(const title_frame_input_t& input, int button) {
    return input.mouse[button] && !input.previous_mouse[button];
}

bool ReleasedMouse(const title_frame_input_t& input, int button) {
    return !input.mouse[button] && input.previous_mouse[button];
}

// Decides when the input guard may clear. The middle mouse button, the stick, the wheel and
// Control are not looked at, so holding one of them does not keep the guard up.
bool AnythingHeld(const title_frame_input_t& input) {
    if (std::any_of(input.pad.begin(), input.pad.end(), [](bool held) { return held; }))
        return true;
    // Enter and Escape too: the key that closed a menu over the title (its
    // press and the repeats of its key messages) is not the title's.
    for (const int key : {kVkGamepadA, win::kVkBack, win::kVkSpace, win::kVkReturn, win::kVkEscape})
        if (Held(input.keys, key)) return true;
    for (const int button : {0, 1, 3, 4})
        if (input.mouse[button]) return true;
    return false;
}

// The message is queued, not handled here, so the window acts on it after this frame's
// translation. The second parameter is 0: a mouse message sent this way carries no cursor
// position.
void Post(win::Uint message, win::WParam wparam) {
    win::PostMessage(app::main_window(), message, wparam, 0);
}

void PostKey(int key) {
    Post(win::kWmKeyDown, static_cast<win::WParam>(key));
}

}  // namespace

title_frame_input_t CurrentTitleInput() {
    title_frame_input_t input;
    // Asked before the input layer is looked up, so fast-forward by Control works even when there
    // is none. A negative key state means the key is down.
    input.control_held = win::GetKeyState(win::kVkControl) < 0;
    const DIApplication* di = DIApplication::Instance();
    if (di == nullptr) return input;
    input.keys = di->keys();
    input.previous_keys = di->previous_keys();
    for (std::size_t button = 0; button < input.mouse.size(); ++button) {
        input.mouse[button] = (di->mouse().buttons[button] & kDown) != 0;
        input.previous_mouse[button] = (di->previous_mouse().buttons[button] & kDown) != 0;
    }
    for (std::size_t button = 0; button < input.pad.size(); ++button) {
        input.pad[button] = (di->pad().joy.buttons[button] & kDown) != 0;
        input.previous_pad[button] = (di->previous_pad().joy.buttons[button] & kDown) != 0;
    }
    input.has_pad = di->has_joystick() || di->xinput() != nullptr;
    input.stick_x = di->pad().merged_x;
    input.stick_y = di->pad().merged_y;
    input.axis_range = di->pad_maximum();
    input.wheel = di->mouse().wheel;
    input.wheel_on = settings_values().WheelEnable != 0 && di->wheel_threshold() > 0;
    input.repeat_delay = di->repeat_delay();
    input.repeat_interval = di->repeat_interval();
    return input;
}

// Each axis has its own timer: a step arms it, and until it has run out the axis is skipped. With
// a delay of 0.5 and dt 0.25, a held stick steps in frame 1, counts down in frames 2 and 3 and
// steps again in frame 4, from then on with the shorter interval.
TitlePadRepeat::steps_t TitlePadRepeat::Step(const title_frame_input_t& input, double dt) {
    // The stick must reach nine tenths of its range: 900 of 1000. The minimum of 1 matters for a
    // range of 0, where a centred stick would otherwise count as pushed.
    const std::int32_t threshold = std::max<std::int32_t>(1, input.axis_range * 9 / 10);
    int steps[2] = {0, 0};
    const std::int32_t values[2] = {input.stick_x, input.stick_y};
    for (int axis = 0; axis < 2; ++axis) {
        double& timer = timers_[axis];
        if (timer > 0) {
            timer = std::max(0.0, timer - dt);
            continue;
        }
        if (axis == 1 && input.wheel_on && input.wheel != 0) {
            // Every wheel notch steps: no repeat timer.
            steps[axis] = input.wheel > 0 ? -1 : 1;
            first_press_[axis] = true;
            continue;
        }
        const std::int32_t value = values[axis];
        if (!input.has_pad || (value > -threshold && value < threshold)) {
            first_press_[axis] = true;
            continue;
        }
        steps[axis] = value <= -threshold ? -1 : 1;
        timer = first_press_[axis] ? input.repeat_delay : input.repeat_interval;
        first_press_[axis] = false;
    }
    // A diagonal push gives one step only, along the axis with the larger deflection; a tie goes
    // to horizontal. The values are widened because the absolute value of the smallest 32-bit
    // integer does not fit in 32 bits.
    if (steps[0] != 0 && steps[1] != 0) {
        if (std::abs(static_cast<std::int64_t>(input.stick_y)) >
            std::abs(static_cast<std::int64_t>(input.stick_x)))
            steps[0] = 0;
        else
            steps[1] = 0;
    }
    return {steps[0], steps[1]};
}

// The guard is only cleared here, not obeyed: messages are posted while it is set too, so whoever
// handles them has to check it. The held flags of the screen are reset in each frame that starts
// with the guard set, including the one that clears it.
double TranslateTitleInput(const title_frame_input_t& input, TitlePadRepeat& repeat, double dt) {
    bool& guard = title_input_guard();
    if (guard) {
        if (!AnythingHeld(input)) guard = false;
        if (TitleScreen* screen = title_screen()) screen->left_held = screen->right_held = false;
    }
    const bool fast = input.control_held ||
                      NewKey(input, static_cast<int>(key_custom_entry(kSkipKeyEntry))) ||
                      input.pad[2];
    // The sped-up step also drives the repeat timers, so a held stick repeats ten times as fast: a
    // dt of 0.016 counts as 0.16.
    const double step = fast ? dt * 10 : dt;

    const TitlePadRepeat::steps_t steps = repeat.Step(input, step);
    if (steps.horizontal != 0) PostKey(steps.horizontal < 0 ? win::kVkLeft : win::kVkRight);
    if (steps.vertical != 0) PostKey(steps.vertical < 0 ? win::kVkUp : win::kVkDown);

    if (NewMouse(input, 0)) Post(win::kWmLButtonDown, 0);
    if (ReleasedMouse(input, 0)) Post(win::kWmLButtonUp, 0);
    if (NewMouse(input, 1)) Post(win::kWmRButtonDown, 0);
    if (ReleasedMouse(input, 1)) Post(win::kWmRButtonUp, 0);
    // Several buttons share one key, and each posts on its press only. No key-up message follows.
    if (NewPad(input, 0) || NewPad(input, 3) || NewKey(input, kVkGamepadA)) PostKey(win::kVkReturn);
    if (NewPad(input, 1) || NewPad(input, 2) || NewKey(input, win::kVkBack) ||
        NewKey(input, win::kVkSpace))
        PostKey(win::kVkEscape);
    if (NewMouse(input, 3) || NewPad(input, 4) || NewPad(input, 6)) PostKey(win::kVkPrior);
    if (NewMouse(input, 4) || NewPad(input, 5) || NewPad(input, 7)) PostKey(win::kVkNext);
    return step;
}
