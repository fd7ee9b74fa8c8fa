// Window message numbers and the values their parameters carry. These are the
// system's own numbers, since game code and scripts carry them as integers.
#pragma once

#include "platform/win/types.h"

namespace win {

inline constexpr Uint kWmNull = 0x0000;
inline constexpr Uint kWmCreate = 0x0001;
inline constexpr Uint kWmDestroy = 0x0002;
inline constexpr Uint kWmMove = 0x0003;
inline constexpr Uint kWmSize = 0x0005;
inline constexpr Uint kWmActivate = 0x0006;
inline constexpr Uint kWmSetFocus = 0x0007;
inline constexpr Uint kWmKillFocus = 0x0008;
inline constexpr Uint kWmPaint = 0x000F;
inline constexpr Uint kWmClose = 0x0010;
inline constexpr Uint kWmQuit = 0x0012;
inline constexpr Uint kWmShowWindow = 0x0018;
inline constexpr Uint kWmActivateApp = 0x001C;
inline constexpr Uint kWmGetMinMaxInfo = 0x0024;
inline constexpr Uint kWmNcMouseMove = 0x00A0;
inline constexpr Uint kWmKeyDown = 0x0100;
inline constexpr Uint kWmKeyUp = 0x0101;
inline constexpr Uint kWmChar = 0x0102;
inline constexpr Uint kWmSysKeyDown = 0x0104;
inline constexpr Uint kWmSysKeyUp = 0x0105;
inline constexpr Uint kWmSysChar = 0x0106;
// The range of the keyboard messages.
inline constexpr Uint kWmKeyFirst = 0x0100;
inline constexpr Uint kWmKeyLast = 0x0109;
inline constexpr Uint kWmCommand = 0x0111;
inline constexpr Uint kWmSysCommand = 0x0112;
inline constexpr Uint kWmTimer = 0x0113;
inline constexpr Uint kWmInitMenuPopup = 0x0117;
inline constexpr Uint kWmMouseMove = 0x0200;
inline constexpr Uint kWmLButtonDown = 0x0201;
inline constexpr Uint kWmLButtonUp = 0x0202;
inline constexpr Uint kWmLButtonDblClk = 0x0203;
inline constexpr Uint kWmRButtonDown = 0x0204;
inline constexpr Uint kWmRButtonUp = 0x0205;
inline constexpr Uint kWmRButtonDblClk = 0x0206;
inline constexpr Uint kWmMButtonDown = 0x0207;
inline constexpr Uint kWmMButtonUp = 0x0208;
inline constexpr Uint kWmMButtonDblClk = 0x0209;
inline constexpr Uint kWmMouseWheel = 0x020A;
inline constexpr Uint kWmXButtonDown = 0x020B;
inline constexpr Uint kWmXButtonUp = 0x020C;
inline constexpr Uint kWmXButtonDblClk = 0x020D;
inline constexpr Uint kWmMouseHWheel = 0x020E;
inline constexpr Uint kWmImeNotify = 0x0282;
inline constexpr Uint kWmDpiChanged = 0x02E0;
inline constexpr Uint kWmUser = 0x0400;

// System commands (first parameter of kWmSysCommand, low four bits masked).
inline constexpr Uint kScMinimize = 0xF020;
inline constexpr Uint kScMaximize = 0xF030;
inline constexpr Uint kScClose = 0xF060;
inline constexpr Uint kScKeyMenu = 0xF100;
inline constexpr Uint kScRestore = 0xF120;
inline constexpr Uint kScScreenSave = 0xF140;
inline constexpr Uint kScMonitorPower = 0xF170;

// Input-method notifications (first parameter of kWmImeNotify).
inline constexpr Uint kImnOpenStatusWindow = 2;
inline constexpr Uint kImnSetOpenStatus = 8;

// Hit-test code of kWmNcMouseMove: the pointer is over no part of the window.
inline constexpr Uint kHtNowhere = 0;

// The size limits kWmGetMinMaxInfo asks for (its second parameter points to
// one): sizes and positions in pixels.
struct MinMaxInfo {
    Long reserved_x = 0, reserved_y = 0;
    Long max_size_x = 0, max_size_y = 0;
    Long max_position_x = 0, max_position_y = 0;
    Long min_track_size_x = 0, min_track_size_y = 0;
    Long max_track_size_x = 0, max_track_size_y = 0;
};

// First parameter of kWmActivate.
inline constexpr Uint kWaInactive = 0;
inline constexpr Uint kWaActive = 1;

// First parameter of kWmSize.
inline constexpr Uint kSizeRestored = 0;
inline constexpr Uint kSizeMinimized = 1;
inline constexpr Uint kSizeMaximized = 2;

// Key and button bits of a mouse message's first parameter.
inline constexpr Uint kMkLButton = 0x0001;
inline constexpr Uint kMkRButton = 0x0002;
inline constexpr Uint kMkShift = 0x0004;
inline constexpr Uint kMkControl = 0x0008;
inline constexpr Uint kMkMButton = 0x0010;
inline constexpr Uint kMkXButton1 = 0x0020;
inline constexpr Uint kMkXButton2 = 0x0040;

// High word of an extra-button message's first parameter.
inline constexpr Uint kXButton1 = 1;
inline constexpr Uint kXButton2 = 2;

// One notch of the mouse wheel.
inline constexpr int kWheelDelta = 120;

// Bits of a key message's second parameter.
inline constexpr Dword kKeyExtendedBit = 1u << 24;
inline constexpr Dword kKeyAltDownBit = 1u << 29;
inline constexpr Dword kKeyWasDownBit = 1u << 30;
inline constexpr Dword kKeyReleasedBit = 1u << 31;

}  // namespace win
