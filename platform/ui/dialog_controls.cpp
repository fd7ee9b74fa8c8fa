// The controls' messages by kind.
#include "platform/ui/dialog_controls.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

#include "platform/ui/tab_page_area.h"
#include "platform/win/code_page.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_messages.h"

namespace win {
namespace {

// Pins `value` to the closed range low..high. The callers here pass a low that is not above high;
// with the two crossed, the outer max would make low the answer.
int Clamp(int value, int low, int high) {
    return std::max(low, std::min(value, high));
}

// Puts `text` at the caret in place of the selection; false when the control
// refuses it (a number-only control and a non-digit, or the limit).
bool InsertText(Hwnd edit, std::wstring_view text) {
    // These flags carry the outcome out of the record's update, so the parent is told once the
    // change is complete and its handler reads the finished text. A refused non-digit tells the
    // parent nothing, a full control sends kEnMaxText, and an accepted edit sends kEnChange.
    bool taken = true;
    bool full = false;
    UpdateWindowRecord(edit, [&](WindowRecord& r) {
        // Empty text has no character that can fail this test, so deletions also work in a
        // number-only control.
        if ((r.style & kEsNumber) != 0 &&
            std::any_of(text.begin(), text.end(), [](wchar_t c) { return !std::iswdigit(c); })) {
            taken = false;
            return;
        }
        // The selection can run backwards, because kEmSetSel stores a start above the end as it
        // was given. Sorting the two keeps the length taken from them from wrapping below zero.
        const auto start = static_cast<std::size_t>(std::min(r.sel_start, r.sel_end));
        const auto end = static_cast<std::size_t>(std::max(r.sel_start, r.sel_end));
        // The limit is checked against what stays plus what comes in. With 10 characters, 4 of
        // them selected, and a limit of 10, 6 are kept: 4 new ones fit, while 5 are refused whole
        // and the old text stays.
        const std::size_t kept = r.text.size() - (end - start);
        if (kept + text.size() > r.limit) {
            taken = false;
            full = true;
            return;
        }
        r.text.replace(start, end - start, text);
        // Both ends move behind the new text, which drops the selection: replacing 2..5 with one
        // character leaves the caret at 3.
        r.sel_start = r.sel_end = static_cast<int>(start + text.size());
    });
    if (full) NotifyParent(edit, kEnMaxText);
    if (taken) NotifyParent(edit, kEnChange);
    return taken;
}

LResult EditMessage(Hwnd edit, Uint message, WParam wparam, LParam lparam) {
    switch (message) {
        case kWmChar: {
            const auto c = static_cast<wchar_t>(wparam);
            const WindowRecord r = RecordOf(edit);
            if (c == L'\b') {
                // Without a selection, backspace first stretches one over the character to the
                // left, and the empty insertion below deletes it. A caret at 3 becomes the
                // selection 2..3 and ends as a caret at 2. An existing selection is deleted as it
                // is.
                if (r.sel_start == r.sel_end && r.sel_start > 0)
                    UpdateWindowRecord(edit, [](WindowRecord& w) { --w.sel_start; });
                InsertText(edit, L"");
            } else if (c == L'\r') {
                // A line break is stored as two characters, and both count towards the limit. A
                // single-line control ignores the key.
                if ((r.style & kEsMultiline) != 0) InsertText(edit, L"\r\n");
            } else if (c >= L' ' || c == L'\t') {
                InsertText(edit, std::wstring_view(&c, 1));
            }
            return 0;
        }
        case kWmClear:
            InsertText(edit, L"");
            return 1;
        case kEmSetSel:
            UpdateWindowRecord(edit, [&](WindowRecord& r) {
                const int size = static_cast<int>(r.text.size());
                int start = static_cast<int>(static_cast<IntPtr>(wparam));
                int end = static_cast<int>(lparam);
                // A negative end is the text's end; a negative start drops the
                // selection and leaves the caret at the end.
                if (end < 0 || end > size) end = size;
                // This must follow the correction of `end`: -1 for both then puts the caret behind
                // the last character, while 0 and -1 select the whole text.
                if (start < 0) start = end;
                r.sel_start = std::min(start, size);
                r.sel_end = end;
            });
            return 1;
        case kEmGetSel: {
            const WindowRecord r = RecordOf(edit);
            // Either pointer may be null. The same pair also comes back packed in the result,
            // where each position has only 16 bits.
            if (wparam != 0) *reinterpret_cast<Dword*>(wparam) = static_cast<Dword>(r.sel_start);
            if (lparam != 0) *reinterpret_cast<Dword*>(lparam) = static_cast<Dword>(r.sel_end);
            return MakeLParam(r.sel_start, r.sel_end);
        }
        case kEmScrollCaret:
            return 1;
        case kEmLimitText:
            UpdateWindowRecord(edit, [&](WindowRecord& r) {
                // Zero asks for the largest limit, not for an empty control. Text already longer
                // than a new limit is not cut; the limit matters at the next insertion.
                r.limit = wparam != 0 ? static_cast<std::size_t>(wparam) : 0x7FFFFFFE;
            });
            return 0;
        case kEmGetLimitText:
            return static_cast<LResult>(RecordOf(edit).limit);
        default:
            return 0;
    }
}

LResult ComboMessage(Hwnd combo, Uint message, WParam wparam, LParam lparam) {
    // Starting from kCbErr lets the cases that need a valid index simply skip their work when it
    // is out of range.
    LResult result = kCbErr;
    UpdateWindowRecord(combo, [&](WindowRecord& r) {
        const auto count = static_cast<int>(r.items.size());
        const auto index = static_cast<int>(static_cast<IntPtr>(wparam));
        const bool valid = index >= 0 && index < count;
        switch (message) {
            case kCbAddString:
                r.items.push_back(ToWide(kCodePageShiftJis,
                                         lparam != 0 ? reinterpret_cast<const char*>(lparam) : ""));
                // `items` and `item_data` share their indexes, so each addition has to grow both
                // and a reset has to clear both; `valid` is checked against `items` alone.
                r.item_data.push_back(0);
                // `count` was read before the item was added, so it is the new item's index: 3
                // when three were there already.
                result = count;
                break;
            case kCbGetCount:
                result = count;
                break;
            case kCbGetCurSel:
                result = r.selection >= 0 ? r.selection : kCbErr;
                break;
            case kCbSetCurSel:
                // An index out of range, -1 included, clears the selection and answers kCbErr, so
                // a caller that clears it on purpose gets kCbErr too.
                r.selection = valid ? index : -1;
                result = valid ? index : kCbErr;
                break;
            case kCbGetLbTextLen:
                if (valid)
                    result =
                        static_cast<LResult>(ToNarrow(kCodePageShiftJis, r.items[index]).size());
                break;
            case kCbGetLbText:
                if (valid && lparam != 0) {
                    const std::string text = ToNarrow(kCodePageShiftJis, r.items[index]);
                    // The message carries no buffer size. The caller has to provide the bytes
                    // reported by kCbGetLbTextLen plus one for the terminator; that length counts
                    // Shift-JIS bytes, so a two-byte character adds 2.
                    std::memcpy(reinterpret_cast<char*>(lparam), text.c_str(), text.size() + 1);
                    result = static_cast<LResult>(text.size());
                }
                break;
            case kCbGetItemData:
                if (valid) result = r.item_data[index];
                break;
            case kCbSetItemData:
                if (valid) {
                    r.item_data[index] = lparam;
                    result = 1;
                }
                break;
            case kCbResetContent:
                r.items.clear();
                r.item_data.clear();
                r.selection = -1;
                result = 1;
                break;
            case kCbGetDroppedWidth:
                // Zero means that no width was set, and the control's own width is the answer.
                result = r.dropped_width != 0 ? r.dropped_width : r.rect.right - r.rect.left;
                break;
            case kCbSetDroppedWidth:
                r.dropped_width = index;
                result = index;
                break;
            default:
                result = 0;
                break;
        }
    });
    return result;
}

// Sliders, up-down controls and progress bars share a range and a position.
LResult RangeMessage(Hwnd control, Uint message, WParam wparam, LParam lparam) {
    LResult result = 0;
    // The kind has to be known before the number means anything: 0x0402 is kTbmGetRangeMax for a
    // slider but kPbmSetPos for a progress bar, and 0x0406 sets the range of both with differently
    // packed parameters.
    const ControlKind kind = RecordOf(control).kind;
    UpdateWindowRecord(control, [&](WindowRecord& r) {
        const int previous = r.position;
        if (kind == ControlKind::kSlider) {
            if (message == kTbmGetPos) result = r.position;
            if (message == kTbmGetRangeMin) result = r.range_min;
            if (message == kTbmGetRangeMax) result = r.range_max;
            if (message == kTbmSetRange) {
                // A slider's range arrives as two 16-bit halves of one parameter. The signed cast
                // restores negative ends: a low word of 0xFFF6 becomes -10.
                r.range_min = static_cast<std::int16_t>(LoWord(static_cast<WParam>(lparam)));
                r.range_max = static_cast<std::int16_t>(HiWord(static_cast<WParam>(lparam)));
            }
            if (message == kTbmSetPos) r.position = static_cast<int>(lparam);
        } else if (kind == ControlKind::kUpDown) {
            if (message == kUdmGetPos32) result = r.position;
            if (message == kUdmSetPos32) {
                r.position = static_cast<int>(lparam);
                result = previous;
            }
            if (message == kUdmSetRange32) {
                r.range_min = static_cast<int>(static_cast<IntPtr>(wparam));
                r.range_max = static_cast<int>(lparam);
            }
        } else {
            if (message == kPbmGetPos) result = r.position;
            if (message == kPbmSetPos) {
                r.position = static_cast<int>(static_cast<IntPtr>(wparam));
                result = previous;
            }
            if (message == kPbmSetRange32) {
                r.range_min = static_cast<int>(static_cast<IntPtr>(wparam));
                r.range_max = static_cast<int>(lparam);
            }
        }
        // This runs after every message, so a change of either the position or the range keeps the
        // two consistent: at 80, a new range of 0..50 moves the position to 50. Callers should
        // therefore set the range before the position. A range may be stored reversed, such as
        // 100..0, hence the min and max.
        r.position = Clamp(r.position, std::min(r.range_min, r.range_max),
                           std::max(r.range_min, r.range_max));
    });
    return result;
}

// The room a tab control's frame and strip of labels take from each side of
// its rectangle: as the window system's view measures its notebook, or
// without the view the strip of labels and the line under it as the
// toolkit's default theme draws them at 9 points.
Rect TabPageInsets(Hwnd tab) {
    // These values are the answer unless the call below overwrites them.
    Rect insets{2, 38, 2, 2};
    MeasureToolkitTabInsets(tab, &insets);
    return insets;
}

// Converts in place between the control's rectangle and its page's: zero shrinks the rectangle by
// the insets, non-zero grows it. With insets of 38 at the top and 2 elsewhere, 0,0,200,100 becomes
// 2,38,198,98, and the reverse call restores it.
LResult AdjustTabRect(Hwnd tab, WParam to_window, LParam lparam) {
    auto* rect = reinterpret_cast<Rect*>(lparam);
    if (rect == nullptr) return 0;
    const Rect insets = TabPageInsets(tab);
    const int sign = to_window != 0 ? -1 : 1;
    rect->left += sign * insets.left;
    rect->top += sign * insets.top;
    rect->right -= sign * insets.right;
    rect->bottom -= sign * insets.bottom;
    return 0;
}

LResult TabMessage(Hwnd tab, Uint message, WParam wparam, LParam lparam) {
    // Measuring may build toolkit widgets: outside the record's update.
    if (message == kTcmAdjustRect) return AdjustTabRect(tab, wparam, lparam);
    LResult result = -1;
    UpdateWindowRecord(tab, [&](WindowRecord& r) {
        const auto count = static_cast<int>(r.items.size());
        const auto index = static_cast<int>(static_cast<IntPtr>(wparam));
        switch (message) {
            case kTcmInsertItemA: {
                // An index past the end appends, and a negative one inserts at the front.
                const int at = Clamp(index, 0, count);
                r.items.insert(r.items.begin() + at,
                               ToWide(kCodePageShiftJis,
                                      lparam != 0 ? reinterpret_cast<const char*>(lparam) : ""));
                // The first tab inserted becomes the current one. Later insertions at or before
                // the current tab push its index up so that the same tab stays current: with 1
                // selected, inserting at 0 makes it 2.
                if (r.selection < 0)
                    r.selection = 0;
                else if (at <= r.selection && count > 0)
                    ++r.selection;
                result = at;
                break;
            }
            case kTcmGetItemCount:
                result = count;
                break;
            case kTcmGetCurSel:
                result = r.selection;
                break;
            case kTcmSetCurSel:
                // The answer is the tab that was current before. An index out of range answers -1
                // and keeps the current tab, unlike kCbSetCurSel, which clears the selection.
                result = r.selection;
                if (index >= 0 && index < count)
                    r.selection = index;
                else
                    result = -1;
                break;
            default:
                result = 0;
                break;
        }
    });
    return result;
}

// Rows are padded to the columns there are; a cell of a missing row or
// column is refused.
LResult ListViewMessage(Hwnd list, Uint message, WParam wparam, LParam lparam) {
    LResult result = 0;
    UpdateWindowRecord(list, [&](WindowRecord& r) {
        const auto rows = static_cast<int>(r.rows.size());
        const auto columns = static_cast<int>(r.columns.size());
        switch (message) {
            case kLvmInsertColumnA: {
                if (lparam == 0) return;
                const auto& column = *reinterpret_cast<const LvColumn*>(lparam);
                const int at = Clamp(static_cast<int>(static_cast<IntPtr>(wparam)), 0, columns);
                r.columns.insert(r.columns.begin() + at,
                                 {ToWide(kCodePageShiftJis, column.text), column.width});
                // Every existing row gets an empty cell at the new column's place, so its other
                // cells stay under their headings. A shorter row gets it at its end, since
                // inserting further out would be invalid.
                for (auto& row : r.rows)
                    row.insert(row.begin() + std::min(at, static_cast<int>(row.size())), L"");
                result = at;
                break;
            }
            case kLvmInsertItemA: {
                if (lparam == 0) return;
                const auto& item = *reinterpret_cast<const LvItem*>(lparam);
                const int at = Clamp(item.item, 0, rows);
                // A row has at least one cell even before any column exists, because its first
                // text is stored in cell 0.
                std::vector<std::wstring> row(static_cast<std::size_t>(std::max(columns, 1)));
                row[0] = ToWide(kCodePageShiftJis, item.text);
                r.rows.insert(r.rows.begin() + at, std::move(row));
                result = at;
                break;
            }
            case kLvmSetItemTextA: {
                const auto index = static_cast<int>(static_cast<IntPtr>(wparam));
                if (lparam == 0 || index < 0 || index >= rows) return;
                const auto& item = *reinterpret_cast<const LvItem*>(lparam);
                auto& row = r.rows[static_cast<std::size_t>(index)];
                if (item.sub_item < 0 || item.sub_item >= std::max(columns, 1)) return;
                // A row that is too short grows up to the cell asked for: one cell and a
                // `sub_item` of 2 make three, with the middle one empty.
                if (row.size() <= static_cast<std::size_t>(item.sub_item))
                    row.resize(static_cast<std::size_t>(item.sub_item) + 1);
                row[static_cast<std::size_t>(item.sub_item)] = ToWide(kCodePageShiftJis, item.text);
                result = 1;
                break;
            }
            case kLvmGetItemCount:
                result = rows;
                break;
            case kLvmDeleteAllItems:
                r.rows.clear();
                result = 1;
                break;
            default:
                break;
        }
    });
    return result;
}

}  // namespace

// The control's id and the code travel together in the first parameter and the control's handle in
// the second, so one handler can tell its controls apart. A control without a parent notifies
// nobody.
void NotifyParent(Hwnd control, Word code) {
    const Hwnd parent = GetParent(control);
    if (parent == nullptr) return;
    SendMessage(parent, kWmCommand, MakeWParam(GetDlgCtrlID(control), code),
                reinterpret_cast<LParam>(control));
}

// Messages common to controls are answered first, whatever the kind; the rest go to the handler of
// the control's kind, since kinds reuse the same numbers. Window text is passed here as wide
// characters, whereas combo items, tab labels and list cells arrive as Shift-JIS.
LResult ControlWindowProc(Hwnd control, Uint message, WParam wparam, LParam lparam) {
    switch (message) {
        case kWmSetText: {
            const auto* text = reinterpret_cast<const wchar_t*>(lparam);
            const ControlKind kind = RecordOf(control).kind;
            UpdateWindowRecord(control, [text](WindowRecord& r) {
                // Null counts as empty text. The text is stored as given, without the digit and
                // limit checks of InsertText, and the caret returns to the start.
                r.text = text != nullptr ? text : L"";
                r.sel_start = r.sel_end = 0;
            });
            // Setting an edit control's text from code notifies the parent just as typing does, so
            // a kEnChange handler that sets the same control's text is entered again.
            if (kind == ControlKind::kEdit) NotifyParent(control, kEnChange);
            return 1;
        }
        case kWmGetText: {
            if (wparam == 0 || lparam == 0) return 0;
            const std::wstring text = RecordOf(control).text;
            // `wparam` is the buffer's size in characters with the terminator, and the zero check
            // above keeps this subtraction from wrapping. "hello" into a buffer of 4 gives "hel"
            // and the answer 3.
            const std::size_t copied = std::min<std::size_t>(text.size(), wparam - 1);
            auto* out = reinterpret_cast<wchar_t*>(lparam);
            std::wmemcpy(out, text.data(), copied);
            out[copied] = L'\0';
            return static_cast<LResult>(copied);
        }
        case kWmGetTextLength:
            return static_cast<LResult>(RecordOf(control).text.size());
        case kWmSetFont:
            UpdateWindowRecord(control, [wparam](WindowRecord& r) { r.font = wparam; });
            return 0;
        case kWmGetFont:
            return static_cast<LResult>(RecordOf(control).font);
        case kBmGetCheck:
            return RecordOf(control).checked ? 1 : 0;
        case kBmSetCheck:
            UpdateWindowRecord(control, [wparam](WindowRecord& r) { r.checked = wparam != 0; });
            return 0;
        case kBmSetStyle:
            UpdateWindowRecord(control, [wparam](WindowRecord& r) {
                // Only the two button kinds can turn into each other; a check box or another
                // control keeps its kind and style.
                if (r.kind != ControlKind::kPushButton && r.kind != ControlKind::kSplitButton)
                    return;
                const auto type = static_cast<Dword>(wparam) & kBsTypeMask;
                r.kind =
                    type == kBsSplitButton ? ControlKind::kSplitButton : ControlKind::kPushButton;
                // Kind and style change together, because UserOpenDropDown goes by the kind. Only
                // the type bits are replaced: 0x50010001 with type 0x000C becomes 0x5001000C.
                r.style = (r.style & ~kBsTypeMask) | type;
            });
            return 0;
        default:
            break;
    }
    switch (RecordOf(control).kind) {
        case ControlKind::kEdit:
            return EditMessage(control, message, wparam, lparam);
        case ControlKind::kCombo:
            return ComboMessage(control, message, wparam, lparam);
        case ControlKind::kSlider:
        case ControlKind::kUpDown:
        case ControlKind::kProgress:
            return RangeMessage(control, message, wparam, lparam);
        case ControlKind::kTab:
            return TabMessage(control, message, wparam, lparam);
        case ControlKind::kListView:
            return ListViewMessage(control, message, wparam, lparam);
        default:
            return 0;
    }
}

}  // namespace win
