// Accelerator tables: key presses with modifiers that become command messages
// (kWmCommand, first parameter command id | 1 << 16) for a window. Tables are
// registered under resource ids and loaded by id, as the system's resources.
#pragma once

#include <vector>

#include "platform/win/message_queue.h"
#include "platform/win/types.h"

namespace win {

// Bits of Accel::flags.
inline constexpr Byte kFVirtKey = 0x01;  // `key` is a virtual-key code, else a character
inline constexpr Byte kFShift = 0x04;
inline constexpr Byte kFControl = 0x08;
inline constexpr Byte kFAlt = 0x10;

struct Accel {
    Byte flags = 0;
    Word key = 0;
    Word command = 0;
};

struct AcceleratorTable {
    std::vector<Accel> entries;
};
using Haccel = const AcceleratorTable*;

// Stores `entries` as the accelerator resource `id`, replacing an earlier one.
void RegisterAcceleratorResource(int id, std::vector<Accel> entries);

// The table registered as `id`; null when there is none. Valid until the
// resource is registered again or the registry is reset.
Haccel LoadAccelerators(int id);

// When `msg` is a key press (or character) that matches an entry with exactly
// the modifiers that are down, sends the entry's command to `window` and
// returns non-zero; otherwise 0 and nothing is sent.
int TranslateAccelerator(Hwnd window, Haccel table, const Msg* msg);

// Forgets every registered table; for tests.
void reset_accelerators_for_testing();

}  // namespace win
