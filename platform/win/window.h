// Window handles: a handle names a registered window procedure, and a message
// for the window is delivered by calling that procedure on the calling thread.
// Handles are opaque and never reused within a process.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

namespace win {

struct WindowHandle;
using Hwnd = WindowHandle*;  // never dereferenced; null means "no window"
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;
using WindowProc = LResult (*)(Hwnd window, Uint message, WParam wparam, LParam lparam);

struct InstanceHandle;
using Hinstance = InstanceHandle*;  // the program's module, for loading its resources

// The handle of the program's module (never null).
Hinstance GetModuleHandle();

// Last-error code of calls given a handle that names no window.
inline constexpr Dword kErrorInvalidWindowHandle = 1400;

// Registers `proc` (not null) and returns the new window's handle.
Hwnd CreateWindowHandle(WindowProc proc);

// Forgets the window: later sends and dispatches to it do nothing, its timers
// stop and its posted messages are dropped. False when it is not a window.
Bool DestroyWindowHandle(Hwnd window);

Bool IsWindow(Hwnd window);

// The window's procedure; null when `window` is not a window.
WindowProc GetWindowProc(Hwnd window);

// Replaces the window's procedure (subclassing) and returns the previous one;
// null, and nothing changes, when `window` is not a window or `proc` is null.
WindowProc SetWindowProc(Hwnd window, WindowProc proc);

// Calls `proc` with the message; 0 when `proc` is null.
LResult CallWindowProc(WindowProc proc, Hwnd window, Uint message, WParam wparam, LParam lparam);

// Packing of two 16-bit halves into a message parameter, as messages carry
// coordinates, sizes and command codes.
constexpr LParam MakeLParam(int low, int high) {
    return static_cast<LParam>(static_cast<Dword>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}
constexpr WParam MakeWParam(int low, int high) {
    return static_cast<WParam>(static_cast<Dword>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}
constexpr Word LoWord(std::uintptr_t value) {
    return static_cast<Word>(value & 0xFFFF);
}
constexpr Word HiWord(std::uintptr_t value) {
    return static_cast<Word>((value >> 16) & 0xFFFF);
}
// Signed coordinates of a mouse message's second parameter.
constexpr int XFromLParam(LParam value) {
    return static_cast<std::int16_t>(LoWord(value));
}
constexpr int YFromLParam(LParam value) {
    return static_cast<std::int16_t>(HiWord(value));
}

// Forgets every window; for tests.
void reset_windows_for_testing();

}  // namespace win
