// Names of keys for the key-configuration screens and texts, as code page
// 932 text: the game's own names first, then the system's key name.
#pragma once

#include <cstdint>
#include <string>

// The name of a key. With `virtual_key` 0 the key comes from the key data's
// scan code (bits 16-23, E0 prefix in bit 24). A key of the game's own table
// gets that name; else the system's name, without a "Left"/"Right" side for
// the Windows, Shift, Control and Alt keys; else "Vk%02X" of the key, or
// "Sc%02X.%02X" of the scan code and prefix byte without a key; empty when
// there is neither.
std::string GetKeyName(std::uint32_t key_data, int virtual_key);

// The name of a virtual key; Shift, Control and Alt name their left key.
std::string GetVkName(int virtual_key);
