// Message numbers, notification codes and styles of dialogs and their
// controls. The numbers are the system's own, since dialog procedures written
// against it compare them as integers.
#pragma once

#include <cstdint>

#include "platform/win/types.h"
#include "platform/win/window.h"
#include "platform/win/window_messages.h"

namespace win {

using IntPtr = std::intptr_t;

inline constexpr Uint kWmSetText = 0x000C;
inline constexpr Uint kWmGetText = 0x000D;
inline constexpr Uint kWmGetTextLength = 0x000E;
inline constexpr Uint kWmSetFont = 0x0030;
inline constexpr Uint kWmGetFont = 0x0031;
inline constexpr Uint kWmNotify = 0x004E;
inline constexpr Uint kWmInitDialog = 0x0110;
inline constexpr Uint kWmHScroll = 0x0114;
inline constexpr Uint kWmVScroll = 0x0115;
inline constexpr Uint kWmCtlColorStatic = 0x0138;
inline constexpr Uint kWmEnterMenuLoop = 0x0211;
inline constexpr Uint kWmExitMenuLoop = 0x0212;
inline constexpr Uint kWmMoving = 0x0216;
inline constexpr Uint kWmClear = 0x0303;

// Dialog answers.
inline constexpr int kIdOkButton = 1;
inline constexpr int kIdCancelButton = 2;

// Buttons and check boxes.
inline constexpr Uint kBmGetCheck = 0x00F0;
inline constexpr Uint kBmSetCheck = 0x00F1;
// Changes a push button into a split button (kBsSplitButton) and back
// (kBsPushButton); the first parameter is the style.
inline constexpr Uint kBmSetStyle = 0x00F4;
inline constexpr Word kBnClicked = 0;

// Edit controls.
inline constexpr Uint kEmGetSel = 0x00B0;
inline constexpr Uint kEmSetSel = 0x00B1;
inline constexpr Uint kEmScrollCaret = 0x00B7;
inline constexpr Uint kEmLimitText = 0x00C5;
inline constexpr Uint kEmGetLimitText = 0x00D5;
inline constexpr Word kEnChange = 0x0300;
inline constexpr Word kEnMaxText = 0x0501;
// Characters an edit control holds when no limit was set.
inline constexpr std::size_t kEditDefaultLimit = 30000;

// Combo boxes.
inline constexpr Uint kCbAddString = 0x0143;
inline constexpr Uint kCbGetCount = 0x0146;
inline constexpr Uint kCbGetCurSel = 0x0147;
inline constexpr Uint kCbGetLbText = 0x0148;
inline constexpr Uint kCbGetLbTextLen = 0x0149;
inline constexpr Uint kCbResetContent = 0x014B;
inline constexpr Uint kCbSetCurSel = 0x014E;
inline constexpr Uint kCbGetItemData = 0x0150;
inline constexpr Uint kCbSetItemData = 0x0151;
inline constexpr Uint kCbGetDroppedWidth = 0x015F;
inline constexpr Uint kCbSetDroppedWidth = 0x0160;
inline constexpr LResult kCbErr = -1;
inline constexpr Word kCbnSelChange = 1;

// Sliders (track bars).
inline constexpr Uint kTbmGetPos = 0x0400;
inline constexpr Uint kTbmGetRangeMin = 0x0401;
inline constexpr Uint kTbmGetRangeMax = 0x0402;
inline constexpr Uint kTbmSetPos = 0x0405;
inline constexpr Uint kTbmSetRange = 0x0406;
inline constexpr Word kTbThumbPosition = 4;
inline constexpr Word kTbThumbTrack = 5;
inline constexpr Word kTbEndTrack = 8;

// Up-down controls and progress bars.
inline constexpr Uint kUdmSetRange32 = 0x046F;
inline constexpr Uint kUdmSetPos32 = 0x0471;
inline constexpr Uint kUdmGetPos32 = 0x0472;
inline constexpr Uint kPbmSetPos = 0x0402;
inline constexpr Uint kPbmGetPos = 0x0408;
inline constexpr Uint kPbmSetRange32 = 0x0406;

// Tabs.
inline constexpr Uint kTcmGetItemCount = 0x1304;
inline constexpr Uint kTcmInsertItemA = 0x1307;
inline constexpr Uint kTcmGetCurSel = 0x130B;
inline constexpr Uint kTcmSetCurSel = 0x130C;

// List views (report style): columns with headings and rows of texts.
inline constexpr Uint kLvmGetItemCount = 0x1004;
inline constexpr Uint kLvmInsertItemA = 0x1007;
inline constexpr Uint kLvmDeleteAllItems = 0x1009;
inline constexpr Uint kLvmInsertColumnA = 0x101B;
inline constexpr Uint kLvmSetItemTextA = 0x102E;

// A column of kLvmInsertColumnA (the first parameter is its index): its
// heading (code page 932) and width in pixels.
struct LvColumn {
    int width = 0;
    const char* text = "";
};

// A row of kLvmInsertItemA (the row's index and its first column's text) or
// a cell of kLvmSetItemTextA (the row is the first parameter).
struct LvItem {
    int item = 0;
    int sub_item = 0;
    const char* text = "";
};

// Notification codes of kWmNotify.
inline constexpr Uint kNmClick = static_cast<Uint>(-2);
inline constexpr Uint kTcnSelChange = static_cast<Uint>(-551);
inline constexpr Uint kTcnSelChanging = static_cast<Uint>(-552);
inline constexpr Uint kUdnDeltaPos = static_cast<Uint>(-722);
// A split button's arrow was pressed.
inline constexpr Uint kBcnDropDown = static_cast<Uint>(-1248);

// The header of every kWmNotify parameter.
struct NmHdr {
    Hwnd from = nullptr;
    std::uintptr_t id = 0;
    Uint code = 0;
};

// An up-down control's step: the position before and the change asked.
struct NmUpDown {
    NmHdr hdr;
    int pos = 0;
    int delta = 0;
};

// Window styles the model reads.
inline constexpr Dword kWsChild = 0x40000000;
inline constexpr Dword kWsVisible = 0x10000000;
inline constexpr Dword kWsDisabled = 0x08000000;
inline constexpr Dword kWsCaption = 0x00C00000;
inline constexpr Dword kWsSysMenu = 0x00080000;
inline constexpr Dword kWsThickFrame = 0x00040000;
inline constexpr Dword kWsMinimizeBox = 0x00020000;
inline constexpr Dword kWsMaximizeBox = 0x00010000;
inline constexpr Dword kWsTabStop = 0x00010000;  // on controls
inline constexpr Dword kWsPopup = 0x80000000;
inline constexpr Dword kDsModalFrame = 0x00000080;
inline constexpr Dword kDsCenter = 0x00000800;
inline constexpr Dword kEsMultiline = 0x0004;
inline constexpr Dword kEsAutoVScroll = 0x0040;
inline constexpr Dword kEsAutoHScroll = 0x0080;
inline constexpr Dword kEsWantReturn = 0x1000;
inline constexpr Dword kEsNumber = 0x2000;
inline constexpr Dword kBsPushButton = 0x0000;
inline constexpr Dword kBsDefPushButton = 0x0001;
inline constexpr Dword kBsSplitButton = 0x000C;
// The bits of a button's style that name its type.
inline constexpr Dword kBsTypeMask = 0x000F;

// System commands of the system menu besides those of window_messages.h.
inline constexpr Uint kScSize = 0xF000;
inline constexpr Uint kScMove = 0xF010;

// Indexes of Get/SetWindowLongPtr.
inline constexpr int kGwlpWndProc = -4;
inline constexpr int kGwlpUserData = -21;
inline constexpr int kGwlpId = -12;
inline constexpr int kDwlpMsgResult = 0;

// SetWindowPos flags.
inline constexpr Uint kSwpNoSize = 0x0001;
inline constexpr Uint kSwpNoMove = 0x0002;
inline constexpr Uint kSwpNoZOrder = 0x0004;
inline constexpr Uint kSwpShowWindow = 0x0040;
inline constexpr Uint kSwpHideWindow = 0x0080;

// Mouse button state of a mouse message's first parameter.
inline constexpr Uint kMkLButtonDown = 0x0001;

}  // namespace win
