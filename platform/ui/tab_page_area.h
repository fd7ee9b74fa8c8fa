// The area a tab control shows its pages in: the message that answers it
// and the view's measure of it.
#pragma once

#include "platform/win/types.h"
#include "platform/win/window_display.h"

namespace win {

// wparam 0: turns the Rect* in lparam from the tab control's window
// rectangle into the area its pages are shown in; non-zero: the other way
// round.
inline constexpr Uint kTcmAdjustRect = 0x1328;

// The room the tab control `tab`'s frame and strip of labels take from each
// side of its rectangle (pixels, in `insets`' left, top, right and bottom),
// as the window system's view lays out a notebook with its labels in its
// dialog's font size at the control's size; false, with `insets` unchanged,
// without the view.
bool MeasureToolkitTabInsets(Hwnd tab, Rect* insets);

}  // namespace win
