// The grid menu's input: hit tests, pointer drags, wheel and key rules, the
// execution of input codes, selection, hover balloons and pointer warps.
#include <algorithm>
#include <cmath>

#include "app/frame_function.h"
#include "app/mouse_cursor.h"
#include "app/settings_values.h"
#include "core/input_device.h"
#include "platform/win/window_keys.h"
#include "ui/critical_section.h"
#include "ui/grid_menu.h"
#include "ui/widgets.h"

namespace menu2 {
namespace {

// How far the pointer may move from a press before it counts as a drag.
constexpr std::int32_t kDragDistance = 4;
// Wheel-up at the top of a wrapping menu wraps only after this pause.
constexpr double kWheelWrapPause = 0.3;

// Header column cells cannot be told from kHitNothing, as both are -1. This works because HitTest
// adds a non-negative offset to the first visible column and so yields only ordinary columns.
bool IsCell(const CMenu2::hit_t& hit) {
    return hit.code >= 0;
}

bool Held(int virtual_key) {
    return (vessik::core::input_device().key_state(virtual_key, false) & 0x80) != 0;
}
bool PadHeld(int button) {
    return (vessik::core::input_device().pad_button_state(button, false) & 0x80) != 0;
}

}  // namespace

// A release that finds no drag returns before it can fire, so dropping the state is enough to
// cancel a click or a thumb drag.
void CMenu2::EndDrag() {
    drag_.reset();
}

// Writes the cell only when it answers true.
bool CMenu2::PressedCell(GridT& cell) const {
    if (!drag_ || !drag_->pressed || drag_->button != kInputPrimaryClick) return false;
    cell = drag_->press_cell;
    return true;
}

// The visible cell area is tested first, and bars and buttons only for points outside it. With
// allow_outside, a point inside the area that hits no cell, or whose cell hit_filter refuses, also
// comes back as kHitOutside.
CMenu2::hit_t CMenu2::HitTest(float x, float y, bool allow_outside) {
    // During a glide nothing is hit, not even kHitOutside; the hover update is requested so that
    // the pointer is looked at again.
    if (app::CursorGliding()) {
        CWidgets::GetInstance().RequestHoverUpdate();
        return {};
    }
    Validate();
    if (x >= visible_.left && x < visible_.right && y >= visible_.top && y < visible_.bottom) {
        // In signed range and bound-checked: a zero cell size or a quotient
        // outside the grid is no hit.
        const float qx = (x - origin_x_) / cell_w_;
        const float qy = (y - origin_y_) / cell_h_;
        // The divisions above may give infinity or NaN for a zero cell size, and this test drops
        // those. The 1e9 bound keeps the casts inside the int32 range, with room to add the first
        // visible cell.
        if (cell_w_ > 0 && cell_h_ > 0 && std::isfinite(qx) && std::isfinite(qy) && qx >= 0 &&
            qy >= 0 && qx < 1e9f && qy < 1e9f) {
            // With origin 20, cell width 100 and first visible column 3, x = 250 gives 2.3, which
            // truncates to 2 and names column 5.
            const GridT cell{static_cast<std::int32_t>(qx) + first_.column,
                             static_cast<std::int32_t>(qy) + first_.row};
            // The row is checked against the grid's row count, not this column's own, so a hit may
            // name a cell without an item. Callers must check GetItem for null.
            if (cell.column < ColumnCount() && cell.row < row_count_) {
                bool counts = true;
                if (hit_filter) {
                    const rect_f rect = CellRect(cell);
                    counts = hit_filter(*this, cell, rect, x, y);
                }
                if (counts) return {cell.column, cell.row};
            }
        }
    } else {
        // The decorations must be in their current place before they are hit-tested.
        PlaceDecorations();
        // The shown flag is tested before the appearance is dereferenced, so a shown button must
        // have one. The same holds for the bars below.
        for (int button = 0; button < 4; ++button)
            if (buttons_allowed && button_shown_[button] &&
                buttons_[button].appearance->HitTest(x, y))
                return {kHitButton, button};
        for (int bar = 0; bar < 2; ++bar) {
            if (!bars_allowed || !bar_shown_[bar]) continue;
            CStandardScrollBarAppearance& appearance = *bars_[bar].appearance;
            DrawParameter& parameter = bars_[bar].parameter;
            // The thumb is asked before the two track parts, so it wins wherever they overlap.
            if (appearance.HitTest(0, parameter, x, y)) return {kHitThumb, bar};
            if (appearance.HitTest(3, parameter, x, y)) return {kHitTrackAfter, bar};
            if (appearance.HitTest(2, parameter, x, y)) return {kHitTrackBefore, bar};
        }
    }
    return allow_outside ? hit_t{kHitOutside, 0} : hit_t{};
}

// The balloon hook is asked once per change of cell, not on each pointer event. The old balloon is
// reset first, and the new cell is stored before the hook runs, so a nested call for the same cell
// returns at once.
void CMenu2::UpdateHover(const GridT& cell) {
    if (cell == hover_.cell) return;
    hover_.Reset();
    hover_.cell = cell;
    if (!balloon) return;
    const CMenu2Item* item = cell.column >= 0 ? GetItem(cell) : nullptr;
    if (item == nullptr) return;
    const rect_f rect = CellRect(cell);
    const CMenu2Item::SBalloonParam parameter{item,
                                              static_cast<std::uint8_t>(CursorState()),
                                              rect.left,
                                              rect.top,
                                              rect.right - rect.left,
                                              rect.bottom - rect.top};
    std::uint32_t id = 0;
    CallHook([&](CMenu2& self) { id = balloon(self, parameter); });
    hover_.balloon = id;
}

// Hover and on_pointer_move run before the check for a taken event, so they see pointer events
// that another widget has already claimed. Only after that does the event go to the thumb drag,
// the pointer rules or the button rules.
std::uint32_t CMenu2::Input(const SInput& event, std::uint32_t seen) {
    const bool resent = (event.flags & kEventPointerResent) != 0;
    const float px = static_cast<float>(event.x), py = static_cast<float>(event.y);
    if (event.code == kInputPointer) {
        if (balloon && ((seen & kResultSeen) == 0 || resent)) {
            const hit_t hit = HitTest(px, py, false);
            UpdateHover(IsCell(hit) ? GridT{hit.code, hit.index} : GridT{-1, 0});
        }
        if (on_pointer_move) {
            const hit_t hit = HitTest(px, py, false);
            // The kind passed to the hook is 1 for a cell, 2 for a bar or button and 0 for
            // neither.
            const int kind = IsCell(hit)                                          ? 1
                             : (hit.code < kHitNothing && hit.code >= kHitButton) ? 2
                                                                                  : 0;
            const GridT cell = IsCell(hit) ? GridT{hit.code, hit.index} : GridT{-1, 0};
            bool go = true;
            CallHook([&](CMenu2& self) { go = on_pointer_move(self, px, py, cell, kind); });
            // A refusal by the hook ends the press, so its release chooses nothing. A thumb drag
            // first scrolls back to the cursor, so the view is not left away from it.
            if (!go) {
                if (drag_ && drag_->hit.code == kHitThumb) ScrollIntoView(cursor_);
                EndDrag();
                return seen;
            }
        }
    }
    // When another widget took the event, the press here is dropped. Pointer events pass on
    // unchanged, while other events are also marked consumed.
    if (seen & kResultTaken) {
        EndDrag();
        return event.code == kInputPointer ? seen : seen | kResultConsumed | kResultTaken;
    }
    if (event.code == kInputPointer) {
        // A thumb drag gets the pointer wherever it is, with no hit test, so it goes on when the
        // pointer slips off the bar.
        if (drag_ && drag_->hit.code == kHitThumb) return ThumbDrag(event, seen);
        return PointerInput(event, seen);
    }
    return ButtonInput(event, seen);
}

// Without a press the pointer moves the cursor to the cell below it. During a press the cursor
// stays put, and only the pressed cell reports the pointer as over. A resent event takes the first
// path even during a press, but never moves the cursor.
std::uint32_t CMenu2::PointerInput(const SInput& event, std::uint32_t seen) {
    const bool resent = (event.flags & kEventPointerResent) != 0;
    const float px = static_cast<float>(event.x), py = static_cast<float>(event.y);
    hit_t hit = HitTest(px, py, false);
    if (!drag_ || resent) {
        if (hit.code == kHitNothing) return seen;
        // An event already seen elsewhere raises this menu if it hits something. The hit is then
        // taken again, since the first one dates from before the raise.
        if ((seen & kResultSeen) && !resent) {
            CWidgets::GetInstance().BringToFront(this);
            CWidgets::GetInstance().RequestHoverUpdate();
            hit = HitTest(px, py, false);
            if (hit.code == kHitNothing) return seen;
        }
        if (!IsCell(hit)) return seen | kResultPointerOver;
        const GridT cell{hit.code, hit.index};
        const CMenu2Item* item = GetItem(cell);
        // An item that cannot be selected neither takes the cursor nor counts as under the
        // pointer.
        if (item != nullptr && (item->flags & CMenu2Item::kNotSelectable)) return seen;
        if (!resent) SetCursor(cell, true);
        // The item is looked up afresh after the cursor move instead of reusing the earlier
        // pointer. A cell without an item still counts as under the pointer.
        item = GetItem(cell);
        if (item == nullptr || (item->flags & CMenu2Item::kPointerNotOver) == 0)
            seen |= kResultPointerOver;
        return seen;
    }
    if (IsCell(hit) && GridT{hit.code, hit.index} == drag_->press_cell) {
        if (cursor_appearance_) cursor_appearance_->MarkDirty();
        const CMenu2Item* item = GetItem(drag_->press_cell);
        if (drag_->pressed && (item == nullptr || (item->flags & CMenu2Item::kPointerNotOver) == 0))
            seen |= kResultPointerOver;
    }
    return seen;
}

// The drag moves the cursor by whole cells and lets the view follow it, rather than setting a free
// scroll offset. Bar 0 is the vertical one here, unlike scrollable_, which lists horizontal first.
std::uint32_t CMenu2::ThumbDrag(const SInput& event, std::uint32_t seen) {
    const int bar = drag_->hit.index;
    bar_slot_t& slot = bars_[static_cast<std::size_t>(bar)];
    const rect_f thumb = slot.appearance->PartRect(0, slot.parameter);
    const float factor = slot.appearance->LengthFactor();
    const float content = bar == 0 ? content_h_ : content_w_;
    const float view = bar == 0 ? view_h_ : view_w_;
    // The visible share of the content, limited to 1. When everything fits, it is 1, the travel
    // below becomes 0, and the drag moves nothing instead of dividing by zero.
    const float page = content > 0 ? std::clamp(view / content, 0.0f, 1.0f) : 1.0f;
    // The shell has no interface scale of its own yet: 1.
    const float travel = factor * 1.0f * slot.length * (1 - page);
    const float across = bar == 0 ? static_cast<float>(event.x) - (thumb.left + thumb.right) * 0.5f
                                  : static_cast<float>(event.y) - (thumb.top + thumb.bottom) * 0.5f;
    // More than 96 px across the bar, the cursor and scroll recorded at the press come back. The
    // drag itself stays alive, so returning within reach resumes it from the same starting point.
    if (std::fabs(across) > kThumbDragReach) {
        SetCursor(drag_->cursor, false);
        SetScrollPosition(drag_->target_x, drag_->target_y);
        return seen | kResultTaken;
    }
    const float along =
        static_cast<float>(bar == 0 ? event.y - drag_->press_y : event.x - drag_->press_x);
    // With content 1000, view 250, slot length 200 and factor 1, the travel is 150 px. A drag of
    // 30 px then gives 30 x 750 / 150 = 150 px of content, which is 6 cells of 25 px.
    const float offset = travel > 0 ? along * (content - view) / travel : 0.0f;
    const float cell = bar == 0 ? cell_h_ : cell_w_;
    std::int32_t cells = cell > 0 ? static_cast<std::int32_t>(std::round(offset / cell)) : 0;
    // The translator stands in for the filter here when both are set; only one of them is asked.
    const InputHook& hook = input_translator ? input_translator : input_filter;
    if (hook && cells != 0) {
        const std::int32_t code =
            bar == 0 ? (cells > 0 ? kInputDown : kInputUp) : (cells > 0 ? kInputRight : kInputLeft);
        // The hook is asked once per cell, as if each were a single pointer step. Answers of 0 or
        // the same code count, others refuse the step: a drag of 5 cells with 2 refused moves 3.
        std::int32_t counted = 0;
        for (std::int32_t i = 0; i < std::abs(cells); ++i) {
            std::int32_t answer = 0;
            CallHook([&](CMenu2& self) { answer = hook(self, code, false, true, false); });
            if (answer == 0 || answer == code) ++counted;
        }
        cells = cells > 0 ? counted : -counted;
    }
    // The target is counted from the cursor at the press, not the current one, because the offset
    // is also measured from the press. Otherwise each pointer event would add the whole distance
    // again.
    GridT target = drag_->cursor;
    (bar == 0 ? target.row : target.column) += cells;
    SetCursor(target, false);
    // Scrolls to the cursor as SetCursor left it, which need not be the target.
    ScrollIntoView(cursor_);
    if (cursor_appearance_) cursor_appearance_->MarkDirty();
    return seen | kResultConsumed | kResultTaken | kResultPointerOver;
}

// Reads the devices' present state, not the event, so ButtonInput can tell whether a decide or
// cancel code is backed by a key or pad button that is down.
bool CMenu2::KeyHeld(bool decide) const {
    if (decide) return Held(win::kVkReturn) || Held(0xC3) || PadHeld(0);
    return Held(win::kVkEscape) || Held(win::kVkBack) || Held(win::kVkSpace) || PadHeld(1);
}

// Turns a click, wheel step or key into one input code, passes it through the repeat limit, the
// filter, the built-in mapping and the translator, then executes it. Each way out marks the event
// consumed and taken, even when it does nothing.
std::uint32_t CMenu2::ButtonInput(const SInput& event, std::uint32_t seen) {
    constexpr std::uint32_t kDone = kResultConsumed | kResultTaken;
    std::int32_t code = event.code;
    const bool pressed = (event.flags & kEventPressed) != 0;
    // Compared with the whole mask, so all bits of kEventRepeated must be set.
    const bool repeat = (event.flags & kEventRepeated) == kEventRepeated;
    bool pointer = false;
    // Once set, moved lasts until the press ends. An offset of 4 px on either axis is still a
    // click, 5 px is a drag. The distance is checked on button events, not on pointer moves.
    if (drag_ && !drag_->moved &&
        (std::abs(event.x - drag_->press_x) > kDragDistance ||
         std::abs(event.y - drag_->press_y) > kDragDistance))
        drag_->moved = true;
    if (code == kInputPrimaryClick || code == kInputSecondaryClick) {
        const bool primary = code == kInputPrimaryClick;
        const bool anywhere = primary ? decide_anywhere : cancel_anywhere;
        const hit_t hit =
            HitTest(static_cast<float>(event.x), static_cast<float>(event.y), anywhere);
        if (pressed) {
            if (repeat && IsCell(hit)) return seen | kDone;
            if (!repeat) {
                // Records the cursor and scroll target along with the press, which is what
                // ThumbDrag counts from and restores.
                drag_ = std::make_unique<drag_t>();
                drag_->pressed = IsCell(hit);
                if (IsCell(hit)) drag_->press_cell = {hit.code, hit.index};
                drag_->press_x = event.x;
                drag_->press_y = event.y;
                drag_->hit = hit;
                drag_->button = code;
                drag_->cursor = cursor_;
                drag_->target_x = target_x_;
                drag_->target_y = target_y_;
                // A secondary press on a thumb forgets the hit, so pointer moves do not start a
                // thumb drag.
                if (!primary && hit.code == kHitThumb) drag_->hit = {};
            }
            // Repeats act only while the pointer is still on the part first pressed. Holding the
            // button on a track therefore stops paging once the thumb arrives under the pointer.
            if (!primary || (repeat && (!drag_ || !(drag_->hit == hit)))) return seen | kDone;
            std::int32_t action = 0;
            if (hit.code == kHitButton) {
                // Must follow the button index order from HitTest: up, left, down, right.
                static constexpr std::int32_t kButtonCodes[4] = {kInputUp, kInputLeft, kInputDown,
                                                                 kInputRight};
                action = kButtonCodes[hit.index];
            } else if (hit.code == kHitTrackBefore) {
                action = hit.index == 0 ? kInputPageUp : kInputShiftPageUp;
            } else if (hit.code == kHitTrackAfter) {
                action = hit.index == 0 ? kInputPageDown : kInputShiftPageDown;
            }
            // The action stays 0 for a press on a cell, a thumb or nothing; such a press is only
            // recorded, and its effect comes with the release.
            if (action != 0) Execute(action, repeat, true);
            return seen | kDone;
        }
        // A release without a press here, or of a different button than the recorded one, is
        // swallowed.
        if (!drag_ || drag_->button != code) return seen | kDone;
        bool fire = false;
        if (drag_->hit.code == kHitThumb) {
            ScrollIntoView(cursor_);
        } else {
            // A click fires only when it is released on the cell it pressed, the cursor is there
            // too and the cell has an item. With row_cursor, being in the same row is enough.
            if (!anywhere && IsCell(hit) && drag_->hit == hit) {
                const GridT cell{hit.code, hit.index};
                const bool on = row_cursor ? cursor_.row == cell.row : cursor_ == cell;
                fire = on && GetItem(cell) != nullptr;
            }
            // With the anywhere option, press and release need not share a cell, but the pointer
            // must not have moved. A primary click on a bar or button still does not decide, while
            // a secondary click cancels wherever it lands.
            if (anywhere && !drag_->moved && (!primary || IsCell(hit) || hit.code == kHitOutside))
                fire = true;
        }
        // The press ends before the code is executed, so hooks called from here on find no pressed
        // cell.
        EndDrag();
        if (!fire) return seen | kDone;
        code = primary ? kInputDecide : kInputCancel;
        pointer = true;
    } else if (code == kInputWheelUp || code == kInputWheelDown) {
        // A wheel step acts on its press; the matching release is swallowed.
        if (!pressed) return seen | kDone;
        pointer = true;
    } else if (!pressed) {
        return seen | kDone;
    }
    if (repeat) {
        const CMenu2Item* item = code == kInputDecide ? GetCursorItem() : nullptr;
        // Only codes from 1 to repeat_limit may repeat, and the item under the cursor can refuse a
        // repeated decide.
        if (code < 1 || code > repeat_limit ||
            (item != nullptr && (item->flags & CMenu2Item::kNoDecideRepeat)))
            return seen | kDone;
    }
    bool skip = false;
    // Clicks are exempt from the key requirement. A refused code becomes -1 and skips the filter
    // and mapping, but the translator below still sees it and may replace it.
    if (!pointer && ((code == kInputDecide && decide_needs_key && !KeyHeld(true)) ||
                     (code == kInputCancel && cancel_needs_key && !KeyHeld(false)))) {
        code = -1;
        skip = true;
    }
    if (!skip) {
        std::int32_t filtered = 0;
        if (input_filter)
            CallHook(
                [&](CMenu2& self) { filtered = input_filter(self, code, repeat, pointer, false); });
        // An answer of 0 keeps the code. Any other answer replaces it and also switches off the
        // single-column mapping below.
        if (filtered != 0) {
            code = filtered;
        } else if (ColumnCount() <= 1) {
            // With one column, sideways moves have nowhere to go, so they become their vertical
            // counterparts: left and right page up and down.
            switch (code) {
                case kInputLeft:
                case kInputShiftPageUp:
                    code = kInputPageUp;
                    break;
                case kInputRight:
                case kInputShiftPageDown:
                    code = kInputPageDown;
                    break;
                case kInputKeepLeft:
                    code = kInputKeepUp;
                    break;
                case kInputKeepRight:
                    code = kInputKeepDown;
                    break;
                case kInputShiftHome:
                    code = kInputHome;
                    break;
                case kInputShiftEnd:
                    code = kInputEnd;
                    break;
                default:
                    break;
            }
        }
        if (code == kInputWheelUp || code == kInputWheelDown) {
            const bool up = code == kInputWheelUp;
            const double now = app::frame_clock();
            const GridT at = GetCursor();
            // The max keeps the last row at 0 for an empty menu instead of -1.
            const bool at_end = up ? at.row == 0 : at.row == std::max(1, row_count_) - 1;
            code = up ? kInputUp : kInputDown;
            if (wrap_rows && at_end) {
                // The sign of last_wheel_time_ holds the direction, negative for up. With the last
                // step up at 10.0, another at 10.2 on the top row is dropped. The time is stored
                // even for dropped steps, so a steady spin does not wrap, but a step at 10.6 does.
                const bool same = up ? last_wheel_time_ < 0 : last_wheel_time_ > 0;
                if (same && now - std::fabs(last_wheel_time_) <= kWheelWrapPause) code = -1;
            }
            last_wheel_time_ = up ? -now : now;
            // From here the step counts as a key move, so Execute warps the pointer along with the
            // cursor.
            pointer = false;
        }
    }
    // The translator has the last word: it sees the mapped code, including -1 for a dropped one,
    // and 0 leaves it as it is.
    if (input_translator) {
        std::int32_t translated = 0;
        CallHook([&](CMenu2& self) {
            translated = input_translator(self, code, repeat, pointer, false);
        });
        if (translated != 0) code = translated;
    }
    Execute(code, repeat, pointer);
    return seen | kDone;
}

// Moves answer whether the cursor moved, while focus changes, decide and cancel answer true
// regardless. Moves made by the pointer do not warp it, since that would pull it from under the
// user's hand.
bool CMenu2::Execute(std::int32_t code, bool repeat, bool pointer) {
    const bool warp = !pointer;
    switch (code) {
        case kInputUp:
            // A repeated code does not wrap, so a held key stops at the end and a new press is
            // needed to go round.
            return (wrap_rows && !repeat) ? WrapUp(1, warp) : MoveUp(1, warp, false, true);
        case kInputDown:
            return (wrap_rows && !repeat) ? WrapDown(1, warp) : MoveDown(1, warp, false, true);
        case kInputLeft:
            return (wrap_columns && !repeat) ? WrapLeft(1, warp) : MoveLeft(1, warp, false);
        case kInputRight:
            return (wrap_columns && !repeat) ? WrapRight(1, warp) : MoveRight(1, warp, false);
        case kInputKeepUp:
            return MoveUp(1, warp, true, false);
        case kInputKeepDown:
            return MoveDown(1, warp, true, false);
        case kInputKeepLeft:
            return MoveLeft(1, warp, true);
        case kInputKeepRight:
            return MoveRight(1, warp, true);
        case kInputPageUp:
            return MoveUp(PageSize().row, warp, true, false);
        case kInputPageDown:
            return MoveDown(PageSize().row, warp, true, false);
        case kInputShiftPageUp:
            return MoveLeft(PageSize().column, warp, true);
        case kInputShiftPageDown:
            return MoveRight(PageSize().column, warp, true);
        case kInputHome:
            // A step of the whole row count is enough to reach the first row from any row; End and
            // the two column codes work the same way.
            return MoveUp(row_count_, warp, false, false);
        case kInputEnd:
            return MoveDown(row_count_, warp, false, false);
        case kInputShiftHome:
            return MoveLeft(ColumnCount(), warp, false);
        case kInputShiftEnd:
            return MoveRight(ColumnCount(), warp, false);
        case kInputPrevious:
        case kInputNext: {
            CWidgets& widgets = CWidgets::GetInstance();
            CWidget* focused =
                code == kInputNext ? widgets.FocusNext(this) : widgets.FocusPrev(this);
            // The cast gives null when the focused widget is no grid menu or there is none. The
            // pointer follows only when the change did not come from it.
            if (auto* menu = dynamic_cast<CMenu2*>(focused); menu != nullptr && !pointer)
                menu->WarpPointer(false, true);
            return true;
        }
        case kInputDecide: {
            const GridT cell = GetCursor();
            // With decide_anywhere the hook gets no cell, since the click need not have been on
            // one. Cancel follows the same rule with its own option.
            Select(true, decide_anywhere ? nullptr : &cell, pointer);
            return true;
        }
        case kInputCancel: {
            const GridT cell = GetCursor();
            Select(false, cancel_anywhere ? nullptr : &cell, pointer);
            return true;
        }
        default:
            return false;
    }
}

// Items can turn the cell into null by flag, separately for decide and cancel, so on_select must
// expect null. The cell pointer may refer to a local of Execute and must not be kept after the
// call.
void CMenu2::Select(bool decide, const GridT* cell, bool pointer) {
    if (!on_select) return;
    if (cell != nullptr) {
        const CMenu2Item* item = GetItem(*cell);
        const std::int32_t no_cell =
            decide ? CMenu2Item::kDecidePassesNoCell : CMenu2Item::kCancelPassesNoCell;
        if (item != nullptr && (item->flags & no_cell)) cell = nullptr;
    }
    CallHook([&](CMenu2& self) { on_select(self, decide, cell, pointer); });
}

bool CMenu2::WarpPointer(bool force, bool immediate) {
    const bool glide = settings_values().CursorAutoMove != 0;
    // Without gliding, a request that is not immediate does nothing, even with force set. It still
    // answers true and leaves pointer_warp_request untouched.
    if (!immediate && !glide) return true;
    ResolveAutoSizes();
    Validate();
    rect_f rect = CellRect(cursor_);
    rect_f clipped = rect;
    clipped.left = std::max(rect.left, visible_.left);
    clipped.right = std::min(rect.right, visible_.right);
    clipped.top = std::max(rect.top, visible_.top);
    clipped.bottom = std::min(rect.bottom, visible_.bottom);
    // A cursor cell scrolled out of view leaves an empty range on that axis. The first visible
    // cell's place is used instead, so the pointer still lands inside the menu.
    if (clipped.left >= clipped.right) {
        clipped.left = visible_.left;
        clipped.right = visible_.left + cell_w_;
    }
    if (clipped.top >= clipped.bottom) {
        clipped.top = visible_.top;
        clipped.bottom = visible_.top + cell_h_;
    }
    const float middle_x = (clipped.left + clipped.right) * 0.5f;
    const float middle_y = (clipped.top + clipped.bottom) * 0.5f;
    // Aims 6 px left of the right edge, or at the middle of a narrower cell. A cell from 100 to
    // 300 gives 294, one from 100 to 108 gives 104.
    const auto x = static_cast<int>(std::max(middle_x, clipped.right - 6));
    // Aims 3 px above the bottom edge, but not above the middle and at most 1 px from the bottom:
    // a cell from 40 to 64 gives 61, one from 40 to 44 gives 42.
    const auto y =
        static_cast<int>(std::min(clipped.bottom - 1, std::max(clipped.bottom - 3, middle_y)));
    // Jumps at once when forced or when gliding is switched off; otherwise the point becomes the
    // target of a glide.
    if (force || (immediate && !glide)) {
        app::WarpCursorToClient(x, y);
        app::SetCursorTarget(-1, -1);
    } else {
        app::SetCursorTarget(x, y);
    }
    app::ResetCursorMotion();
    pointer_warp_request = 0;
    return true;
}

}  // namespace menu2
