// The input tests behind the key configuration's bindings, over the input
// layer's last poll and the one before it. Keyboard keys are virtual-key codes
// (a left/right modifier counts with its other-side twin where the test says
// so); pad codes are a pad button index + 1 read as a signed byte, and only
// the codes 1 to 127 name a button: any other code is never down, pressed or
// released.
#pragma once

#include <cstdint>

namespace vessik::data {

// The devices a binding test names.
inline constexpr int kKeyboardDevice = 1;
inline constexpr int kPadDevice = 2;
inline constexpr int kBothDevices = -1;

// Down now: the key or, failing that, its other-side twin. Key 0 never is.
bool key_down(int key);
// Went down at the last poll (down now, up before): the key or its twin.
bool key_pressed(int key);
// Went up at the last poll: this key only, which must be below 256.
bool key_released(int key);

// Whether the pad code names a button (1 to 127 as a signed byte).
bool pad_code_valid(std::int8_t code);
bool pad_down(std::int8_t code);
bool pad_pressed(std::int8_t code);
bool pad_released(std::int8_t code);

// The code of a device held now: a key code for the keyboard, a pad code in
// its low byte for the pad; false for any other device.
bool code_down(int device, std::uint16_t code);

}  // namespace vessik::data
