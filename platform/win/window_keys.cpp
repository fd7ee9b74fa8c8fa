// Key state table and the key-to-character translation.
#include "platform/win/window_keys.h"

#include <array>
#include <atomic>

#include "platform/win/window_messages.h"

namespace win {
namespace {

// Keeps one byte per virtual-key code, holding a down bit and a toggle bit, and separately works
// out the character a key gives on a US layout. UpdateKeyState turns key messages into SetKey
// calls, and GetKeyState reads the same table back as a signed 16-bit value. CharacterForKey
// doesn't consult that table: its caller passes the modifiers in.
constexpr std::uint8_t kDown = 0x80;
constexpr std::uint8_t kToggled = 0x01;

// Written on the thread that retrieves messages; other threads may read.
std::array<std::atomic<std::uint8_t>, 256> g_keys{};

// Flips the toggle bit only on the change from up to down, so the repeated down messages of a held
// key don't flip it again. From 0x00, a press gives 0x81, a repeat leaves 0x81, the release gives
// 0x01 and the next press gives 0x80. The separate load and store rely on a single writing thread.
void SetKey(int virtual_key, bool down) {
    auto& key = g_keys[static_cast<std::size_t>(virtual_key)];
    std::uint8_t value = key.load(std::memory_order_relaxed);
    if (down && (value & kDown) == 0) value ^= kToggled;
    value = down ? (value | kDown) : (value & ~kDown);
    key.store(value, std::memory_order_relaxed);
}

// US layout: the unshifted and shifted characters of the punctuation keys.
struct OemKey {
    int virtual_key;
    char plain;
    char shifted;
};
constexpr OemKey kOemKeys[] = {
    {kVkOem1, ';', ':'},     {kVkOemPlus, '=', '+'},   {kVkOemComma, ',', '<'},
    {kVkOemMinus, '-', '_'}, {kVkOemPeriod, '.', '>'}, {kVkOem2, '/', '?'},
    {kVkOem3, '`', '~'},     {kVkOem4, '[', '{'},      {kVkOem5, '\\', '|'},
    {kVkOem6, ']', '}'},     {kVkOem7, '\'', '"'},
};
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

}  // namespace

std::int16_t GetKeyState(int virtual_key) {
    if (virtual_key < 0 || virtual_key > 255) return 0;
    const std::uint8_t value =
        g_keys[static_cast<std::size_t>(virtual_key)].load(std::memory_order_relaxed);
    // A stored 0x81 comes back as 0x8001, which is -32767 as a signed value, and 0x01 comes back
    // as 1.
    return static_cast<std::int16_t>(((value & kDown) != 0 ? 0x8000 : 0) | (value & kToggled));
}

void UpdateKeyState(Uint message, std::uintptr_t virtual_key) {
    bool down;
    if (message == kWmKeyDown || message == kWmSysKeyDown) {
        down = true;
    } else if (message == kWmKeyUp || message == kWmSysKeyUp) {
        down = false;
    } else {
        return;
    }
    // Checked at full width, because the cast to int could otherwise turn a larger value into a
    // valid-looking index.
    if (virtual_key > 255) return;
    const int code = static_cast<int>(virtual_key);
    SetKey(code, down);
    // Left and right keys also count for their shared code.
    if (const int shared = UnsidedVirtualKey(code); shared != code) SetKey(shared, down);
}

int CharacterForKey(int virtual_key, bool shift, bool caps_lock, bool control) {
    if (virtual_key >= 'A' && virtual_key <= 'Z') {
        if (control) return virtual_key - 'A' + 1;
        // Shift and Caps Lock cancel each other out: with both on, 'A' gives 'a'. Caps Lock has no
        // effect outside the letters.
        return (shift != caps_lock) ? virtual_key : virtual_key - 'A' + 'a';
    }
    // Letters have returned by now, Ctrl+C as 3. With Ctrl, a key this switch doesn't list, digits
    // and keypad included, gives no character.
    if (control) {
        switch (virtual_key) {
            case kVkOem4:
                return 0x1B;
            case kVkOem5:
                return 0x1C;
            case kVkOem6:
                return 0x1D;
            case kVkReturn:
                return 0x0A;
            case kVkBack:
                return 0x7F;
            case kVkEscape:
                return 0x1B;
            case kVkSpace:
                return ' ';
            default:
                return 0;
        }
    }
    if (virtual_key >= '0' && virtual_key <= '9') {
        return shift ? kShiftedDigits[virtual_key - '0'] : virtual_key;
    }
    // Keypad codes share their numbers with lower-case letters: 0x61 is keypad 1 here and gives
    // '1', not 'a'.
    if (virtual_key >= kVkNumpad0 && virtual_key <= kVkNumpad0 + 9) {
        return virtual_key - kVkNumpad0 + '0';
    }
    switch (virtual_key) {
        case kVkBack:
            return 0x08;
        case kVkTab:
            return 0x09;
        case kVkReturn:
            return 0x0D;
        case kVkEscape:
            return 0x1B;
        case kVkSpace:
            return ' ';
        case kVkMultiply:
            return '*';
        case kVkAdd:
            return '+';
        case kVkSubtract:
            return '-';
        case kVkDecimal:
            return '.';
        case kVkDivide:
            return '/';
        default:
            break;
    }
    for (const OemKey& key : kOemKeys) {
        if (key.virtual_key == virtual_key) return shift ? key.shifted : key.plain;
    }
    return 0;
}

void reset_key_state_for_testing() {
    for (auto& key : g_keys) key.store(0, std::memory_order_relaxed);
}

int UnsidedVirtualKey(int virtual_key) {
    switch (virtual_key) {
        case kVkLShift:
        case kVkRShift:
            return kVkShift;
        case kVkLControl:
        case kVkRControl:
            return kVkControl;
        case kVkLMenu:
        case kVkRMenu:
            return kVkMenu;
        default:
            return virtual_key;
    }
}

}  // namespace win
