// Copying, moving and deleting slots in the save and load menus: the
// operation column, the operation runner with its questions and answers,
// the Delete key and dragging a row with the left mouse button.
#include "scenario/saves/slot_dragging.h"

#include <cmath>

#include "app/frame_hooks.h"
#include "app/mouse_cursor.h"
#include "app/shell_sound.h"
#include "core/input_device.h"
#include "core/shell.h"
#include "platform/win/format.h"
#include "platform/win/window_keys.h"
#include "scenario/player/message_box.h"
#include "scenario/saves/save_load_menu.h"
#include "scenario/saves/slot_operations.h"
#include "scenario/saves/slot_table.h"
#include "ui/make_font.h"
#include "ui/widget_base.h"
#include "ui/widgets.h"

namespace vessik {
namespace {

// Runs copying, moving and deleting of slots as a state machine held in operation_mode_,
// operation_source_ and drag_. The operation column sets the mode, while the Delete key and a
// dropped row hand a slot to run_operation, which remembers it as the source, acts at once or asks
// first and finishes in an answer callback. Mode changes mostly go through set_operation_mode,
// which also renews the prompt, the colours and the pages. A return mode travels along with each
// operation, so that a shortcut can restore the mode it interrupted. The drawing functions read
// the same state to colour rows and tabs and to paint the dragged row at the pointer.
constexpr int kAnswerYes = 6;
// Cursor states of the main window over the delete area and elsewhere.
constexpr int kCursorOverBin = 2;
constexpr int kCursorNormal = 1;
// Row backgrounds.
constexpr std::uint32_t kSourceBackground = 0x64C0FF00u;
constexpr std::uint32_t kQuestionBackground = 0xA0FF0000u;
constexpr std::uint32_t kDraggedBackground = 0xA0000000u;
// The current page's tab and the lit column items.
constexpr std::uint32_t kCurrentTabBackground = 0x6400FFA0u;

void play(const char* sound) {
    app::shell_sound().play_system_sound(sound);
}

// Left and top edges belong to the area, right and bottom do not, so a point on the border of two
// touching cells lies in one of them. An area without width or height contains nothing.
bool inside(const menu2::rect_f& area, float x, float y) {
    return area.right > area.left && x >= area.left && x < area.right && y >= area.top &&
           y < area.bottom;
}

bool any_key_down(int key, int left, int right) {
    return menu_key_down(key) || menu_key_down(left) || menu_key_down(right);
}

}  // namespace

const char* operation_prompt(int mode) {
    switch (mode) {
        case kOperationCopyFrom:
            return "コピーするデータを選んでください";
        case kOperationMoveFrom:
            return "移動するデータを選んでください";
        case kOperationDelete:
            return "削除するデータを選んでください";
        case kOperationCopyTo:
            return "コピー先を選んでください";
        case kOperationMoveTo:
            return "移動先を選んでください";
        default:
            // An empty string rather than null, because the result is assigned to the prompt text.
            return "";
    }
}

// Tells whether a row can be chosen in the given mode. Without an operation the caller's own
// finding decides. An empty slot can be nothing but the destination of a copy or move, and
// destinations are limited to normal slots.
bool row_selectable(int mode, int slot, bool in_use, bool chosen_in_mode_0) {
    if (mode == kOperationNone) return chosen_in_mode_0;
    const bool normal = slot >= 0 && slot < kNormalSlotEnd;
    if (!in_use) return (mode == kOperationCopyTo || mode == kOperationMoveTo) && normal;
    switch (mode) {
        case kOperationCopyFrom:
            return slot >= 0 && slot < kInterruptSlot;  // normal and automatic slots
        case kOperationDelete:
            // The interrupt slot can be deleted, but it is neither a source nor a destination.
            return normal || slot == kInterruptSlot;
        default:
            // Covers choosing the source of a move and both kinds of destination.
            return normal;
    }
}

// Gives the mode to return to after the drag, then the operation the drag performs. A drag skips
// the choice of a source, so it starts in the destination step but returns to the first step.
// Dragging in the delete mode moves the row and then goes back to deleting.
drag_start_t drag_start(int mode, int slot) {
    switch (mode) {
        case kOperationCopyFrom:
        case kOperationCopyTo:
            return {kOperationCopyFrom, kOperationCopyTo};
        case kOperationMoveFrom:
        case kOperationMoveTo:
            return {kOperationMoveFrom, kOperationMoveTo};
        case kOperationDelete:
            return {kOperationDelete, kOperationMoveTo};
        default:
            // An automatic slot cannot be moved: it drags as a copy.
            return {kOperationNone, slot >= kAutoSlotFirst ? kOperationCopyTo : kOperationMoveTo};
    }
}

// A destination step returns to its first step, because the source chosen for it is not kept when
// the mode is restored.
int delete_key_return_mode(int mode) {
    switch (mode) {
        case kOperationMoveFrom:
        case kOperationMoveTo:
            return kOperationMoveFrom;
        case kOperationDelete:
            return kOperationDelete;
        case kOperationCopyFrom:
        case kOperationCopyTo:
            return kOperationCopyFrom;
        default:
            return kOperationNone;
    }
}

// Shift turns a copy into a move and Control a move into a copy. The caller stores the result as
// the new operation, so letting go of the key does not switch back.
int drag_operation(int operation, bool shift, bool control) {
    if (operation == kOperationCopyTo && shift) return kOperationMoveTo;
    if (operation == kOperationMoveTo && control) return kOperationCopyTo;
    return operation;
}

// Straight-line distance in pointer units: a move by (12, 12) is about 17 and starts a drag, one
// by (11, 11) is about 15.6 and does not.
bool drag_distance_reached(float dx, float dy) {
    return std::sqrt(dx * dx + dy * dy) >= 16.0f;
}

// ---- the menu's operations ----

void save_load_menu_t::make_operation_column() {
    // The command column must exist already, since the position below is taken from it. Each item
    // carries its operation mode as its value, which on_operation reads back when the item is
    // chosen.
    operation_ = std::make_shared<menu2::CMenu2>(menu2::kAuto, menu2::kAuto, menu2::kAuto,
                                                 menu2::kAuto, nullptr);
    operation_->SetFont(menu2::MakeFont(static_cast<std::int32_t>(font_size()), 1, false));
    operation_->wrap_rows = true;
    operation_->dirty_flags |= menu2::CMenu2::kDirtyLayout;
    operation_->AddItem(
        menu2::CMenu2Item(0, "コピー", kWhite, any::CAny::Int64(kOperationCopyFrom)));
    operation_->AddItem(menu2::CMenu2Item(0, "移動", kWhite, any::CAny::Int64(kOperationMoveFrom)));
    operation_->AddItem(menu2::CMenu2Item(0, "削除", kWhite, any::CAny::Int64(kOperationDelete)));
    // Under the command column.
    operation_->MoveTo(command_->x(), command_->y() + 4.5f * static_cast<float>(font_size()));
    // The callbacks hold a bare pointer to the menu, which must therefore outlive the column. A
    // shared pointer would form a cycle, as the menu itself holds the column.
    operation_->item_draw = [this](const menu2::CMenu2&,
                                   const menu2::CMenu2Item::SDrawParam& parameter) {
        draw_column_item(parameter);
    };
    operation_->on_select = [this](menu2::CMenu2&, bool decided, const menu2::GridT* at, bool) {
        on_operation(decided, at);
    };
    operation_->input_filter = [this](menu2::CMenu2&, std::int32_t code, bool repeat, bool, bool) {
        // Next leads to the command column, previous to the page.
        return column_input(code, repeat, nullptr, command_.get());
    };
}

void save_load_menu_t::colour_operation_items() {
    if (operation_ == nullptr) return;
    for (std::int32_t row = 0; row < operation_->RowCount(); ++row) {
        menu2::CMenu2Item& item = operation_->RowAt(row);
        const auto value = item_integer(item.value);
        // The destination steps have no item of their own, so the item of their first step stays
        // lit while a destination is chosen.
        const bool lit =
            value && (*value == operation_mode_ ||
                      (*value == kOperationCopyFrom && operation_mode_ == kOperationCopyTo) ||
                      (*value == kOperationMoveFrom && operation_mode_ == kOperationMoveTo));
        // The colour also serves as a mark: draw_column_item recognises a lit item by it and draws
        // the background accordingly.
        item.SetColour(lit ? kHighlight : kWhite);
        item.Touch();
    }
}

// Puts the menu into a mode with `slot` as the source, -1 for none. It returns false and leaves
// everything alone when the mode is the same, no refresh is asked for and no slot is given;
// callers turn that into the refusal sound. With a refresh the slots are read again, which is
// needed after files changed.
bool save_load_menu_t::set_operation_mode(int mode, bool refresh, int slot) {
    if (mode == operation_mode_ && !refresh && slot == -1) return false;
    operation_mode_ = mode;
    operation_source_ = slot;
    // Ends the marking of a row that a question was about, so callers that change the mode need
    // not clear it themselves.
    awaiting_save_ = awaiting_load_ = -1;
    prompt_ = operation_prompt(mode);
    colour_operation_items();
    menu2::CMenu2* current = page_widget(current_page_);
    // Filling the page may disturb its cursor, so the cell is remembered here and set again at the
    // end.
    const menu2::GridT cell = current != nullptr ? current->GetCursor() : menu2::GridT{};
    if (refresh) {
        // The slots are read again; pages other than the current one are
        // made again when next shown.
        rows_.clear();
        find_newest_slots();
        for (std::size_t page = 0; page < pages_.size(); ++page)
            if (static_cast<int>(page) != current_page_) pages_[page].reset();
    }
    // After a refresh just the current page is left and is made again; otherwise each page that
    // exists is filled in place, so that its rows show the new state.
    for (std::size_t page = 0; page < pages_.size(); ++page)
        if (pages_[page] != nullptr)
            fill_page(*pages_[page], static_cast<int>(page),
                      /*remake=*/refresh && static_cast<int>(page) == current_page_);
    if (current != nullptr) current->SetCursor(cell, false);
    return true;
}

void save_load_menu_t::on_operation(bool decided, const menu2::GridT* cell) {
    const auto value = chosen_value(*operation_, decided, cell);
    if (!value) return;
    const int mode = static_cast<int>(*value);
    // Choosing the item of the active mode switches the operation off. In the destination step of
    // a copy the item's value differs from the mode, so choosing it goes back to picking a source.
    play(set_operation_mode(mode == operation_mode_ ? kOperationNone : mode, false, -1) ? "se001"
                                                                                        : "se003");
}

std::shared_ptr<save_load_menu_t> save_load_menu_t::self() {
    // Requires the menu to be owned by a shared pointer. The question callbacks keep the result,
    // so the menu stays alive until the answer arrives.
    return std::static_pointer_cast<save_load_menu_t>(shared_from_this());
}

// Applies the current mode to the chosen slot. `return_mode` is the mode to restore afterwards, or
// kNoReturnMode to go on within the same operation. The source of a copy or move is not an
// argument: it must already be in operation_source_.
void save_load_menu_t::run_operation(int slot, int return_mode) {
    // Refused while a row is being dragged; drop() therefore ends the drag before it calls this.
    if (drag_.dragging) {
        play("se003");
        return;
    }
    slot_entry_t target;
    const bool target_used = slot_entry(slot, target);
    switch (operation_mode_) {
        case kOperationCopyFrom:
        case kOperationMoveFrom: {
            // The first step just remembers the slot as the source and moves on to choosing the
            // destination.
            const int next =
                operation_mode_ == kOperationCopyFrom ? kOperationCopyTo : kOperationMoveTo;
            play(set_operation_mode(next, false, slot) ? "se001" : "se003");
            return;
        }
        case kOperationDelete: {
            if (!target_used) {
                play("se003");
                return;
            }
            play("se001");
            // Marks the row with the question colour until the answer comes.
            awaiting_save_ = slot;
            AskYesNo(player(),
                     win::Format("%03d『%s』を\r\n削除します。よろしいですか？", slot + 1,
                                 target.header.caption.c_str()),
                     [menu = self(), slot, return_mode](int answer) {
                         menu->delete_answer(slot, return_mode, answer);
                     });
            return;
        }
        case kOperationCopyTo:
        case kOperationMoveTo: {
            const int source = operation_source_;
            slot_entry_t from;
            // Also catches a source that has become empty since it was chosen; the mode is left as
            // it was.
            if (!slot_entry(source, from)) {
                play("se003");
                return;
            }
            // Automatic slots and the interrupt slot cannot be written to; the operation is given
            // up instead of waiting for another destination.
            if (slot >= kNormalSlotEnd || slot < 0) {
                set_operation_mode(kOperationNone, true, -1);
                play("se003");
                return;
            }
            // Source and destination being the same counts as a cancel: nothing is copied or moved
            // and the operation ends.
            if (slot == source) {
                set_operation_mode(kOperationNone, true, -1);
                play("se001");
                return;
            }
            if (operation_mode_ == kOperationMoveTo) {
                // Moving exchanges the two slots and never asks.
                move_step(slot, source, return_mode);
                return;
            }
            // An empty destination has nothing to overwrite, so the question is skipped and the
            // answer taken as yes.
            if (!target_used) {
                copy_answer(slot, source, return_mode, kAnswerYes);
                return;
            }
            play("se001");
            awaiting_save_ = slot;
            AskYesNo(
                player(),
                win::Format("%03d『%s』を\r\n%03d『%s』に\r\n上書きコピーします。よろしいですか？",
                            source + 1, from.header.caption.c_str(), slot + 1,
                            target.header.caption.c_str()),
                [menu = self(), slot, source, return_mode](int answer) {
                    menu->copy_answer(slot, source, return_mode, answer);
                });
            return;
        }
        default:
            play("se003");
    }
}

// After a yes the slots are read again whether or not the deletion worked, and without a return
// mode the menu stays in the delete mode for the next slot. After a no without a return mode,
// clearing the question mark on the row is all that changes.
void save_load_menu_t::delete_answer(int slot, int return_mode, int answer) {
    if (answer == kAnswerYes) {
        play(delete_save_slot(slot) ? "se001" : "se003");
        set_operation_mode(return_mode != kNoReturnMode ? return_mode : kOperationDelete, true, -1);
        return;
    }
    if (return_mode != kNoReturnMode) set_operation_mode(return_mode, true, -1);
    awaiting_save_ = -1;
    play("se002");
}

void save_load_menu_t::copy_answer(int slot, int source, int return_mode, int answer) {
    if (answer != kAnswerYes) {
        // Without a return mode the destination step and its source are kept, so a refused
        // overwrite can be followed by another destination.
        if (return_mode != kNoReturnMode) set_operation_mode(return_mode, true, -1);
        awaiting_save_ = -1;
        play("se002");
        return;
    }
    end_transfer(copy_save_slot(slot, source), source, return_mode, kOperationCopyFrom,
                 kOperationCopyTo);
}

void save_load_menu_t::move_step(int slot, int source, int return_mode) {
    end_transfer(swap_save_slots(slot, source), source, return_mode, kOperationMoveFrom,
                 kOperationMoveTo);
}

// Chooses the mode after a copy or move; each branch reads the slots again. A return mode wins
// whatever the result. For example, copying slot 3 with the buttons ends in the source step with
// no source on success, and in the destination step with slot 3 still the source on failure.
void save_load_menu_t::end_transfer(bool done, int source, int return_mode, int from_mode,
                                    int to_mode) {
    if (return_mode != kNoReturnMode)
        set_operation_mode(return_mode, true, -1);
    else if (done)
        set_operation_mode(from_mode, true, -1);
    else
        // A failure with the buttons keeps the source for another destination.
        set_operation_mode(to_mode, true, source);
    play(done ? "se001" : "se003");
}

void save_load_menu_t::delete_key() {
    menu2::CMenu2* page = page_widget(current_page_);
    // The page must have the focus: shown, frontmost (which brings the
    // registry's order and activity up to date) and active.
    const bool focused = page != nullptr && page->IsVisible() && page->IsGroupFront() &&
                         page->IsTop() && page->IsActive();
    // Without the focus there is no item and thus no slot, which ends in the refusal below.
    const menu2::CMenu2Item* item = focused ? page->GetCursorItem() : nullptr;
    const std::optional<std::int64_t> slot =
        item != nullptr ? item_integer(item->value) : std::nullopt;
    // The number read through value_or: GCC 12 warns, wrongly, that the
    // optional's value may be read uninitialised.
    const std::int64_t number = slot.value_or(-1);
    slot_entry_t entry;
    // Automatic slots are refused. The interrupt slot is numbered above them, so it is let through
    // by name. An empty slot is refused as well.
    if (drag_.dragging || !slot || (number >= kAutoSlotFirst && number != kInterruptSlot) ||
        !slot_entry(static_cast<int>(number), entry)) {
        play("se003");
        return;
    }
    // Must be worked out before the mode is overwritten, or the interrupted operation could not be
    // restored.
    const int return_mode = delete_key_return_mode(operation_mode_);
    // Straight into the delete mode, without its prompt.
    operation_mode_ = kOperationDelete;
    operation_source_ = -1;
    prompt_.clear();
    run_operation(static_cast<int>(number), return_mode);
}

// ---- dragging ----

save_load_menu_t::pointer_t save_load_menu_t::sample_pointer() {
    pointer_t pointer;
    // The top bit of the key state says that the button is down.
    pointer.down = (core::input_device().key_state(win::kVkLButton, false) & 0x80) != 0;
    const core::pointer_position_t position = core::shell().system_pointer();
    pointer.x = static_cast<float>(position.x);
    pointer.y = static_cast<float>(position.y);
    pointer.shift = any_key_down(win::kVkShift, win::kVkLShift, win::kVkRShift);
    pointer.control = any_key_down(win::kVkControl, win::kVkLControl, win::kVkRControl);
    if (menu2::CMenu2* page = page_widget(current_page_))
        pointer.pressed_on_cell = page->PressedCell(pointer.pressed_cell);
    return pointer;
}

// Runs the drag from one pointer sample: a press on a cell is remembered, enough distance turns it
// into a drag, and the release drops the row. After each release `pressed` and `used` are cleared,
// ready for the next press.
void save_load_menu_t::drag_step(const pointer_t& pointer) {
    // Kept from each sample, as draw_dragged_row places the row by them.
    pointer_x_ = pointer.x;
    pointer_y_ = pointer.y;
    if (!pointer.down) {
        if (drag_.dragging) drop(pointer);
        drag_.pressed = drag_.used = false;
        return;
    }
    if (!drag_.dragging) {
        if (drag_.used) return;
        if (!drag_.pressed) {
            // Only a press that the current page registered on a cell counts.
            if (!pointer.pressed_on_cell) return;
            drag_.pressed = true;
            drag_.press_x = pointer.x;
            drag_.press_y = pointer.y;
            // The cell is taken at the press, because the pointer may be over another row by the
            // time the distance is reached.
            drag_.press_cell = pointer.pressed_cell;
            return;
        }
        if (!drag_distance_reached(pointer.x - drag_.press_x, pointer.y - drag_.press_y)) return;
        // Set before the start is tried: a press on a row that cannot be dragged is then not tried
        // again until the button is released.
        drag_.used = true;
        start_drag(pointer);
        return;
    }
    const int operation = drag_operation(drag_.operation, pointer.shift, pointer.control);
    if (operation != drag_.operation) {
        drag_.operation = operation;
        // The dragged slot is passed again, since a mode change without it would clear the source.
        set_operation_mode(operation, false, drag_.slot);
    }
    // The delete area reacts when its picture exists and the dragged slot is a normal one.
    const bool over =
        bin_picture_ && drag_.slot < kNormalSlotEnd && inside(delete_area_, pointer.x, pointer.y);
    // The cursor is changed on entering and leaving the area, not with every sample.
    if (over != drag_.over_delete_area) {
        drag_.over_delete_area = over;
        app::SetCursorState(over ? kCursorOverBin : kCursorNormal);
    }
}

void save_load_menu_t::start_drag(const pointer_t& pointer) {
    menu2::CMenu2* page = page_widget(current_page_);
    const menu2::CMenu2Item* item = page != nullptr ? page->GetItem(drag_.press_cell) : nullptr;
    const auto slot = item != nullptr ? item_integer(item->value) : std::nullopt;
    slot_entry_t entry;
    // The interrupt slot is never dragged.
    if (!slot || *slot == kInterruptSlot || !slot_entry(static_cast<int>(*slot), entry)) return;
    const drag_start_t start = drag_start(operation_mode_, static_cast<int>(*slot));
    drag_.dragging = true;
    drag_.slot = static_cast<int>(*slot);
    drag_.return_mode = start.return_mode;
    drag_.operation = start.operation;
    const menu2::rect_f cell = page->CellRect(drag_.press_cell);
    // The distance from pointer to cell corner is kept so that the row does not jump. With the
    // cell at 100 and the pointer at 130 the offset is -30, and a pointer at 200 later draws the
    // row at 170.
    drag_.offset_x = cell.left - pointer.x;
    drag_.offset_y = cell.top - pointer.y;
    drag_.over_delete_area = false;
    page->DiscardPress();
    menu2::CWidgets::GetInstance().ForgetPointerPosition();
    set_operation_mode(start.operation, false, drag_.slot);
    // The columns cannot take the focus during a drag; drop() gives it back.
    command_->SetFocusable(false);
    operation_->SetFocusable(false);
}

void save_load_menu_t::drop(const pointer_t& pointer) {
    // Copied first, because the drag state is cleared before the operation runs.
    const int dragged = drag_.slot;
    const int return_mode = drag_.return_mode;
    drag_.dragging = false;
    drag_.slot = -1;
    if (drag_.over_delete_area) app::SetCursorState(kCursorNormal);
    drag_.over_delete_area = false;
    operation_->SetFocusable(true);
    // The command column gets back what the menu permits, not focus in every case.
    command_->SetFocusable(switch_allowed_);
    menu2::CMenu2* page = page_widget(current_page_);
    if (page != nullptr) {
        const menu2::GridT cell = page->GetCursor();
        const menu2::CMenu2Item* item = page->GetItem(cell);
        const auto slot = item != nullptr ? item_integer(item->value) : std::nullopt;
        // The page's cursor can stay on a row after the pointer has left it, so the pointer must
        // lie within that cell too. A row takes precedence over the delete area.
        if (slot && inside(page->CellRect(cell), pointer.x, pointer.y)) {
            // run_operation reads the source from here; the mode is already the destination step
            // set when the drag began or a key changed it.
            operation_source_ = dragged;
            run_operation(static_cast<int>(*slot), return_mode);
            return;
        }
    }
    if (bin_picture_ && inside(delete_area_, pointer.x, pointer.y)) {
        if (dragged < kNormalSlotEnd) {
            operation_mode_ = kOperationDelete;
            prompt_.clear();
            run_operation(dragged, return_mode);
            return;
        }
        play("se003");
    } else {
        play("se002");
    }
    // No operation ran, so the interrupted mode comes back without a source and without reading
    // the slots again.
    if (return_mode != operation_mode_) set_operation_mode(return_mode, false, -1);
}

// ---- drawing ----

void save_load_menu_t::fill_rect(const menu2::rect_f& area, std::uint32_t colour) const {
    // The corners run round the rectangle in order, as a triangle fan needs; another order would
    // fold it over itself.
    const widget::colour_vertex_t corners[4] = {{area.left, area.top, 0, 1, colour},
                                                {area.right, area.top, 0, 1, colour},
                                                {area.right, area.bottom, 0, 1, colour},
                                                {area.left, area.bottom, 0, 1, colour}};
    widget::draw_fan(corners);
}

// Draws the dragged row at the pointer, shifted by the offset taken at the start. Other pages are
// ignored, so the row is painted with the current page alone.
void save_load_menu_t::draw_dragged_row(const menu2::CMenu2& page) {
    if (!drag_.dragging || &page != page_widget(current_page_)) return;
    const row_t* record = row(drag_.slot);
    if (record == nullptr) return;
    menu2::CMenu2Item::SDrawParam cell;
    cell.font = const_cast<menu2::CMenu2&>(page).Font();
    cell.x = pointer_x_ + drag_.offset_x;
    cell.y = pointer_y_ + drag_.offset_y;
    cell.width = page.cell_width();
    cell.height = page.cell_height();
    fill_rect({cell.x, cell.y, cell.x + cell.width, cell.y + cell.height}, kDraggedBackground);
    draw_row_at(*record, cell, /*dragged=*/true);
}

void save_load_menu_t::draw_lit_item(const menu2::CMenu2Item::SDrawParam& parameter,
                                     std::uint32_t background) const {
    // A background of 0 means not lit: the item is drawn in its own colours.
    if (background == 0) {
        menu2::CMenu2Item::CDefaultDraw(parameter);
        return;
    }
    fill_rect(
        {parameter.x, parameter.y, parameter.x + parameter.width, parameter.y + parameter.height},
        background);
    // Black text on the lit background, placed as the default drawing does.
    menu2::CMenu2Item* item = parameter.item;
    if (item == nullptr) return;
    // The layout cache is made on the first lit drawing and kept in the item for later ones.
    if (!item->layout) item->layout = std::make_unique<menu2::CMenu2Item::layout_cache_t>();
    menu2::CMenu2Item::DrawText(parameter, parameter.font, 0xFF000000u, 0, nullptr,
                                item->text.c_str(), static_cast<std::int32_t>(item->text.size()),
                                item->flags & menu2::CMenu2Item::kAlignMask, item->layout.get());
}

void save_load_menu_t::draw_tab(const menu2::CMenu2Item::SDrawParam& cell) {
    // The strip's frame reaches above the tab cells by its outer inset, and
    // the page frame below (of the same definition) covers as much of their
    // lower rows: the strip as seen is the cells raised by that inset, and
    // the tabs are drawn there so that their labels stand in its middle.
    menu2::CMenu2Item::SDrawParam parameter = cell;
    if (const auto* frame =
            dynamic_cast<const menu2::CStandardFrameAppearance*>(widget().frame().get()))
        parameter.y -= frame->OuterInsets().top;
    // The tab of the page holding the operation source is lit, else the
    // current page's tab.
    const int source_page = operation_source_ < 0                 ? -1
                            : operation_source_ == kInterruptSlot ? kInterruptPage
                                                                  : operation_source_ / 10;
    if (parameter.column == source_page) {
        fill_rect({parameter.x, parameter.y, parameter.x + parameter.width,
                   parameter.y + parameter.height},
                  kSourceBackground);
        // When the source lies on the current page, the drawing goes on and lays the current tab's
        // background over the source colour.
        if (parameter.column != current_page_) {
            menu2::CMenu2Item::CDefaultDraw(parameter);
            return;
        }
    }
    draw_lit_item(parameter, parameter.column == current_page_ ? kCurrentTabBackground : 0);
}

void save_load_menu_t::draw_column_item(const menu2::CMenu2Item::SDrawParam& parameter) const {
    const bool lit = parameter.item != nullptr && parameter.item->colours[0] == kHighlight;
    draw_lit_item(parameter, lit ? kCurrentTabBackground : 0);
}

std::uint32_t save_load_menu_t::row_background(int slot) const {
    // The question colour comes first: a row dropped on the delete area is still the operation
    // source while its question is open.
    if (slot == awaiting_save_) return kQuestionBackground;
    if (slot == operation_source_ || slot == awaiting_load_) return kSourceBackground;
    return 0;
}

}  // namespace vessik
