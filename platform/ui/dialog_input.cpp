// Player actions as notifications.
#include "platform/ui/dialog_input.h"

#include "platform/ui/dialog_controls.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_messages.h"

namespace win {
namespace {

// Fills in the header and returns the parent's answer, which callers may treat as a veto. The
// header belongs to the caller and need only live until this call returns.
LResult Notify(Hwnd control, Uint code, NmHdr* header) {
    header->from = control;
    header->id = static_cast<std::uintptr_t>(GetDlgCtrlID(control));
    header->code = code;
    return SendMessage(GetParent(control), kWmNotify, header->id, reinterpret_cast<LParam>(header));
}

bool Usable(Hwnd control) {
    return IsWindow(control) && IsWindowEnabled(control) != 0;
}

}  // namespace

void UserClick(Hwnd control) {
    if (!Usable(control)) return;
    const ControlKind kind = RecordOf(control).kind;
    if (kind == ControlKind::kLink) {
        NmHdr header;
        Notify(control, kNmClick, &header);
        return;
    }
    // The mark flips before the parent hears of the click, so its handler reads the new state.
    if (kind == ControlKind::kCheckBox)
        SendMessage(control, kBmSetCheck, RecordOf(control).checked ? 0 : 1, 0);
    NotifyParent(control, kBnClicked);
}

void UserOpenDropDown(Hwnd split_button) {
    if (!Usable(split_button) || RecordOf(split_button).kind != ControlKind::kSplitButton) return;
    NmHdr header;
    Notify(split_button, kBcnDropDown, &header);
}

bool UserType(Hwnd edit, std::wstring_view text) {
    if (!Usable(edit)) return false;
    bool all = true;
    for (wchar_t c : text) {
        const std::wstring before = RecordOf(edit).text;
        SendMessage(edit, kWmChar, static_cast<WParam>(c), 1);
        // ControlWindowProc answers kWmChar with 0 whether or not the character was taken, so a
        // refusal is recognised by the text staying the same. Backspace is exempt, as it may have
        // nothing to delete.
        if (RecordOf(edit).text == before && c != L'\b') all = false;
    }
    return all;
}

void UserReplaceText(Hwnd edit, std::wstring_view text) {
    if (!Usable(edit)) return;
    // 0 and -1 select the whole text, so the first character accepted replaces all of it and the
    // others follow.
    SendMessage(edit, kEmSetSel, 0, -1);
    UserType(edit, text);
}

void UserMoveSlider(Hwnd slider, int position) {
    if (!Usable(slider)) return;
    SendMessage(slider, kTbmSetPos, 1, position);
    const Dword vertical = 0x0002;  // TBS_VERT
    const Uint message = (RecordOf(slider).style & vertical) != 0 ? kWmVScroll : kWmHScroll;
    // Read back after the move because the control clamps it: asking for 150 in a range of 0..100
    // reports 100 to the parent.
    const int now = RecordOf(slider).position;
    const Hwnd parent = GetParent(slider);
    SendMessage(parent, message, MakeWParam(kTbThumbPosition, now),
                reinterpret_cast<LParam>(slider));
    SendMessage(parent, message, MakeWParam(kTbEndTrack, 0), reinterpret_cast<LParam>(slider));
}

void UserDragSlider(Hwnd slider, int position) {
    if (!Usable(slider)) return;
    SendMessage(slider, kTbmSetPos, 1, position);
    const Dword vertical = 0x0002;  // TBS_VERT
    const Uint message = (RecordOf(slider).style & vertical) != 0 ? kWmVScroll : kWmHScroll;
    SendMessage(GetParent(slider), message, MakeWParam(kTbThumbTrack, RecordOf(slider).position),
                reinterpret_cast<LParam>(slider));
}

void UserSelectItem(Hwnd combo, int index) {
    if (!Usable(combo)) return;
    // A refused index ends here, without a notification.
    if (SendMessage(combo, kCbSetCurSel, static_cast<WParam>(index), 0) == kCbErr) return;
    NotifyParent(combo, kCbnSelChange);
}

void UserSelectTab(Hwnd tab, int index) {
    if (!Usable(tab)) return;
    const LResult count = SendMessage(tab, kTcmGetItemCount, 0, 0);
    // Choosing the current tab again sends nothing, so handlers run only for a real change.
    if (index < 0 || index >= count || SendMessage(tab, kTcmGetCurSel, 0, 0) == index) return;
    NmHdr header;
    // A non-zero answer to TCN_SELCHANGING keeps the current tab.
    if (Notify(tab, kTcnSelChanging, &header) != 0) return;
    SendMessage(tab, kTcmSetCurSel, static_cast<WParam>(index), 0);
    Notify(tab, kTcnSelChange, &header);
}

void UserStep(Hwnd updown, int delta) {
    if (!Usable(updown)) return;
    NmUpDown change;
    change.pos = RecordOf(updown).position;
    change.delta = delta;
    // The parent may refuse the step with a non-zero answer or alter `change` through the header's
    // address, as `hdr` is the first member. The sum below is therefore taken afterwards, and the
    // control clamps it: 98 plus 5 with a maximum of 100 ends at 100.
    if (Notify(updown, kUdnDeltaPos, &change.hdr) != 0) return;
    SendMessage(updown, kUdmSetPos32, 0, change.pos + change.delta);
}

void UserClose(Hwnd dialog) {
    if (IsWindow(dialog)) SendMessage(dialog, kWmClose, 0, 0);
}

}  // namespace win
