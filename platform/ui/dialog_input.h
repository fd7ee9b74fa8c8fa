// What a player does to a dialog, turned into the notifications its
// procedure gets. The window system's view calls these from its input
// handlers; tests call them as a scripted player.
#pragma once

#include <string_view>

#include "platform/ui/dialog.h"

namespace win {

// A button, split button or link is pressed (a check box also flips its mark).
void UserClick(Hwnd control);
// A split button's arrow is pressed (kBcnDropDown to its parent); nothing
// for any other control.
void UserOpenDropDown(Hwnd split_button);
// Characters typed into an edit control at its caret, each through the
// control's procedure; false when any was refused.
bool UserType(Hwnd edit, std::wstring_view text);
// The edit control's whole text replaced by the view's editor.
void UserReplaceText(Hwnd edit, std::wstring_view text);
// A slider dragged to `position` (kept in its range).
void UserMoveSlider(Hwnd slider, int position);
// A slider's thumb held and moved to `position` (TB_THUMBTRACK); the drag
// ends with UserMoveSlider.
void UserDragSlider(Hwnd slider, int position);
// A combo item chosen.
void UserSelectItem(Hwnd combo, int index);
// A tab chosen: TCN_SELCHANGING, then TCN_SELCHANGE when it changed.
void UserSelectTab(Hwnd tab, int index);
// An up-down arrow pressed: UDN_DELTAPOS, then the position moves.
void UserStep(Hwnd updown, int delta);
// The dialog's close button (kWmClose).
void UserClose(Hwnd dialog);

}  // namespace win
