// Services the shell's dialogs share: balloon tooltips on controls, moving a
// control from a tab page onto the dialog beneath it, and a combo box's
// drop-down width.
#pragma once

#include <string>

#include "platform/ui/dialog.h"

namespace app {

// The tooltip kept as a control's user data while one is attached.
struct tooltip_record_t {
    std::int32_t enabled = 1;
    win::WindowProc previous = nullptr;
    win::Hwnd tooltip = nullptr;  // null while none is shown
    std::string text;             // code page 932
};

// Attaches a balloon with `text` to `control`. Returns the control's
// procedure unchanged when it cannot be read or is TooltipSubclassProc
// already (the first record stays); otherwise what installing
// TooltipSubclassProc returns (the previous procedure).
win::LParam AttachTooltip(win::Hwnd control, const char* text);

// The control's procedure while a balloon is attached: shows the balloon
// while the pointer is over the control (holding the mouse capture, so that
// leaving is seen), hides it on leaving, and puts the previous procedure
// back when the control is destroyed.
win::LResult TooltipSubclassProc(win::Hwnd control, win::Uint message, win::WParam wparam,
                                 win::LParam lparam);

// Moves `control` from its parent to its grandparent, keeping its place on
// the screen; the theme library's result, 0 when there is none.
win::LResult ReparentThemedControl(win::Hwnd control);

// Widens a combo box's drop-down list to its widest item (measured with the
// box's font, or the dialogs' default face) plus the vertical scroll arrow's
// size, unless it is that wide already. Nothing for a box without items.
void FitComboDropWidth(win::Hwnd combo);
// The system's vertical scroll-arrow size in pixels (SM_CYVSCROLL).
inline constexpr int kScrollArrowSize = 17;

// Balloons: the text width limit in pixels and the time they stay up in ms.
inline constexpr int kTooltipMaxWidth = 1280;
inline constexpr int kTooltipAutoPop = 32767;

}  // namespace app
