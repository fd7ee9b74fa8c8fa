// Test fixture: the input object over a scripted desktop and scripted pads,
// on a window of its own, with the log's debugger output collected.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "audio_input/di_application.h"
#include "audio_input/input_device_adapter.h"
#include "core/input_device.h"
#include "core/key_assignment.h"
#include "core/log.h"
#include "platform/input/raw_input.h"
#include "platform/win/code_page.h"
#include "platform/win/debug_output.h"
#include "platform/win/hresult.h"
#include "platform/win/window.h"

// Puts a real input object on top of host_ and pads_, whose fields a test changes to script the
// desktop and the pads. SetUp installs the log sink first, so that messages from the start are
// collected too, then makes the window, the input object and the game core's device; TearDown
// detaches the device before the input object goes. Tests choose a mode or a pad, feed messages
// through Send, Key or RawKey, and then poll.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::SetDebugOutputSink([this](std::wstring_view text) { log_ += text; });
        window_ = win::CreateWindowHandle(
            [](win::Hwnd, win::Uint, win::WParam, win::LParam) { return win::LResult{0}; });
        // A failure here leaves SetUp at once, and the test body is then not run, so tests may use
        // input_ unchecked.
        ASSERT_EQ(DIApplication::Initialize(window_, host_, pads_), win::kSOk);
        input_ = DIApplication::Instance();
        vessik::core::set_input_device(&core_device_);
    }

    void TearDown() override {
        vessik::core::set_input_device(nullptr);
        DIApplication::Shutdown();
        vessik::reset_key_assignments_for_testing();
        input::reset_raw_input_for_testing();
        win::reset_windows_for_testing();
        // The sink captures this fixture; left installed, later output would be written into a
        // destroyed log_.
        win::SetDebugOutputSink({});
    }

    // Keyboard and mouse in window-message mode (raw input refused).
    void UseWindowMessages() {
        host_.raw_input_error = 5;
        input_->SetKeyboardDevice();
        input_->SetMouseDevice();
        // The refusal covers just the two calls above, so a test can still switch to raw input
        // afterwards.
        host_.raw_input_error = 0;
    }

    void UseRawInput() {
        input_->SetKeyboardDevice();
        input_->SetMouseDevice();
    }

    bool Send(win::Uint message, win::WParam wparam, win::LParam lparam) {
        return input_->ProcessMessage(window_, message, wparam, lparam);
    }

    void Key(int vk, bool down, int scan = 0, bool extended = false) {
        // Builds the key data of a window message: repeat count 1, scan code from bit 16, extended
        // flag in bit 24, and bits 30 and 31 for a release. Scan 0x4B, extended, gives 0x014B0001
        // when pressed and 0xC14B0001 when released.
        win::Dword bits = 1 | (static_cast<win::Dword>(scan) << 16);
        if (extended) bits |= 1u << 24;
        if (!down) bits |= 0xC0000000u;
        Send(down ? 0x0100 : 0x0101, static_cast<win::WParam>(vk), static_cast<win::LParam>(bits));
    }

    void RawKey(int vk, int make_code, bool e0, bool released) {
        input::RawInput report;
        report.type = input::kRimTypeKeyboard;
        report.size = input::kRawKeyboardSize;
        report.keyboard.make_code = static_cast<std::uint16_t>(make_code);
        report.keyboard.flags = static_cast<std::uint16_t>((e0 ? input::kRiKeyE0 : 0) |
                                                           (released ? input::kRiKeyBreak : 0));
        report.keyboard.virtual_key = static_cast<std::uint16_t>(vk);
        // The message carries what StoreRawInput returns for the report, not the report itself.
        EXPECT_TRUE(Send(input::kWmInput, 0, input::StoreRawInput(report)));
    }

    // Polls at clock time `now`.
    void PollAt(double now) {
        // The clock is set through the returned reference, and before the poll, so that this poll
        // already sees the new time.
        input_->input_clock() = now;
        input_->Poll();
    }

    std::string Log() const { return win::ToNarrow(win::kCodePageUtf8, log_); }

    // A connected XInput pad on user index 0, chosen as the pad.
    input::ControllerRecord& UseXInputPad() {
        // The record must be in place before the pad is chosen. pads_ shares its ownership, so the
        // returned reference stays usable while the slot keeps it.
        pads_.controllers[0] = std::make_shared<input::ControllerRecord>();
        EXPECT_EQ(input_->SetPadDevice(nullptr, 0), win::kSOk);
        return *pads_.controllers[0];
    }

    // A DirectInput joystick with `buttons` buttons and one POV, chosen as the pad.
    input::JoystickRecord& UseJoystick(int buttons = 12) {
        auto joystick = std::make_shared<input::ScriptedPads::ScriptedJoystick>();
        joystick->info.instance.bytes[0] = 7;
        joystick->info.product_name = "Pad";
        joystick->info.instance_name = "Pad 1";
        joystick->info.caps.dev_type = input::kDi8DevTypeJoystick;
        joystick->info.caps.axes = 2;
        joystick->info.caps.buttons = static_cast<win::Dword>(buttons);
        joystick->info.caps.povs = 1;
        joystick->record.axes = {0, 0};
        joystick->record.hats = {0};
        // One entry for each button announced in the caps, just as the two axes and the single hat
        // above match theirs.
        joystick->record.buttons.assign(static_cast<std::size_t>(buttons), false);
        pads_.joysticks.push_back(joystick);
        // XInput users take the indices below kXInputUserCount, so this is the first index past
        // them and picks the joystick.
        EXPECT_EQ(input_->SetPadDevice(nullptr, input::kXInputUserCount), win::kSOk);
        return joystick->record;
    }

    input::ScriptedHost host_;
    input::ScriptedPads pads_;
    win::Hwnd window_ = nullptr;
    DIApplication* input_ = nullptr;
    std::wstring log_;
    // The input object as the game core's input device.
    vessik::di_input_device_t core_device_;
};
