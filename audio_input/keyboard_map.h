// The keyboard maps: virtual key -> scan code with flags, and scan code with
// flags -> virtual key, built once from the keyboard layout and rebuilt when
// it changes. A scan code with flags is scan + flags * 65536, flags 2 for the
// E0 prefix. The keypad Enter is entered as the private virtual key 0xC3.
#pragma once

#include <cstdint>

// The private code of the keypad Enter; 0xC3-0xDA are otherwise unused.
inline constexpr int kVkNumpadEnter = 0xC3;
// Flag of a scan code with the E0 prefix.
inline constexpr std::uint32_t kScanFlagE0 = 2;

// (Re)builds both maps.
void BuildKeyboardMap();

// The virtual key of a scan code and flags, or 0; builds the maps on first use.
int ScanToVk(std::uint32_t scan_code, std::uint32_t flags);

// The scan code with flags of a virtual key; false when the map has none.
bool VkToScan(int virtual_key, std::uint32_t& scan_with_flags);

// Whether the key table leaves out the code (mouse buttons, 0xC3-0xDA other
// than the keypad Enter entry point, 0 and 0xFF).
bool IsIgnoredVirtualKey(int virtual_key);
