// The miscellaneous page of the settings dialog: the mouse cursor's automatic
// move and picture, the explanation balloons, the disguise types, the texture
// filters, the pause when inactive, the scenario effects, the image cache and
// the battle group. The filters are stored and shown at once; everything else
// takes effect in memory when the page is destroyed.
#pragma once

#include "platform/ui/dialog.h"

namespace app {

inline constexpr int kPageMisc = 115;

// The page's private message that refreshes the label given as the first
// parameter (1204 or 1207) and the controls it belongs to.
inline constexpr win::Uint kMsgRefreshLabel = win::kWmUser + 24;

win::IntPtr MiscPageProc(win::Hwnd page, win::Uint message, win::WParam wparam, win::LParam lparam);

}  // namespace app
