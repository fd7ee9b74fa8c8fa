// Virtual-key codes, the key state as of the last retrieved key message, and
// the characters that key messages translate to.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

namespace win {

// Virtual-key codes: the system's own numbers, which scripts and settings carry.
inline constexpr int kVkLButton = 0x01;
inline constexpr int kVkRButton = 0x02;
inline constexpr int kVkMButton = 0x04;
inline constexpr int kVkXButton1 = 0x05;
inline constexpr int kVkXButton2 = 0x06;
inline constexpr int kVkBack = 0x08;
inline constexpr int kVkTab = 0x09;
inline constexpr int kVkReturn = 0x0D;
inline constexpr int kVkShift = 0x10;
inline constexpr int kVkControl = 0x11;
inline constexpr int kVkMenu = 0x12;  // Alt
inline constexpr int kVkPause = 0x13;
inline constexpr int kVkCapital = 0x14;
inline constexpr int kVkEscape = 0x1B;
inline constexpr int kVkSpace = 0x20;
inline constexpr int kVkPrior = 0x21;
inline constexpr int kVkNext = 0x22;
inline constexpr int kVkEnd = 0x23;
inline constexpr int kVkHome = 0x24;
inline constexpr int kVkLeft = 0x25;
inline constexpr int kVkUp = 0x26;
inline constexpr int kVkRight = 0x27;
inline constexpr int kVkDown = 0x28;
inline constexpr int kVkSnapshot = 0x2C;
inline constexpr int kVkInsert = 0x2D;
inline constexpr int kVkDelete = 0x2E;
// '0'..'9' and 'A'..'Z' are their own codes.
inline constexpr int kVkLWin = 0x5B;
inline constexpr int kVkRWin = 0x5C;
inline constexpr int kVkApps = 0x5D;
inline constexpr int kVkNumpad0 = 0x60;  // ..kVkNumpad0 + 9
inline constexpr int kVkMultiply = 0x6A;
inline constexpr int kVkAdd = 0x6B;
inline constexpr int kVkSubtract = 0x6D;
inline constexpr int kVkDecimal = 0x6E;
inline constexpr int kVkDivide = 0x6F;
inline constexpr int kVkF1 = 0x70;  // ..kVkF1 + 23 for F24
inline constexpr int kVkNumLock = 0x90;
inline constexpr int kVkScroll = 0x91;
inline constexpr int kVkLShift = 0xA0;
inline constexpr int kVkRShift = 0xA1;
inline constexpr int kVkLControl = 0xA2;
inline constexpr int kVkRControl = 0xA3;
inline constexpr int kVkLMenu = 0xA4;
inline constexpr int kVkRMenu = 0xA5;
inline constexpr int kVkOem1 = 0xBA;       // ;:
inline constexpr int kVkOemPlus = 0xBB;    // =+
inline constexpr int kVkOemComma = 0xBC;   // ,<
inline constexpr int kVkOemMinus = 0xBD;   // -_
inline constexpr int kVkOemPeriod = 0xBE;  // .>
inline constexpr int kVkOem2 = 0xBF;       // /?
inline constexpr int kVkOem3 = 0xC0;       // `~
inline constexpr int kVkOem4 = 0xDB;       // [{
inline constexpr int kVkOem5 = 0xDC;       // \|
inline constexpr int kVkOem6 = 0xDD;       // ]}
inline constexpr int kVkOem7 = 0xDE;       // '"

// The key's state as of the key messages retrieved so far: bit 15 (the value
// is negative) while the key is down, bit 0 toggled on each press.
std::int16_t GetKeyState(int virtual_key);

// Records a retrieved key message (key down or up, plain or with Alt); the
// message queue calls it. Other messages are ignored.
void UpdateKeyState(Uint message, std::uintptr_t virtual_key);

// The character a key press gives with the given modifiers, or 0 when it
// gives none. The layout is the US one; input methods come with text input.
int CharacterForKey(int virtual_key, bool shift, bool caps_lock, bool control);

// Releases every key; for tests.
void reset_key_state_for_testing();

// The shared code of a sided Shift, Ctrl or Alt key; any other key unchanged.
int UnsidedVirtualKey(int virtual_key);

}  // namespace win
