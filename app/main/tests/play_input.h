// The inputs of a play script sent to the program's main window as the
// window system's events arrive there: for each event the raw report first
// (what the game's input devices read), then the window message (what the
// window procedures and menus read), both through the message queue. Pad
// buttons and the stick set the record of the pad the program polls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/frame_hooks.h"
#include "app/main/tests/play_script.h"
#include "platform/input/pads.h"
#include "platform/input/raw_input.h"
#include "platform/win/message_queue.h"
#include "platform/win/text_input.h"
#include "platform/win/window.h"
#include "platform/win/window_display.h"
#include "platform/win/window_messages.h"

namespace solvenk::testing {

// Keeps what the window system keeps between events: where the pointer is
// and which buttons are down.
class play_input_t {
public:
    // The record of the pad the program polls (not owned; null: no pad, and
    // the pad lines then change nothing).
    void AttachPad(input::ControllerRecord* pad) { pad_ = pad; }

    // Posts one input command's events; other commands post nothing.
    void Send(const play_command_t& command) {
        switch (command.kind) {
            case play_kind_t::kKey: {
                input::RawInput report;
                report.type = input::kRimTypeKeyboard;
                report.size = input::kRawKeyboardSize;
                report.keyboard.make_code = command.key.make_code;
                report.keyboard.virtual_key = command.key.virtual_key;
                report.keyboard.flags =
                    static_cast<std::uint16_t>((command.key.extended ? input::kRiKeyE0 : 0) |
                                               (command.down ? 0 : input::kRiKeyBreak));
                Post(input::kWmInput, 0, input::StoreRawInput(report));
                win::Dword bits = 1u | static_cast<win::Dword>(command.key.make_code) << 16;
                if (command.key.extended) bits |= win::kKeyExtendedBit;
                if (!command.down) bits |= win::kKeyWasDownBit | win::kKeyReleasedBit;
                Post(command.down ? win::kWmKeyDown : win::kWmKeyUp, command.key.virtual_key,
                     static_cast<win::LParam>(bits));
                break;
            }
            case play_kind_t::kText:
                win::PostTextInput(app::main_window(), command.text);
                break;
            case play_kind_t::kMove: {
                input::RawInput report;
                report.size = input::kRawMouseSize;
                report.mouse.last_x = command.x - pointer_x_;
                report.mouse.last_y = command.y - pointer_y_;
                pointer_x_ = command.x;
                pointer_y_ = command.y;
                win::Rect window;
                win::GetWindowRect(app::main_window(), &window);
                win::SetCursorPos(window.left + pointer_x_, window.top + pointer_y_);
                Post(input::kWmInput, 0, input::StoreRawInput(report));
                Post(win::kWmMouseMove, buttons_, win::MakeLParam(pointer_x_, pointer_y_));
                break;
            }
            case play_kind_t::kButton: {
                input::RawInput report;
                report.size = input::kRawMouseSize;
                report.mouse.button_flags = command.down ? input::kRiMouseButtonDown[command.button]
                                                         : input::kRiMouseButtonUp[command.button];
                Post(input::kWmInput, 0, input::StoreRawInput(report));
                const win::WParam bit = command.button == 0 ? win::kMkLButton : win::kMkRButton;
                buttons_ = command.down ? (buttons_ | bit) : (buttons_ & ~bit);
                const win::Uint down =
                    command.button == 0 ? win::kWmLButtonDown : win::kWmRButtonDown;
                Post(command.down ? down : down + 1, buttons_,
                     win::MakeLParam(pointer_x_, pointer_y_));
                break;
            }
            case play_kind_t::kWheel: {
                input::RawInput report;
                report.size = input::kRawMouseSize;
                report.mouse.button_flags = input::kRiMouseWheel;
                report.mouse.button_data =
                    static_cast<std::int16_t>(command.wheel * win::kWheelDelta);
                Post(input::kWmInput, 0, input::StoreRawInput(report));
                // The wheel's message carries the pointer in screen
                // coordinates.
                win::Rect window;
                win::GetWindowRect(app::main_window(), &window);
                Post(win::kWmMouseWheel,
                     buttons_ | static_cast<win::WParam>(command.wheel * win::kWheelDelta) << 16,
                     win::MakeLParam(window.left + pointer_x_, window.top + pointer_y_));
                break;
            }
            case play_kind_t::kPad:
                if (pad_ != nullptr)
                    pad_->buttons[static_cast<std::size_t>(command.button)] = command.down;
                break;
            case play_kind_t::kStick:
                // The record's +y is down.
                if (pad_ != nullptr) {
                    pad_->axes[0] = static_cast<std::int16_t>(command.x);
                    pad_->axes[1] = static_cast<std::int16_t>(-command.y);
                }
                break;
            default:
                break;
        }
    }

private:
    static void Post(win::Uint message, win::WParam wparam, win::LParam lparam) {
        win::PostMessage(app::main_window(), message, wparam, lparam);
    }

    int pointer_x_ = 0;
    int pointer_y_ = 0;
    win::WParam buttons_ = 0;
    input::ControllerRecord* pad_ = nullptr;
};

// Sends the inputs of `commands` that fall on `frame`, then handles the
// queue as the message loop does before it runs a frame.
inline void SendFrameInputs(play_input_t& input, int frame,
                            const std::vector<play_command_t>& commands) {
    for (const play_command_t& command : commands)
        if (command.frame == frame) input.Send(command);
    win::Msg msg;
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::kPmRemove)) win::DispatchMessage(&msg);
}

}  // namespace solvenk::testing
