// The point distribution menu.
#include "camp/growth/distribute_menu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/frame_hooks.h"
#include "app/shell_sound.h"
#include "camp/core/scenario_links.h"
#include "camp/core/system.h"
#include "camp/growth/growth_panel.h"
#include "camp/growth/growth_report.h"
#include "camp/growth/valet_rows.h"
#include "camp/lists/row_colours.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/money_viewer.h"
#include "core/pre_shared.h"
#include "core/rounding.h"
#include "data/records/valet_records.h"
#include "data/rules/config.h"
#include "data/rules/valet_ops.h"
#include "data/save/script_vars.h"
#include "graphics/sprites/balloon.h"
#include "ui/bar_appearances.h"
#include "ui/grid_menu.h"

namespace vessik::camp {

// The cursor of the distribution grid: on a stat row's buttons it covers
// the whole button centred on column 4 (add) or column 7 (take back).
class distribute_cursor_t : public menu2::CStandardCursorAppearance {
public:
    // The grid is handed this cursor as its appearance, so the cursor keeps only a weak pointer
    // back; a shared one would tie the two into a cycle that is never freed.
    explicit distribute_cursor_t(std::weak_ptr<menu2::CMenu2> grid) : grid_(std::move(grid)) {}

    // Set while the cursor is on the confirm or cancel row.
    bool command_row = false;

protected:
    void PlaceCorners(std::array<widget::colour_vertex_t, 4>& corners) const override;

private:
    std::weak_ptr<menu2::CMenu2> grid_;
};

namespace {

using widget::menu::menu_t;
using item_t = menu_t::item_t;
using datum_t = distribute_menu_t::datum_t;

constexpr std::int32_t kLook = 25;
constexpr std::int32_t kPoolVar = 4;
constexpr std::int32_t kMoneyVar = 3;
constexpr std::int32_t kCapConfig = 186;
constexpr std::int32_t kDefaultCap = 50;
constexpr std::int32_t kRowNames = 197;
constexpr std::int32_t kAddText = 9;
constexpr std::int32_t kTakeBackText = 12;
constexpr std::int32_t kConfirmText = 55;
constexpr std::int32_t kCancelText = 41;
constexpr std::int32_t kShortOfMoneyText = 110;
constexpr std::int32_t kQuestionText = 147;
// Indexed by a datum's reason, so the order has to follow the reason values. Entry 0 is a filler:
// input() looks up only reasons above 0.
constexpr std::int32_t kReasonTexts[] = {0, 153, 154, 155, 156, 157};
constexpr std::int32_t kValetEntry = 2;
// Passed where a stat index of 1 to 3 is otherwise expected, to mean the three stats together.
constexpr std::int32_t kAllKinds = 4;
constexpr std::uint32_t kDisabled = 0xFF7F7F7Fu;
constexpr std::uint32_t kYellow = 0xFFFFFF00u;
constexpr std::uint32_t kOutline = 0xFF000000u;
constexpr std::int32_t kHeaderFlags = 0x1A;
constexpr std::int32_t kLabelFlags = 0x18;
constexpr std::int32_t kFillerFlags = 0x20018;
constexpr std::int32_t kCentred = item_t::kAlignCentre;
constexpr std::int32_t kRight = item_t::kAlignRight;
// The single-precision 30.000002 (bits 0x41F00001) of the column width.
constexpr float kColumnUnit = 30.000002f;

// Grid rows 0 to 2 map to stat indices 1 to 3. The pending array is indexed the same way, which is
// why it has four elements and leaves element 0 unused.
std::int32_t youkon_index(std::int32_t row) {
    return row + 1;
}

bool on_stat_row(std::int32_t row) {
    return row >= 0 && row < 3;
}

// Formats with a single %d may be used too: printf ignores surplus arguments, so b then has no
// effect.
std::string format_int(const char* format, std::int32_t a, std::int32_t b = 0) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// The datum travels inside the item as its value. Decisions, previews and the reason updates all
// read it back from there through datum_at() or set_reason().
item_t datum_item(const datum_t& datum, const std::string& text, std::int32_t align) {
    item_t item(align, text, kWhite, any::CAny::Body(datum));
    item.colours = {kWhite, kWhite, kDisabled};
    return item;
}

// The money and pool previews of the price and the points to hand out.
void push_money_previews(system_t& system, std::int32_t price, std::int32_t points,
                         std::vector<std::shared_ptr<const void>>& out) {
    // The two casts are tried independently, so a viewer that is both kinds gets both previews. A
    // missing viewer gives null in both and adds nothing. Amounts are negated because they are
    // spent: a price of 300 previews as -300.
    if (auto* money = dynamic_cast<dynamic_money_viewer_t*>(system.money_viewer.get()))
        out.push_back(money->preview(-price));
    if (auto* youkon = dynamic_cast<dynamic_youkon_viewer_t*>(system.money_viewer.get()))
        out.push_back(youkon->preview_party_youkon(-points));
}

}  // namespace

// Moves the left corners by d - w/2 and the right ones by d + w/2, which widens the cursor by one
// cell and shifts its middle by d. With w = 30, column 3 gives d = 30 and shifts of 15 and 45,
// column 4 gives -15 and 15, column 5 gives -45 and -15. The three cells of a button thus share
// one cursor place.
void distribute_cursor_t::PlaceCorners(std::array<widget::colour_vertex_t, 4>& corners) const {
    const std::shared_ptr<menu2::CMenu2> grid = grid_.lock();
    if (!grid) return;
    const menu2::GridT cell = grid->GetCursor();
    if (command_row || !on_stat_row(cell.row) || cell.column < 3) return;
    // Adding 0.5 and truncating rounds the positive width to whole pixels, halves upwards: 22.5
    // becomes 23.
    const float w = std::trunc(grid->cell_width() * static_cast<float>(app::screen_scale()) + 0.5f);
    const std::int32_t centre = cell.column <= 5 ? 4 : 7;
    const float d = static_cast<float>(centre - cell.column) * w;
    const float left = round_half_even_float(d - w / 2);
    const float right = round_half_even_float(d + w / 2);
    corners[0].x += left;
    corners[3].x += left;
    corners[1].x += right;
    corners[2].x += right;
}

// Needs the shared pointer to exist already, as it registers the node for input and build()
// installs callbacks that hold weak_self(). Objects are therefore made through pre_shared::make,
// as make_distribute_menu() does.
distribute_menu_t::distribute_menu_t(const std::shared_ptr<distribute_menu_t>& self,
                                     system_t& system, const path_t& parent_path,
                                     std::int32_t valet)
    : menu_node_t(self, system, parent_path), valet(valet) {
    system.inputters().add(std::static_pointer_cast<inputter::node_t>(self));
    build();
}

void distribute_menu_t::build() {
    menu = make_menu(kLook, {}, /*rows=*/-1, /*width=*/-1, /*style=*/0,
                     [this](menu_t& widget, position_restorer_t::store_t&) { fill(widget); });
}

// Lays out nine columns: 1 holds the stat's name, 3 to 5 form the add button, 6 to 8 the take-back
// button, 0 and 2 are filler. Items are appended column by column, so each column must receive one
// item for each of the five rows (three stats, confirm, cancel); leaving one out would shift the
// rows below it in that column.
void distribute_menu_t::fill(menu_t& widget) {
    menu2::CMenu2& grid = widget.grid();
    if (grid.ColumnCount() != kColumns) grid.SetColumnCount(kColumns);
    item_t& name = grid.ColumnHeader(0);
    name = item_t(kHeaderFlags, id_name(valet), kHeadingColour, {});
    name.outline_colour = kOutline;
    cursor_ = std::make_shared<distribute_cursor_t>(widget.grid_ptr());
    grid.SetCursorAppearance(cursor_);

    const auto add = [&grid](std::int32_t column, item_t item) {
        grid.SetCurrentColumn(column);
        grid.AddItem(std::move(item));
    };
    for (std::int32_t row = 0; row < 3; ++row) {
        add(1, item_t(kLabelFlags, fixed_text(kRowNames + row), kWhite, {}));
        // The three cells of a button carry the same datum, so a decision on any of them does the
        // same; only the middle one has text. The reason 0 is a start value that refresh()
        // replaces.
        for (std::int32_t column = 3; column <= 5; ++column)
            add(column, datum_item({datum_t::kAdd, row, 0},
                                   column == kAddColumn ? fixed_text(kAddText) : "", kCentred));
        for (std::int32_t column = 6; column <= 8; ++column)
            add(column, datum_item({datum_t::kTakeBack, row, 0},
                                   column == kTakeBackColumn ? fixed_text(kTakeBackText) : "",
                                   column == 6 ? kRight : kCentred));
        for (const std::int32_t column : {0, 2}) add(column, item_t(kFillerFlags, "", kWhite, {}));
    }
    // Each cell of a command row carries the command, so the cursor's column does not matter
    // there. Row -1 says that the datum belongs to no stat.
    for (const auto& [kind, text] :
         {std::pair{datum_t::kConfirm, kConfirmText}, std::pair{datum_t::kCancel, kCancelText}})
        for (std::int32_t column = 0; column < kColumns; ++column)
            add(column, datum_item({kind, -1, kAllowed},
                                   column == kAddColumn ? fixed_text(text) : "", kCentred));
    grid.SetCurrentColumn(0);
    install_callbacks(widget);
    // Set before refresh(), which places the cursor once, after it has worked out which buttons
    // are allowed.
    cursor_unplaced = true;
    refresh(true);
}

void distribute_menu_t::install_callbacks(menu_t& widget) {
    // The callbacks are stored in a widget that this node holds, so they keep a weak pointer and
    // lock it on each call. A shared pointer would keep the node alive for good.
    const std::weak_ptr<camp::node_t> weak = weak_self();
    const auto lock = [weak] { return std::static_pointer_cast<distribute_menu_t>(weak.lock()); };
    widget.grid().on_cursor_moved = [lock](menu2::CMenu2&, const menu2::GridT& cell) {
        if (auto node = lock()) node->preview(node->datum_at(cell.column, cell.row));
    };
    // Changes nothing itself: the datum under the cursor is copied into the queue and input() acts
    // on it later. The flag passed along is false for the pointer. A cell without a datum gives
    // the refusal sound at once.
    widget.on_decide = [lock](const inputter::state_t&, item_t*, const any::CAny*, bool pointer) {
        auto node = lock();
        if (!node || !node->menu) return true;
        const menu2::GridT cell = node->menu->grid().GetCursor();
        if (const datum_t* datum = node->datum_at(cell.column, cell.row))
            node->queue(*datum, !pointer);
        else
            app::shell_sound().play_system_sound("se003");
        return true;
    };
    widget.on_cancel = [lock](const inputter::state_t&, item_t*, const any::CAny*, bool pointer) {
        // Queued as allowed, since cancelling is possible whatever state the points are in.
        if (auto node = lock()) node->queue({datum_t::kCancel, -1, kAllowed}, !pointer);
        return true;
    };
    // Nine columns of round(s x 30) each. Every row fits, so the grid never
    // scrolls (a cursor placed before the first layout would scroll it).
    widget.layout_hook = [](menu_t& menu) {
        menu2::CMenu2& grid = menu.grid();
        // The unit lies a hair above 30 so that exact halves round up: a scale of 0.75 gives about
        // 22.500002 and so 23, where 22.5 would go to the even 22. A scale of 1.5 gives 45, and
        // 405 for the nine columns.
        const float column =
            round_half_even_float(static_cast<float>(app::screen_scale()) * kColumnUnit);
        if (grid.cell_width() != column) {
            grid.SetFixedCellSize(column, static_cast<float>(menu.row_height()));
            grid.SetSize(kColumns * column, grid.height());
        }
        grid.SetScrollPosition(0, 0);
        grid.Validate();
    };
}

// Null for no menu, no item or an item without a datum, as the labels and fillers are. The pointer
// leads into the item's value, which set_reason() replaces, so fetch it again after each refresh()
// instead of keeping it.
const datum_t* distribute_menu_t::datum_at(std::int32_t column, std::int32_t row) const {
    if (!menu) return nullptr;
    const item_t* item = menu->grid().GetItem({column, row});
    return item != nullptr ? item->value.BodyValue<datum_t>() : nullptr;
}

// Changes a copy and stores it as a new value. An unchanged reason returns early and leaves the
// value, and pointers into it, alone. The menu must exist; refresh() tests that.
void distribute_menu_t::set_reason(std::int32_t column, std::int32_t row, std::int32_t reason) {
    item_t* item = menu->grid().GetItem({column, row});
    const datum_t* datum = item != nullptr ? item->value.BodyValue<datum_t>() : nullptr;
    if (datum == nullptr || datum->reason == reason) return;
    datum_t changed = *datum;
    changed.reason = reason;
    item->value = any::CAny::Body(changed);
}

// The price of the pending points, asked for each stat on its own and then summed. Nothing is
// charged here; confirm() takes the result.
std::int32_t distribute_menu_t::total_cost() const {
    std::int32_t price = 0;
    for (std::int32_t i = 1; i <= 3; ++i)
        if (pending[i] != 0) price += data::BTL_ComputeAddYoukonCost(valet, i, pending[i]);
    return price;
}

// Brings the whole grid in line with pending: the counter, the reasons and colours of the buttons,
// the values and the confirm row. Call it after each change of pending, because the reasons stored
// in the cells decide whether a next step is let through.
void distribute_menu_t::refresh(bool with_preview) {
    if (!menu) return;
    // The old handles live until this method returns, so the new balloon page is up before the old
    // one is let go.
    std::vector<std::shared_ptr<const void>> previous = std::move(status_handles);
    status_handles.clear();
    if (system->balloon_viewer)
        status_handles.push_back(system->balloon_viewer->show_valet(valet, kValetEntry).holder);

    menu2::CMenu2& grid = menu->grid();
    const bool has_record = data::find_valet(valet) != nullptr;
    const std::int32_t pool = data::ivalue_at(kPoolVar);
    const std::int32_t sum = pending[1] + pending[2] + pending[3];
    const std::int32_t total = data::valet_youkon(valet, 4) + sum;
    // Without a record the cap is 0, so a total of 0 already leaves no room for a step.
    const std::int32_t cap = has_record ? battle_config().get_int(kCapConfig, kDefaultCap) : 0;

    item_t& counter = grid.ColumnHeader(8);
    counter = item_t(kHeaderFlags | kRight, format_int("%d / %d", total, cap), kHeadingColour, {});
    counter.outline_colour = kOutline;

    // Adding depends on the shared total and pool, so one reason serves the three rows. The pool
    // is not lowered until the commit, hence the comparison with the whole pending sum. If both
    // limits are hit, say total 50 of 50 with sum 4 and pool 4, the pool's reason is the one
    // given.
    const std::int32_t add_reason = total + kStep <= cap && sum + kStep <= pool ? kAllowed
                                    : sum + kStep <= pool                       ? kAtCap
                                                                                : kPoolTooSmall;
    const std::uint32_t add_colour = add_reason == kAllowed ? kWhite : kGrey;
    for (std::int32_t row = 0; row < 3; ++row) {
        const std::int32_t index = youkon_index(row);
        const std::int32_t present = data::valet_youkon(valet, index);
        // Only points still pending can be taken back, never stored ones. The two refusals differ
        // in whether the stat has any stored points at all.
        const std::int32_t back_reason = pending[index] >= kStep ? kAllowed
                                         : present <= 0          ? kNothingPendingEmpty
                                                                 : kNothingPendingStored;
        const std::uint32_t back_colour = back_reason == kAllowed ? kWhite : kGrey;
        for (std::int32_t column = 3; column <= 8; ++column) {
            const bool add = column <= 5;
            grid.GetItem({column, row})->SetColour(add ? add_colour : back_colour);
            set_reason(column, row, add ? add_reason : back_reason);
        }
        // Column 6 belongs to the take-back button and was just coloured with it, so the value
        // gets its own colours back here and stays white when the button is grey. The trailing
        // spaces keep the right-aligned number off the button's text.
        item_t& value = *grid.GetItem({6, row});
        value.text = format_int("%d  ", present + pending[index]);
        value.colours = {kWhite, kWhite, kDisabled};
        value.Touch();
    }
    const std::int32_t confirm_reason = sum > 0 ? kAllowed : kNothingToConfirm;
    grid.GetItem({kAddColumn, kConfirmRow})->SetColour(sum > 0 ? kYellow : kGrey);
    for (std::int32_t column = 0; column < kColumns; ++column)
        set_reason(column, kConfirmRow, confirm_reason);

    if (cursor_unplaced) {
        cursor_unplaced = false;
        const auto allowed = [this](std::int32_t column, std::int32_t row) {
            const datum_t* datum = datum_at(column, row);
            return datum != nullptr && datum->reason == kAllowed;
        };
        menu2::GridT cell{8, kCancelRow};
        // Both loops run upwards and overwrite the cell, so the topmost allowed row wins, and the
        // add loop comes second, so adding wins over taking back. If adding is allowed at all the
        // cursor starts on row 0; with no step allowed it stays on the cancel row.
        for (std::int32_t row = 2; row >= 0; --row)
            if (allowed(kTakeBackColumn, row)) cell = {kTakeBackColumn, row};
        for (std::int32_t row = 2; row >= 0; --row)
            if (allowed(kAddColumn, row)) cell = {kAddColumn, row};
        grid.SetCursor(cell, true);
        menu->activate();
    }
    if (with_preview) {
        const menu2::GridT cell = grid.GetCursor();
        preview(datum_at(cell.column, cell.row));
    }
}

// Shows what the tentative points would lead to: price and pool, the valet's page and a panel.
// index is a stat from 1 to 3 or kAllKinds, and 0 leaves out the panel; change is the step under
// the cursor, already contained in tentative. The handles are added to preview_handles, which the
// caller has emptied.
void distribute_menu_t::show_previews(const std::array<std::int32_t, 4>& tentative,
                                      std::int32_t index, std::int32_t change) {
    std::int32_t price = 0;
    for (std::int32_t i = 1; i <= 3; ++i)
        if (tentative[i] != 0) price += data::BTL_ComputeAddYoukonCost(valet, i, tentative[i]);
    push_money_previews(*system, price, tentative[1] + tentative[2] + tentative[3],
                        preview_handles);
    if (system->balloon_viewer)
        preview_handles.push_back(
            system->balloon_viewer->show_valet_youkon_change(valet, tentative.data(), index, change)
                .holder);
    if (index != 0)
        if (auto panel = make_youkon_panel(valet, index, tentative.data(), change))
            preview_handles.push_back(std::move(panel));
}

// Replaces the previews with those for the cell under the cursor; null just removes them. A step
// button previews pending plus its own step, confirm the pending points as they are, cancel a
// change of 0 in money and pool.
void distribute_menu_t::preview(const datum_t* datum) {
    std::vector<std::shared_ptr<const void>> previous = std::move(preview_handles);
    preview_handles.clear();
    if (datum != nullptr) {
        if (datum->kind == datum_t::kAdd || datum->kind == datum_t::kTakeBack) {
            const std::int32_t index = youkon_index(datum->row);
            std::array<std::int32_t, 4> tentative = pending;
            std::int32_t change = 0;
            // A refused step is left out, so the preview then shows the points as they stand.
            if (datum->reason == kAllowed) {
                change = datum->kind == datum_t::kAdd ? kStep : -kStep;
                tentative[index] += change;
            }
            show_previews(tentative, index, change);
        } else if (datum->kind == datum_t::kConfirm) {
            show_previews(pending, kAllKinds, 0);
        } else {
            push_money_previews(*system, 0, 0, preview_handles);
            if (system->balloon_viewer)
                preview_handles.push_back(system->balloon_viewer->make_caption(kCancelText).holder);
        }
    }
    const bool command_row =
        datum != nullptr && (datum->kind == datum_t::kConfirm || datum->kind == datum_t::kCancel);
    // PlaceCorners() depends on command_row, so the cursor is reset and marked dirty when the flag
    // flips, and left alone otherwise.
    if (cursor_ && cursor_->command_row != command_row) {
        cursor_->command_row = command_row;
        cursor_->Reset();
        cursor_->MarkDirty();
    }
}

void distribute_menu_t::place_cursor(std::int32_t column, std::int32_t row) {
    if (menu) menu->grid().SetCursor({column, row}, true);
}

// One step for the wheel, taken at once without the queue. direction is +1 to add and -1 to take
// back; a refused step does nothing, without a sound.
void distribute_menu_t::step_once(std::int32_t row, std::int32_t direction) {
    const std::int32_t column = direction > 0 ? kAddColumn : kTakeBackColumn;
    const datum_t* datum = datum_at(column, row);
    if (datum == nullptr || datum->reason != kAllowed) return;
    pending[youkon_index(row)] += direction * kStep;
    refresh(true);
    app::shell_sound().play_system_sound("se004");
}

void distribute_menu_t::step_repeatedly(std::int32_t row, std::int32_t direction) {
    const std::int32_t column = direction > 0 ? kAddColumn : kTakeBackColumn;
    // refresh() renews the reasons after each step, and that is what ends the loop: at the cap or
    // the pool's end when adding, with less than a step pending when taking back. The datum is
    // looked up anew each time because refresh() may have replaced it.
    for (const datum_t* datum = datum_at(column, row);
         datum != nullptr && datum->reason == kAllowed; datum = datum_at(column, row)) {
        pending[youkon_index(row)] += direction * kStep;
        refresh(false);
    }
    const menu2::GridT cell = menu->grid().GetCursor();
    preview(datum_at(cell.column, cell.row));
    app::shell_sound().play_system_sound("se004");
    // Leaves the cursor on the button's inner edge, from where the left or right input that
    // filter_input() then answers brings it to the button's middle, column 4 or 7.
    place_cursor(direction > 0 ? 5 : 6, row);
}

// Answers 0 to leave the input as it is, -1 when it was dealt with here, or another input to go on
// with. Where a move is to end on a button, the cursor is first put one column beside it and the
// plain left or right input is answered.
std::int32_t distribute_menu_t::filter_input(std::int32_t input, bool repeat, bool pointer) {
    if (!menu || !((input >= 1 && input <= 16) || (input >= 19 && input <= 24))) return 0;
    const menu2::GridT cell = menu->grid().GetCursor();
    const bool stat_row = on_stat_row(cell.row);
    // On a command row the cursor may be in any column, so it is snapped to the add or take-back
    // column of its half before it moves on to a stat row.
    const auto command_column = [&] {
        place_cursor(cell.column <= 5 ? kAddColumn : kTakeBackColumn, cell.row);
    };
    // The cell was read before the switch, so this queues what the cursor was on when the input
    // came. Without a datum the asked input is passed on.
    const auto queue_cursor = [&](std::int32_t asked) {
        const datum_t* datum = datum_at(cell.column, cell.row);
        if (datum == nullptr) return asked;
        queue(*datum, repeat || !pointer);
        return -1;
    };
    switch (input) {
        case menu2::kInputUp:
            if (cell.row == kConfirmRow) command_column();
            return 0;
        case menu2::kInputDown:
            if (!repeat && menu->grid().wrap_rows && cell.row == kCancelRow) command_column();
            return 0;
        case menu2::kInputLeft:
            if (!stat_row) return 0;
            // Left first brings the cursor to the add button and adds only when it is already
            // there: from column 7, one press moves and the next one adds. Right does the same for
            // taking back.
            if (cell.column < 3 || cell.column > 5) {
                place_cursor(5, cell.row);
                return menu2::kInputLeft;
            }
            return queue_cursor(menu2::kInputDecide);
        case menu2::kInputRight:
            if (!stat_row) return 0;
            if (cell.column < 6) {
                place_cursor(6, cell.row);
                return menu2::kInputRight;
            }
            return queue_cursor(menu2::kInputDecide);
        case menu2::kInputPageUp:
        case menu2::kInputShiftPageUp:
            command_column();
            return menu2::kInputHome;
        case menu2::kInputPageDown:
        case menu2::kInputShiftPageDown:
            return menu2::kInputEnd;
        case menu2::kInputHome:
        case menu2::kInputShiftHome:
            // Repeats are ignored, since the first press has already gone as far as it can.
            if (!stat_row || repeat) return 0;
            step_repeatedly(cell.row, +1);
            return menu2::kInputLeft;
        case menu2::kInputEnd:
        case menu2::kInputShiftEnd:
            if (!stat_row || repeat) return 0;
            step_repeatedly(cell.row, -1);
            return menu2::kInputRight;
        case menu2::kInputDecide:
            // Command rows answer 0 here, so their decision comes through on_decide instead.
            return stat_row ? queue_cursor(menu2::kInputDecide) : 0;
        case menu2::kInputWheelUp:
            if (stat_row) step_once(cell.row, +1);
            // Answered on command rows as well, so the wheel never reaches the grid as an input of
            // its own.
            return -1;
        case menu2::kInputWheelDown:
            if (stat_row) step_once(cell.row, -1);
            return -1;
        default:
            return 0;
    }
}

// Works off the queue: the first allowed event is carried out and ends the call, refused ones are
// skipped, and a sound or notice follows only if no event was allowed. While the state is
// unavailable the events stay queued.
void distribute_menu_t::input(const inputter::state_t& state) {
    if (!state.available() || events.empty()) return;
    // Keeps the node alive to the end of the call, as cancelling may close it.
    const std::shared_ptr<camp::node_t> keep = weak_self().lock();
    std::int32_t kept_reason = 0;
    bool refused_command = false, quiet_step = false;
    while (!events.empty()) {
        const queued_t event = events.front();
        events.pop_front();
        const datum_t& datum = event.datum;
        if (datum.reason != kAllowed) {
            // Only the first refusal's reason is kept, so a batch of refused events leads to one
            // notice at most.
            if (kept_reason == 0) kept_reason = datum.reason;
            if (datum.kind == datum_t::kConfirm || datum.kind == datum_t::kCancel)
                refused_command = true;
            else if (!event.loud)
                quiet_step = true;
            continue;
        }
        switch (datum.kind) {
            case datum_t::kTakeBack:
            case datum_t::kAdd:
                pending[youkon_index(datum.row)] += datum.kind == datum_t::kAdd ? kStep : -kStep;
                refresh(true);
                app::shell_sound().play_system_sound("se004");
                break;
            case datum_t::kConfirm:
                confirm();
                break;
            case datum_t::kCancel:
                cancel(state, false);
                break;
        }
        // The remaining events are dropped: their reasons were copied before this change and may
        // no longer hold.
        events.clear();
        state.consume();
        return;
    }
    // A refused step that was queued as quiet silences the batch, but a refused command is always
    // reported.
    if (refused_command || !quiet_step) {
        app::shell_sound().play_system_sound("se003");
        if (kept_reason > 0 && kept_reason <= kNothingToConfirm)
            notice_box().notice(fixed_text(kReasonTexts[kept_reason]).c_str(), nullptr);
    }
}

// Checks the money, then leaves the rest to ask_commit(), which runs the commit only after a yes.
// An amount equal to the price is enough.
void distribute_menu_t::confirm() {
    const std::int32_t price = total_cost();
    const std::int32_t money = data::ivalue_at(kMoneyVar);
    if (money < price) {
        app::shell_sound().play_system_sound("se003");
        notice_box().notice(fixed_text(kShortOfMoneyText).c_str(), nullptr);
        return;
    }
    const std::weak_ptr<camp::node_t> weak = weak_self();
    ask_commit(
        *this, valet, kQuestionText,
        [weak, price, money] {
            auto node = std::static_pointer_cast<distribute_menu_t>(weak.lock());
            if (!node) return;
            play_growth_effect(*node->system);
            for (std::int32_t i = 1; i <= 3; ++i)
                if (node->pending[i] != 0) data::add_valet_youkon(node->valet, i, node->pending[i]);
            const std::int32_t sum = node->pending[1] + node->pending[2] + node->pending[3];
            if (sum > 0) data::set_pool(data::ivalue_at(kPoolVar) - sum);
            data::set_ivalue(kMoneyVar, std::max(money - price, 0));
            // Cleared last, because both the stat additions and the pool's sum read it.
            node->pending = {};
        },
        /*close_after=*/true);
}

// Puts the question with the valet's name and, on yes, runs commit between the snapshot and the
// growth report. close_after decides what follows: the node closes after a yes and just becomes
// active again after a no, keeping its state; otherwise it is rebuilt in both cases. The callback
// holds the node weakly and does nothing if it has gone by then.
void ask_commit(menu_node_t& node, std::int32_t valet, std::int32_t question,
                std::function<void()> commit, bool close_after) {
    char text[512];
    // The question text serves as the format and takes the name as its string argument; a result
    // beyond 511 characters is cut.
    std::snprintf(text, sizeof text, fixed_text(question).c_str(), id_name(valet).c_str());
    const std::weak_ptr<node_t> weak = node.weak_self();
    const bool asked = notice_box().query(
        text, "", [weak, valet, commit = std::move(commit), close_after](bool yes) {
            auto owner = std::static_pointer_cast<menu_node_t>(weak.lock());
            if (!owner) return;
            if (!yes) {
                if (!close_after)
                    owner->rebuild();
                else if (owner->menu)
                    owner->menu->activate();
                return;
            }
            // Has to precede commit(), or the report would have no old values to set against the
            // new ones.
            growth_snapshot_t before(valet);
            commit();
            // Shown until the answer was handled.
            std::vector<std::shared_ptr<const void>> shown;
            if (owner->system->balloon_viewer)
                shown.push_back(
                    owner->system->balloon_viewer->show_valet(valet, kValetEntry).holder);
            // Made after the commit with no tentative points, so it shows the stored values.
            if (auto panel = make_youkon_panel(valet, kAllKinds, nullptr, 0))
                shown.push_back(std::move(panel));
            if (close_after) {
                growth_report(before, nullptr);
                // owner is a shared pointer, so the node stays valid until this callback ends.
                node_suicide(owner.get());
            } else {
                // The rebuild waits for the report's callback and locks the node anew, as it may
                // have closed in the meantime.
                growth_report(before, [weak] {
                    if (auto again = std::static_pointer_cast<menu_node_t>(weak.lock()))
                        again->rebuild();
                });
            }
        });
    if (asked) app::shell_sound().play_system_sound("se001");
}

// Also answers null when the node was made but has no menu, so callers have a single test for
// failure.
std::shared_ptr<distribute_menu_t> make_distribute_menu(menu_node_t& owner, std::int32_t valet) {
    auto made = pre_shared::make<distribute_menu_t>(*owner.system, owner.path, valet);
    return made && made->menu ? made : nullptr;
}

}  // namespace vessik::camp
