// The fixed key table (US layout, with the two extra keys of Japanese
// keyboards) and its look-ups.
#include "platform/win/sdl_keys.h"

#include <SDL.h>

#include "platform/win/window_keys.h"

namespace win {
namespace {

// Translates between SDL scan codes, keyboard scan codes, virtual keys and key names by way of one
// constant table. Each look-up walks the rows with a different column as its key and hands back
// the matching row, from which the caller reads the other columns. MessageVirtualKey takes such a
// row and merges the left and right modifier codes that the table keeps apart. The table never
// changes at run time, so the look-ups need no start-up, no lock and no order of calls.
constexpr bool kE0 = true;
// The flag is half of a key's identity, since the two sets reuse numbers: 0x47 is the keypad 7
// with kPlain and Home with kE0. A new row needs an SDL code, and a pair of scan code and flag,
// that no other row has, or the first-match searches below would not reach it through that column.
// Virtual keys and names may repeat: scan codes 0x2B and 0x7D both give kVkOem5 and a backslash,
// so neither column can tell keys apart.
constexpr bool kPlain = false;

// clang-format off
constexpr KeyRow kKeys[] = {
    // SDL scan code              scan  prefix  virtual key    name
    {SDL_SCANCODE_ESCAPE,         0x01, kPlain, kVkEscape,     "Esc"},
    {SDL_SCANCODE_1,              0x02, kPlain, '1',           "1"},
    {SDL_SCANCODE_2,              0x03, kPlain, '2',           "2"},
    {SDL_SCANCODE_3,              0x04, kPlain, '3',           "3"},
    {SDL_SCANCODE_4,              0x05, kPlain, '4',           "4"},
    {SDL_SCANCODE_5,              0x06, kPlain, '5',           "5"},
    {SDL_SCANCODE_6,              0x07, kPlain, '6',           "6"},
    {SDL_SCANCODE_7,              0x08, kPlain, '7',           "7"},
    {SDL_SCANCODE_8,              0x09, kPlain, '8',           "8"},
    {SDL_SCANCODE_9,              0x0A, kPlain, '9',           "9"},
    {SDL_SCANCODE_0,              0x0B, kPlain, '0',           "0"},
    {SDL_SCANCODE_MINUS,          0x0C, kPlain, kVkOemMinus,   "-"},
    {SDL_SCANCODE_EQUALS,         0x0D, kPlain, kVkOemPlus,    "="},
    {SDL_SCANCODE_BACKSPACE,      0x0E, kPlain, kVkBack,       "Backspace"},
    {SDL_SCANCODE_TAB,            0x0F, kPlain, kVkTab,        "Tab"},
    {SDL_SCANCODE_Q,              0x10, kPlain, 'Q',           "Q"},
    {SDL_SCANCODE_W,              0x11, kPlain, 'W',           "W"},
    {SDL_SCANCODE_E,              0x12, kPlain, 'E',           "E"},
    {SDL_SCANCODE_R,              0x13, kPlain, 'R',           "R"},
    {SDL_SCANCODE_T,              0x14, kPlain, 'T',           "T"},
    {SDL_SCANCODE_Y,              0x15, kPlain, 'Y',           "Y"},
    {SDL_SCANCODE_U,              0x16, kPlain, 'U',           "U"},
    {SDL_SCANCODE_I,              0x17, kPlain, 'I',           "I"},
    {SDL_SCANCODE_O,              0x18, kPlain, 'O',           "O"},
    {SDL_SCANCODE_P,              0x19, kPlain, 'P',           "P"},
    {SDL_SCANCODE_LEFTBRACKET,    0x1A, kPlain, kVkOem4,       "["},
    {SDL_SCANCODE_RIGHTBRACKET,   0x1B, kPlain, kVkOem6,       "]"},
    {SDL_SCANCODE_RETURN,         0x1C, kPlain, kVkReturn,     "Enter"},
    {SDL_SCANCODE_LCTRL,          0x1D, kPlain, kVkLControl,   "Ctrl"},
    {SDL_SCANCODE_A,              0x1E, kPlain, 'A',           "A"},
    {SDL_SCANCODE_S,              0x1F, kPlain, 'S',           "S"},
    {SDL_SCANCODE_D,              0x20, kPlain, 'D',           "D"},
    {SDL_SCANCODE_F,              0x21, kPlain, 'F',           "F"},
    {SDL_SCANCODE_G,              0x22, kPlain, 'G',           "G"},
    {SDL_SCANCODE_H,              0x23, kPlain, 'H',           "H"},
    {SDL_SCANCODE_J,              0x24, kPlain, 'J',           "J"},
    {SDL_SCANCODE_K,              0x25, kPlain, 'K',           "K"},
    {SDL_SCANCODE_L,              0x26, kPlain, 'L',           "L"},
    {SDL_SCANCODE_SEMICOLON,      0x27, kPlain, kVkOem1,       ";"},
    {SDL_SCANCODE_APOSTROPHE,     0x28, kPlain, kVkOem7,       "'"},
    {SDL_SCANCODE_GRAVE,          0x29, kPlain, kVkOem3,       "`"},
    {SDL_SCANCODE_LSHIFT,         0x2A, kPlain, kVkLShift,     "Shift"},
    {SDL_SCANCODE_BACKSLASH,      0x2B, kPlain, kVkOem5,       "\\"},
    {SDL_SCANCODE_Z,              0x2C, kPlain, 'Z',           "Z"},
    {SDL_SCANCODE_X,              0x2D, kPlain, 'X',           "X"},
    {SDL_SCANCODE_C,              0x2E, kPlain, 'C',           "C"},
    {SDL_SCANCODE_V,              0x2F, kPlain, 'V',           "V"},
    {SDL_SCANCODE_B,              0x30, kPlain, 'B',           "B"},
    {SDL_SCANCODE_N,              0x31, kPlain, 'N',           "N"},
    {SDL_SCANCODE_M,              0x32, kPlain, 'M',           "M"},
    {SDL_SCANCODE_COMMA,          0x33, kPlain, kVkOemComma,   ","},
    {SDL_SCANCODE_PERIOD,         0x34, kPlain, kVkOemPeriod,  "."},
    {SDL_SCANCODE_SLASH,          0x35, kPlain, kVkOem2,       "/"},
    {SDL_SCANCODE_RSHIFT,         0x36, kPlain, kVkRShift,     "Right Shift"},
    {SDL_SCANCODE_KP_MULTIPLY,    0x37, kPlain, kVkMultiply,   "Num *"},
    {SDL_SCANCODE_LALT,           0x38, kPlain, kVkLMenu,      "Alt"},
    {SDL_SCANCODE_SPACE,          0x39, kPlain, kVkSpace,      "Space"},
    {SDL_SCANCODE_CAPSLOCK,       0x3A, kPlain, kVkCapital,    "Caps Lock"},
    {SDL_SCANCODE_F1,             0x3B, kPlain, kVkF1,         "F1"},
    {SDL_SCANCODE_F2,             0x3C, kPlain, kVkF1 + 1,     "F2"},
    {SDL_SCANCODE_F3,             0x3D, kPlain, kVkF1 + 2,     "F3"},
    {SDL_SCANCODE_F4,             0x3E, kPlain, kVkF1 + 3,     "F4"},
    {SDL_SCANCODE_F5,             0x3F, kPlain, kVkF1 + 4,     "F5"},
    {SDL_SCANCODE_F6,             0x40, kPlain, kVkF1 + 5,     "F6"},
    {SDL_SCANCODE_F7,             0x41, kPlain, kVkF1 + 6,     "F7"},
    {SDL_SCANCODE_F8,             0x42, kPlain, kVkF1 + 7,     "F8"},
    {SDL_SCANCODE_F9,             0x43, kPlain, kVkF1 + 8,     "F9"},
    {SDL_SCANCODE_F10,            0x44, kPlain, kVkF1 + 9,     "F10"},
    {SDL_SCANCODE_PAUSE,          0x45, kPlain, kVkPause,      "Pause"},
    {SDL_SCANCODE_SCROLLLOCK,     0x46, kPlain, kVkScroll,     "Scroll Lock"},
    {SDL_SCANCODE_KP_7,           0x47, kPlain, kVkNumpad0 + 7, "Num 7"},
    {SDL_SCANCODE_KP_8,           0x48, kPlain, kVkNumpad0 + 8, "Num 8"},
    {SDL_SCANCODE_KP_9,           0x49, kPlain, kVkNumpad0 + 9, "Num 9"},
    {SDL_SCANCODE_KP_MINUS,       0x4A, kPlain, kVkSubtract,   "Num -"},
    {SDL_SCANCODE_KP_4,           0x4B, kPlain, kVkNumpad0 + 4, "Num 4"},
    {SDL_SCANCODE_KP_5,           0x4C, kPlain, kVkNumpad0 + 5, "Num 5"},
    {SDL_SCANCODE_KP_6,           0x4D, kPlain, kVkNumpad0 + 6, "Num 6"},
    {SDL_SCANCODE_KP_PLUS,        0x4E, kPlain, kVkAdd,        "Num +"},
    {SDL_SCANCODE_KP_1,           0x4F, kPlain, kVkNumpad0 + 1, "Num 1"},
    {SDL_SCANCODE_KP_2,           0x50, kPlain, kVkNumpad0 + 2, "Num 2"},
    {SDL_SCANCODE_KP_3,           0x51, kPlain, kVkNumpad0 + 3, "Num 3"},
    {SDL_SCANCODE_KP_0,           0x52, kPlain, kVkNumpad0,    "Num 0"},
    {SDL_SCANCODE_KP_PERIOD,      0x53, kPlain, kVkDecimal,    "Num Del"},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, kPlain, kVkOem102,     "\\"},
    {SDL_SCANCODE_F11,            0x57, kPlain, kVkF1 + 10,    "F11"},
    {SDL_SCANCODE_F12,            0x58, kPlain, kVkF1 + 11,    "F12"},
    {SDL_SCANCODE_F13,            0x64, kPlain, kVkF1 + 12,    "F13"},
    {SDL_SCANCODE_F14,            0x65, kPlain, kVkF1 + 13,    "F14"},
    {SDL_SCANCODE_F15,            0x66, kPlain, kVkF1 + 14,    "F15"},
    {SDL_SCANCODE_F16,            0x67, kPlain, kVkF1 + 15,    "F16"},
    {SDL_SCANCODE_F17,            0x68, kPlain, kVkF1 + 16,    "F17"},
    {SDL_SCANCODE_F18,            0x69, kPlain, kVkF1 + 17,    "F18"},
    {SDL_SCANCODE_F19,            0x6A, kPlain, kVkF1 + 18,    "F19"},
    {SDL_SCANCODE_F20,            0x6B, kPlain, kVkF1 + 19,    "F20"},
    {SDL_SCANCODE_F21,            0x6C, kPlain, kVkF1 + 20,    "F21"},
    {SDL_SCANCODE_F22,            0x6D, kPlain, kVkF1 + 21,    "F22"},
    {SDL_SCANCODE_F23,            0x6E, kPlain, kVkF1 + 22,    "F23"},
    {SDL_SCANCODE_INTERNATIONAL1, 0x73, kPlain, kVkOem102,     "\\"},  // Japanese "ro"
    {SDL_SCANCODE_F24,            0x76, kPlain, kVkF1 + 23,    "F24"},
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D, kPlain, kVkOem5,       "\\"},  // Japanese yen
    {SDL_SCANCODE_KP_ENTER,       0x1C, kE0,    kVkReturn,     "Num Enter"},
    {SDL_SCANCODE_RCTRL,          0x1D, kE0,    kVkRControl,   "Right Ctrl"},
    {SDL_SCANCODE_KP_DIVIDE,      0x35, kE0,    kVkDivide,     "Num /"},
    {SDL_SCANCODE_PRINTSCREEN,    0x37, kE0,    kVkSnapshot,   "Prnt Scrn"},
    {SDL_SCANCODE_RALT,           0x38, kE0,    kVkRMenu,      "Right Alt"},
    {SDL_SCANCODE_NUMLOCKCLEAR,   0x45, kE0,    kVkNumLock,    "Num Lock"},
    {SDL_SCANCODE_HOME,           0x47, kE0,    kVkHome,       "Home"},
    {SDL_SCANCODE_UP,             0x48, kE0,    kVkUp,         "Up"},
    {SDL_SCANCODE_PAGEUP,         0x49, kE0,    kVkPrior,      "Page Up"},
    {SDL_SCANCODE_LEFT,           0x4B, kE0,    kVkLeft,       "Left"},
    {SDL_SCANCODE_RIGHT,          0x4D, kE0,    kVkRight,      "Right"},
    {SDL_SCANCODE_END,            0x4F, kE0,    kVkEnd,        "End"},
    {SDL_SCANCODE_DOWN,           0x50, kE0,    kVkDown,       "Down"},
    {SDL_SCANCODE_PAGEDOWN,       0x51, kE0,    kVkNext,       "Page Down"},
    {SDL_SCANCODE_INSERT,         0x52, kE0,    kVkInsert,     "Insert"},
    {SDL_SCANCODE_DELETE,         0x53, kE0,    kVkDelete,     "Delete"},
    {SDL_SCANCODE_LGUI,           0x5B, kE0,    kVkLWin,       "Left Windows"},
    {SDL_SCANCODE_RGUI,           0x5C, kE0,    kVkRWin,       "Right Windows"},
    {SDL_SCANCODE_APPLICATION,    0x5D, kE0,    kVkApps,       "Application"},
};
// clang-format on

}  // namespace

// Searches by the first column: SDL_SCANCODE_KP_ENTER leads to the row with scan code 0x1C, the E0
// flag and kVkReturn. The result points into the constant table, so it stays valid for the whole
// run, nobody frees it, and two look-ups of the same key give equal pointers.
const KeyRow* FindKeyBySdlScancode(std::int32_t sdl_scancode) {
    // The loop variable has to be a reference: with a copy, the address returned below would be
    // that of a local that ends with the iteration.
    for (const KeyRow& row : kKeys) {
        // SDL scan codes stand for key positions, so the result does not depend on the user's
        // layout: the key right of Tab gives 'Q' on a French keyboard as well.
        if (row.sdl_scancode == sdl_scancode) return &row;
    }
    // Reached for SDL_SCANCODE_UNKNOWN, among others, which has no row. Callers have to test for
    // null before they read a column or call MessageVirtualKey, which takes a reference.
    return nullptr;
}

// Searches the same rows by the keyboard's own numbering, for callers that start from a scan code.
// `scan_code` is the bare number, as the table holds it: the right Ctrl is found with 0x1D and
// true, whereas 0xE01D matches no row.
const KeyRow* FindKeyByScanCode(int scan_code, bool extended) {
    for (const KeyRow& row : kKeys) {
        // Both parts must agree. For 0x45 the plain row is Pause and the E0 row is Num Lock;
        // comparing the number alone would return Pause for both, because the plain rows come
        // first.
        if (row.scan_code == scan_code && row.extended == extended) return &row;
    }
    // Some numbers have a row in one form only: 0x01 is Esc without the prefix and has no row with
    // it, so a wrong flag gives null and not a near match.
    return nullptr;
}

// The rows of the two Shift keys hold kVkLShift and kVkRShift, and both come out as kVkShift. The
// side is lost in the result, so code that needs it has to read `virtual_key` or the scan code
// from the row itself.
int MessageVirtualKey(const KeyRow& row) {
    // Works from the virtual key alone: the main and the keypad Enter, both kVkReturn in the
    // table, give the same result, and `extended` is what still separates them.
    return UnsidedVirtualKey(row.virtual_key);
}

}  // namespace win
