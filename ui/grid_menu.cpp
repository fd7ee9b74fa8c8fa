/*
 * Lays out, scrolls, navigates and draws a grid of cells with optional row and column headers,
 * scroll bars and edge buttons. Setters mostly just mark dirty_flags; Validate later runs layout,
 * scroll and cursor refresh in that order, since each step uses the figures of the one before.
 * Cursor moves go from TryLine through TryMove to SetCursor and then scroll the cell into view.
 * Draw settles automatic sizes, validates, places the decorations and then renders, and the owner
 * steps in through hooks run by CallHook.
 */
#include "ui/grid_menu.h"

#include <algorithm>
#include <cmath>

#include "app/settings_values.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/device_state_records.h"
#include "graphics/text/d3d_font.h"
#include "ui/critical_section.h"
#include "ui/device_guards.h"
#include "ui/make_font.h"
#include "ui/widgets.h"

namespace menu2 {
namespace {

float RoundHalfAway(float v) {
    return std::round(v);
}

bool IsAuto(float v) {
    return v == kAuto;
}

bool NotSelectable(const CMenu2Item* item) {
    return item != nullptr && (item->flags & CMenu2Item::kNotSelectable) != 0;
}

// The screen rectangle that clip records start from, taken once when the
// first grid menu is built.
const gpu::Rect& DefaultClip() {
    static const gpu::Rect rect{0, 0, settings_values().ScreenWidth,
                                settings_values().ScreenHeight};
    return rect;
}

// Clips against the real back buffer when the application has one and against the configured
// screen size otherwise. Fractions are cut off, not rounded.
gpu::Rect ClipRect(float left, float top, float right, float bottom) {
    std::int32_t width = settings_values().ScreenWidth, height = settings_values().ScreenHeight;
    if (d3d_app != nullptr && d3d_app->present_parameters.back_buffer_width != 0) {
        width = static_cast<std::int32_t>(d3d_app->present_parameters.back_buffer_width);
        height = static_cast<std::int32_t>(d3d_app->present_parameters.back_buffer_height);
    }
    return {std::max(0, static_cast<std::int32_t>(left)),
            std::max(0, static_cast<std::int32_t>(top)),
            std::min(width, static_cast<std::int32_t>(right)),
            std::min(height, static_cast<std::int32_t>(bottom))};
}

}  // namespace

// An automatic width or height starts as 0 and gets its real value in ResolveAutoSizes; the
// requested values are kept apart so that the automatic mark is not lost.
CMenu2::CMenu2(float x, float y, float width, float height, SelectHook select)
    : CWidget(x, y),
      on_select(std::move(select)),
      item_draw(
          [](const CMenu2&, const CMenu2Item::SDrawParam& p) { CMenu2Item::CDefaultDraw(p); }),
      balloon([](const CMenu2&, const CMenu2Item::SBalloonParam& p) {
          return CMenu2Item::CDefaultBalloon(p);
      }),
      requested_x_(x),
      requested_y_(y),
      requested_w_(width),
      requested_h_(height),
      width_(IsAuto(width) ? 0 : width),
      height_(IsAuto(height) ? 0 : height) {
    // The clips cover the whole screen until UpdateScroll works out the real areas.
    clips_.fill(DefaultClip());
    Register();
    frame_ = std::make_shared<CStandardFrameAppearance>();
    cursor_appearance_ = std::make_shared<CStandardCursorAppearance>();
    // Bar 0 is the vertical one and bar 1 the horizontal one. Both work in thousandths of the
    // scroll range, whatever the content size.
    for (int bar = 0; bar < 2; ++bar) {
        bars_[bar].appearance = std::make_shared<CStandardScrollBarAppearance>();
        bars_[bar].appearance->SetOrientation(bar);
        bars_[bar].appearance->SetShape(0.25f, 0.25f, 0.25f, 0.25f);
        bars_[bar].appearance->SetRange(0, 1000);
    }
    for (int button = 0; button < 4; ++button) {
        buttons_[button].appearance = std::make_shared<CStandardButtonAppearance>();
        buttons_[button].appearance->SetKind(button);
    }
}

CMenu2::~CMenu2() {
    // The owner's hook runs first, while the rows and headers still exist and can be read.
    if (on_destroy) on_destroy(*this);
    Clear();
    drag_.reset();
    long_cancel_.reset();
    hover_.Reset();
}

void CMenu2::hover_t::Reset() {
    // The hover's balloon leaves the registry whether it is on screen or
    // still waiting for its delay.
    CWidgets& widgets = CWidgets::GetInstance();
    // The registry's balloon may by now belong to another widget, so it is cleared only when it is
    // the one this hover asked for.
    if (balloon != 0 &&
        (widgets.shown_balloon() == balloon || widgets.pending_balloon() == balloon))
        widgets.ClearBalloon();
    balloon = 0;
    cell = {-1, 0};
}

// Font heights can be negative, as in Windows font descriptions, hence the absolute value. A
// height of 20 gives 20 * 1.2 + 0.5 = 24.5, cut to 24, which is also the answer without a font.
std::uint32_t CMenu2::RowHeight() {
    D3DFont* font = Font();
    const float height =
        font != nullptr ? static_cast<float>(font->shared->description.log_font.height) : 20.0f;
    return static_cast<std::uint32_t>(std::fabs(height) * 1.2f + 0.5f);
}

void CMenu2::SetFont(std::shared_ptr<D3DFont> font) {
    font_ = std::move(font);
    dirty_flags |= kSizeChanged;
}

D3DFont* CMenu2::Font() {
    // Made on first use. When no font can be made the pointer stays empty and the next call tries
    // again, so callers must check for null.
    if (!font_) font_ = MakeFont(20, /*preset=*/1, /*bold=*/false);
    return font_.get();
}

// Any negative column means the row header column. Other values are not checked here, so the
// caller must pass an existing column.
std::deque<CMenu2Item>& CMenu2::ColumnRows(std::int32_t column) {
    return column < 0 ? header_column_ : columns_[static_cast<std::size_t>(column)].rows;
}

void CMenu2::Validate() {
    // Layout can raise flags again when its figures change; the limit of two passes ends the loop
    // in any case.
    for (int pass = 0; pass < 2 && (dirty_flags & kDirtyLayout); ++pass) Layout();
    if (dirty_flags & (kDirtyScroll | kDirtyMoved)) UpdateScroll();
    if (dirty_flags & kDirtyCursor) RefreshCursor();
}

GridT CMenu2::GetCursor() {
    Validate();
    return cursor_;
}

CMenu2Item* CMenu2::GetCursorItem() {
    Validate();
    // The caller gets a pointer it can write through, so the cell counts as edited. The mark comes
    // after Validate and is therefore still there for the next validation.
    dirty_flags |= kCellEdited;
    return GetItem(cursor_);
}

// Columns may differ in length, so a cell inside the grid can still have no item and give null.
// Column -1 is accepted and reads the row headers.
CMenu2Item* CMenu2::GetItem(const GridT& cell) {
    if (cell.column < -1 || cell.column >= ColumnCount() || cell.row < 0) return nullptr;
    std::deque<CMenu2Item>& rows = ColumnRows(cell.column);
    if (cell.row >= static_cast<std::int32_t>(rows.size())) return nullptr;
    return &rows[static_cast<std::size_t>(cell.row)];
}

CMenu2Item* CMenu2::CellAt(std::int32_t column, std::int32_t row) {
    dirty_flags |= kCellEdited;
    return GetItem({column, row});
}

std::deque<CMenu2Item>& CMenu2::CurrentColumn() {
    return ColumnRows(current_column_);
}

CMenu2Item& CMenu2::AddItem(CMenu2Item item) {
    hover_.Reset();
    dirty_flags |= kItemsCleared;
    // Appending to a deque leaves references to earlier rows valid, so items returned by previous
    // calls may still be used.
    return CurrentColumn().emplace_back(std::move(item));
}

void CMenu2::ClearItems() {
    hover_.Reset();
    CurrentColumn().clear();
    dirty_flags |= kItemsCleared;
}

std::int32_t CMenu2::RowCount() {
    return static_cast<std::int32_t>(CurrentColumn().size());
}

CMenu2Item& CMenu2::RowAt(std::int32_t row) {
    dirty_flags |= kCellEdited;
    // at() throws std::out_of_range for a bad row; a negative one turns into a huge index and
    // throws as well.
    return CurrentColumn().at(static_cast<std::size_t>(row));
}

// Keeps at least one column and refuses to drop the current one: with current_column_ 2, a count
// of 2 returns false and changes nothing. Otherwise the columns past the new count go together
// with their rows.
bool CMenu2::SetColumnCount(std::int32_t count) {
    count = std::max(count, 1);
    if (current_column_ >= count) return false;
    columns_.resize(static_cast<std::size_t>(count));
    dirty_flags |= kDirtyLayout;
    return true;
}

// Empties rows and headers but keeps the columns themselves, so the column count and
// current_column_ stay valid.
void CMenu2::Clear() {
    dirty_flags |= kItemsCleared;
    hover_.Reset();
    for (column_t& column : columns_) {
        column.rows.clear();
        column.header = CMenu2Item();
    }
    header_column_.clear();
}

void CMenu2::MoveTo(float x, float y) {
    // Stored before the early return, so an explicit position ends automatic centring even when
    // the menu already stands there.
    requested_x_ = x;
    requested_y_ = y;
    if (x == this->x() && y == this->y()) return;
    SetPosition(x, y);
    dirty_flags |= kDirtyMoved;
}

void CMenu2::SetSize(float width, float height) {
    if (width == requested_w_ && height == requested_h_) return;
    requested_w_ = width;
    requested_h_ = height;
    // For an automatic size the old value stays in use until ResolveAutoSizes measures the
    // contents.
    if (!IsAuto(width)) width_ = width;
    if (!IsAuto(height)) height_ = height;
    dirty_flags |= kSizeChanged;
}

void CMenu2::SetFixedCellSize(float width, float height) {
    fixed_w_ = width;
    fixed_h_ = height;
    dirty_flags |= kLayoutChanged;
}

void CMenu2::SetHeaderSizes(float row_header_width, float column_header_height) {
    if (row_header_setting_ == row_header_width && column_header_setting_ == column_header_height)
        return;
    row_header_setting_ = row_header_width;
    column_header_setting_ = column_header_height;
    dirty_flags |= kSizeChanged;
}

// Needs no dirty flag, because PageSize reads the override on every call. A value of 0 or less
// means the page is worked out from the view.
void CMenu2::SetPageSizeOverride(std::int32_t columns, std::int32_t rows) {
    page_override_[0] = columns;
    page_override_[1] = rows;
}

void CMenu2::SetCursorAppearance(std::shared_ptr<CStandardCursorAppearance> appearance) {
    cursor_appearance_ = std::move(appearance);
    // -1 is no result of CursorState, so the next RefreshCursor is sure to hand the state to the
    // new appearance.
    cursor_appearance_state_ = -1;
    dirty_flags |= kDirtyCursor | kDirtyCursorSize;
}

bool CMenu2::Raise() {
    return IsFocusable() && CWidgets::GetInstance().Raise(this);
}

// The width of the widest text, skipping empty ones; 0 without a font or without any text. Markup
// and icons count as they are drawn, since the item's markup flag and the icon set go into the
// measurement.
float CMenu2::MeasureWidest(const std::deque<CMenu2Item>& items) {
    D3DFont* font = Font();
    if (font == nullptr) return 0;
    float widest = 0;
    for (const CMenu2Item& item : items) {
        if (item.text.empty()) continue;
        const std::uint32_t format =
            ((item.flags & CMenu2Item::kNoMarkup) ? 0x4000000u : 0u) | 0x10000u;
        const char* begin = item.text.data();
        widest = std::max(
            widest, font->Measure(begin, begin + item.text.size(), format, nullptr, icons_).width);
    }
    return widest;
}

// Turns automatic settings into numbers. The order matters: the width includes the row header
// measured first, and centring needs the final width and height. Flags are raised only when a
// value differs, so an unchanged menu is not laid out again on every draw.
void CMenu2::ResolveAutoSizes() {
    const auto header_text = [](const CMenu2Item& item) { return !item.text.empty(); };
    if (IsAuto(row_header_setting_)) {
        const float row_header = MeasureWidest(header_column_);
        if (row_header != auto_row_header_) {
            auto_row_header_ = row_header;
            dirty_flags |= kSizeChanged;
        }
    }
    const float row_height = static_cast<float>(RowHeight());
    float column_header = column_header_setting_;
    if (IsAuto(column_header_setting_)) {
        bool any = false;
        for (const column_t& column : columns_) any = any || header_text(column.header);
        column_header = any ? row_height : 0;
        if (column_header != auto_column_header_) {
            auto_column_header_ = column_header;
            dirty_flags |= kSizeChanged;
        }
    }
    if (IsAuto(requested_w_)) {
        float widest = 0;
        // The header texts are copied into a temporary row list so that MeasureWidest can treat
        // them like cells.
        std::deque<CMenu2Item> headers;
        for (const column_t& column : columns_) {
            widest = std::max(widest, MeasureWidest(column.rows));
            headers.push_back(CMenu2Item(column.header.flags, column.header.text, {}));
        }
        widest = std::max(widest, MeasureWidest(headers));
        // Adding 0.9 before the cut rounds nearly every fraction up: a text of 100.3 with a row
        // header of 30 gives 131.2, so 131, while exactly 130 stays 130.
        const float width = std::trunc(widest + auto_row_header_ + 0.9f);
        if (width != width_) {
            width_ = width;
            dirty_flags |= kSizeChanged;
        }
    }
    if (IsAuto(requested_h_)) {
        std::size_t rows = header_column_.size();
        for (const column_t& column : columns_) rows = std::max(rows, column.rows.size());
        const float height =
            std::trunc(static_cast<float>(rows) * row_height + column_header + 0.9f);
        if (height != height_) {
            height_ = height;
            dirty_flags |= kSizeChanged;
        }
    }
    float x = this->x(), y = this->y();
    // Centred on the configured screen and cut to a whole pixel: a width of 131 on a screen of
    // 1280 gives 574.5 + 0.5 = 575.
    if (IsAuto(requested_x_))
        x = static_cast<float>(
            static_cast<int>((settings_values().ScreenWidth - width_) * 0.5f + 0.5f));
    if (IsAuto(requested_y_))
        y = static_cast<float>(
            static_cast<int>((settings_values().ScreenHeight - height_) * 0.5f + 0.5f));
    if (x != this->x() || y != this->y()) {
        SetPosition(x, y);
        dirty_flags |= kDirtyMoved;
    }
}

void CMenu2::Layout() {
    // Cleared first, so that flags raised further down survive for the caller's next pass.
    dirty_flags &= ~kDirtyLayout;
    bool changed = false;
    std::int32_t rows = static_cast<std::int32_t>(header_column_.size());
    for (const column_t& column : columns_)
        rows = std::max(rows, static_cast<std::int32_t>(column.rows.size()));
    const std::int32_t columns = ColumnCount();
    if (rows != row_count_ || columns != laid_columns_) changed = true;
    row_count_ = rows;
    laid_columns_ = columns;

    float cell_w, row_header;
    // Without a positive row header width, the header takes one equal share as if it were a
    // further column, but only if some row header has text. A width of 400 with 3 columns gives
    // 400 / 4 = 100 each; with a set header of 40 the columns get (400 - 40) / 3 = 120. A positive
    // fixed width overrides the computed cell width in both cases.
    if (row_header_setting_ <= 0 || IsAuto(row_header_setting_)) {
        bool exists = false;
        for (const CMenu2Item& item : header_column_) exists = exists || !item.text.empty();
        const std::int32_t divisor = std::max(1, exists ? columns + 1 : columns);
        // The lower bound of 1 keeps the cell width usable as a divisor in UpdateScroll, even for
        // a menu of width 0.
        cell_w = fixed_w_ > 0 ? fixed_w_ : std::max(1.0f, width_ / static_cast<float>(divisor));
        row_header = exists ? cell_w : 0;
    } else {
        row_header = row_header_setting_;
        cell_w =
            fixed_w_ > 0
                ? fixed_w_
                : std::max(1.0f, (width_ - row_header) / static_cast<float>(std::max(1, columns)));
    }
    const float view_w = std::max(0.0f, width_ - row_header);
    const float cell_h =
        fixed_h_ > 0 && !IsAuto(fixed_h_) ? fixed_h_ : (Font() != nullptr ? RowHeight() : 24.0f);
    float column_header = column_header_setting_;
    if (IsAuto(column_header_setting_)) {
        bool any = false;
        for (const column_t& column : columns_) any = any || !column.header.text.empty();
        column_header = any ? cell_h : 0;
    }
    const float view_h = std::max(0.0f, height_ - column_header);
    if (view_w != view_w_ || view_h != view_h_ || cell_w != cell_w_ || cell_h != cell_h_ ||
        row_header != row_header_w_ || column_header != column_header_h_)
        changed = true;
    view_w_ = view_w;
    view_h_ = view_h;
    cell_w_ = cell_w;
    cell_h_ = cell_h;
    row_header_w_ = row_header;
    column_header_h_ = column_header;
    // The content is never smaller than the view, so the scroll range cannot be negative. Ten rows
    // of 24 in a view of 100 leave a range of 140.
    content_w_ = std::max(view_w_, static_cast<float>(std::max(1, columns)) * cell_w_);
    content_h_ = std::max(view_h_, static_cast<float>(std::max(1, rows)) * cell_h_);
    // An overhang of less than one whole pixel does not count as scrollable.
    scrollable_[0] = static_cast<int>(content_w_ - view_w_) > 0;
    scrollable_[1] = static_cast<int>(content_h_ - view_h_) > 0;
    dirty_flags |= kDirtyCursorSize;
    if (changed) dirty_flags |= kLayoutChanged;
}

void CMenu2::UpdateScroll() {
    // A move also shifts the frame, bars and buttons; this is noted here because kDirtyMoved is
    // cleared below.
    if (dirty_flags & kDirtyMoved) dirty_flags |= kDirtyDecorations;
    ApplyScroll(target_x_, target_y_);
    dirty_flags &= ~(kDirtyScroll | kDirtyMoved);
    const float x = this->x(), y = this->y();
    // Rounds to the nearest cell, so a row that is at least half scrolled off is left out. With
    // rows of 24, an offset of 30 gives 1.25 + 0.5, so row 1 comes first and starts 6 pixels above
    // the view; an offset of 40 gives row 2, starting 8 pixels below the view's top.
    const GridT first{
        std::min(static_cast<std::int32_t>(applied_x_ / cell_w_ + 0.5f), ColumnCount()),
        std::min(static_cast<std::int32_t>(applied_y_ / cell_h_ + 0.5f), row_count_)};
    const float origin_x =
        x + row_header_w_ - applied_x_ + static_cast<float>(first.column) * cell_w_;
    const float origin_y =
        y + column_header_h_ - applied_y_ + static_cast<float>(first.row) * cell_h_;
    // The cursor's screen place is derived from these three values, so it has to be refreshed when
    // one of them changes.
    if (!(first == first_) || origin_x != origin_x_ || origin_y != origin_y_)
        dirty_flags |= kDirtyCursor;
    first_ = first;
    origin_x_ = origin_x;
    origin_y_ = origin_y;
    // The limits lie one pixel inside the far edges, so a cell that would show only its first
    // pixel is not drawn.
    limit_x_ = x + row_header_w_ + view_w_ - 1;
    limit_y_ = y + column_header_h_ + view_h_ - 1;
    visible_ = {x + row_header_w_, y + column_header_h_, x + width_, y + height_};
    // Clip 0 is for the cells, 1 for the row headers and 2 for the column headers.
    clips_[0] = ClipRect(visible_.left, visible_.top, visible_.right, visible_.bottom);
    clips_[1] = ClipRect(x, visible_.top, x + row_header_w_, visible_.bottom);
    clips_[2] = ClipRect(visible_.left, y, visible_.right, y + column_header_h_);
}

// Turns the wished offset into the one in use, on whole cells when snapping is on and on whole
// pixels otherwise. With snapping and rows of 24, a wish of 40 is 1.67 rows, rounds to 2 and
// becomes 48. The hook gets both pairs and runs only when the applied offset changes.
void CMenu2::ApplyScroll(float x, float y) {
    const float applied_x =
        snap_horizontal && cell_w_ > 0 ? RoundHalfAway(x / cell_w_) * cell_w_ : RoundHalfAway(x);
    const float applied_y =
        snap_vertical && cell_h_ > 0 ? RoundHalfAway(y / cell_h_) * cell_h_ : RoundHalfAway(y);
    if (applied_x == applied_x_ && applied_y == applied_y_) return;
    applied_x_ = applied_x;
    applied_y_ = applied_y;
    dirty_flags |= kScrollChanged;
    CWidgets::GetInstance().RequestHoverUpdate();
    if (on_scrolled)
        CallHook([&](CMenu2& self) { on_scrolled(self, x, y, applied_x_, applied_y_); });
}

// Clamps to the scroll range and forces 0 on an axis that does not scroll, so callers may ask for
// too much. The result tells whether the wished position changed; with snapping the visible one
// may still be the same.
bool CMenu2::SetScrollPosition(float x, float y) {
    x = scrollable_[0] ? std::clamp(x, 0.0f, content_w_ - view_w_) : 0.0f;
    y = scrollable_[1] ? std::clamp(y, 0.0f, content_h_ - view_h_) : 0.0f;
    if (x == target_x_ && y == target_y_) return false;
    target_x_ = x;
    target_y_ = y;
    ApplyScroll(x, y);
    return true;
}

// Adds only the missing distance and tolerates one pixel at each edge. If the view ends at 200 and
// a row of 24 starts at 190, its end at 214 is 14 too far, so y grows by 14. It relies on visible_
// and the applied offset, so the layout must be current.
void CMenu2::ScrollIntoView(const GridT& cell) {
    float x = target_x_, y = target_y_;
    const float left =
        this->x() + row_header_w_ - applied_x_ + static_cast<float>(cell.column) * cell_w_;
    const float top =
        this->y() + column_header_h_ - applied_y_ + static_cast<float>(cell.row) * cell_h_;
    if (left + 1 < visible_.left)
        x -= visible_.left - left;
    else if (left + cell_w_ - 1 > visible_.right)
        x += left + cell_w_ - visible_.right;
    if (top + 1 < visible_.top)
        y -= visible_.top - top;
    else if (top + cell_h_ - 1 > visible_.bottom)
        y += top + cell_h_ - visible_.bottom;
    SetScrollPosition(x, y);
}

// Counts whole cells in the view and never less than 1, so that paging always moves: a view of 100
// with rows of 24 gives 4.
GridT CMenu2::PageSize() {
    Validate();
    const auto axis = [](std::int32_t override_size, float view, float cell) {
        if (override_size > 0) return override_size;
        if (cell == 0) return 1;
        return std::max(1, static_cast<std::int32_t>(view / cell));
    };
    return {axis(page_override_[0], view_w_, cell_w_), axis(page_override_[1], view_h_, cell_h_)};
}

// The cell's place on screen at the current scroll offset. The cell need not exist or be visible;
// ClippedCellRect cuts the result to the view and returns false when nothing is left.
rect_f CMenu2::CellRect(const GridT& cell) {
    Validate();
    const float left =
        this->x() + row_header_w_ - applied_x_ + static_cast<float>(cell.column) * cell_w_;
    const float top =
        this->y() + column_header_h_ - applied_y_ + static_cast<float>(cell.row) * cell_h_;
    return {left, top, left + cell_w_, top + cell_h_};
}

bool CMenu2::ClippedCellRect(const GridT& cell, rect_f& rect) {
    rect = CellRect(cell);
    rect.left = std::max(rect.left, visible_.left);
    rect.top = std::max(rect.top, visible_.top);
    rect.right = std::min(rect.right, visible_.right);
    rect.bottom = std::min(rect.bottom, visible_.bottom);
    return rect.left < rect.right && rect.top < rect.bottom;
}

// 0 is active with focus, 1 active without focus and 2 inactive.
int CMenu2::CursorState() const {
    return IsActive() ? (focused_ ? 0 : 1) : 2;
}

void CMenu2::RefreshCursor() {
    dirty_flags &= ~kDirtyCursor;
    // Setting the cursor to its own cell looks pointless but is needed: it clamps the cell after
    // rows were removed and walks on when the cell has become unselectable.
    SetCursor(cursor_, false);
    // SetCursor raises the flag again if it had to move the cursor. The lines below already use
    // the new cell, so no further refresh is due.
    dirty_flags &= ~kDirtyCursor;
    // Counted from the first drawn cell: row 7 with first row 5, rows of 24 and an origin of 100
    // gives 2 * 24 + 100 = 148.
    const float x = static_cast<float>(cursor_.column - first_.column) * cell_w_ + origin_x_;
    const float y = static_cast<float>(cursor_.row - first_.row) * cell_h_ + origin_y_;
    if (x != cursor_x_ || y != cursor_y_) {
        cursor_x_ = x;
        cursor_y_ = y;
        cursor_parameter_ = DrawParameter(x, y);
    }
    const CMenu2Item* item = GetItem(cursor_);
    // A place without an item, below the end of a short column, still shows the cursor.
    cursor_shown_ =
        cursor_enabled && (item == nullptr || (item->flags & CMenu2Item::kNoCursor) == 0);
    if (!cursor_appearance_) return;
    const bool hidden = !(IsActive() && focused_);
    const int state = CursorState();
    if (hidden != cursor_appearance_hidden_ || state != cursor_appearance_state_) {
        cursor_appearance_hidden_ = hidden;
        cursor_appearance_state_ = state;
        cursor_appearance_->SetState(state);
    }
    cursor_appearance_->MarkDirty();
}

// Moves the cursor to the nearest allowed cell and returns whether it changed. The target is
// clamped into the grid, and an unselectable one is left by walking on in the direction of the
// move. On failure the old cursor stays and the hook is not called.
bool CMenu2::SetCursor(GridT cell, bool scroll_into_view) {
    // The same steps as in Validate but without the cursor refresh, since RefreshCursor itself
    // calls this method.
    for (int pass = 0; pass < 2 && (dirty_flags & kDirtyLayout); ++pass) Layout();
    if (dirty_flags & (kDirtyScroll | kDirtyMoved)) UpdateScroll();
    cell.column = std::clamp(cell.column, 0, std::max(1, ColumnCount()) - 1);
    cell.row = std::clamp(cell.row, 0, std::max(1, row_count_) - 1);
    if (NotSelectable(GetItem(cell))) {
        // Walks along the column unless only the column has changed. Going from row 2 to 4 in 6
        // rows with 4 and 5 unselectable, it tries 5, turns at the end, passes 4 again and stops
        // at 3.
        const bool by_row = cell.row != cursor_.row || cell == cursor_;
        std::int32_t& index = by_row ? cell.row : cell.column;
        const std::int32_t count = by_row ? std::max(1, row_count_) : std::max(1, ColumnCount());
        bool backward = index < (by_row ? cursor_.row : cursor_.column);
        bool turned = false;
        const auto at_edge = [&] { return backward ? index - 1 < 0 : index + 1 >= count; };
        do {
            // The direction turns once at an edge; a second edge (also at
            // once, in a line of one) ends the walk.
            if (at_edge()) {
                if (turned) return false;
                turned = true;
                backward = !backward;
                if (at_edge()) return false;
            }
            index += backward ? -1 : 1;
        } while (NotSelectable(GetItem(cell)));
    }
    if (cell == cursor_) return false;
    dirty_flags |= kDirtyCursor;
    previous_cursor_ = cursor_;
    cursor_ = cell;
    if (cursor_appearance_) cursor_appearance_->Reset();
    if (on_cursor_moved) CallHook([&](CMenu2& self) { on_cursor_moved(self, cursor_); });
    // Reads cursor_ again instead of cell, so if the hook has moved the cursor on, the view
    // follows that later place.
    if (scroll_into_view) ScrollIntoView(cursor_);
    return true;
}

// Unlike SetCursor, this refuses a cell that is outside the grid or unselectable, so that the
// caller can try another one. An empty grid accepts row 0 only. The result separates a usable cell
// from a cursor that really moved.
CMenu2::try_result_t CMenu2::TryMove(GridT cell, bool warp, bool keep_place, int end_scroll) {
    const bool column_ok = cell.column >= 0 && cell.column < ColumnCount();
    const bool row_ok = row_count_ == 0 ? cell.row == 0 : cell.row >= 0 && cell.row < row_count_;
    if (!column_ok || !row_ok || NotSelectable(GetItem(cell))) return {};
    const GridT old = cursor_;
    const bool moved = SetCursor(cell, false);
    // Scrolls by as much as the cursor moved, so it keeps its place on screen: from row 3 to row 8
    // with rows of 24, the view goes down by 120.
    if (keep_place)
        SetScrollPosition(target_x_ + static_cast<float>(cursor_.column - old.column) * cell_w_,
                          target_y_ + static_cast<float>(cursor_.row - old.row) * cell_h_);
    if (end_scroll == 1)
        SetScrollPosition(
            target_x_,
            cell_h_ * static_cast<float>(static_cast<std::int32_t>(CurrentColumn().size()) - 1));
    else if (end_scroll == 2)
        SetScrollPosition(target_x_, 0);
    // Comes last, so the cursor's cell has the final say over the scroll steps above.
    ScrollIntoView(cursor_);
    if (warp) WarpPointer(true, true);
    return {true, moved};
}

namespace {

// The indices a move by n tries from `from` in a line of `count`: the target,
// then further on to the end, then back between the target and the start.
std::vector<std::int32_t> MoveOrder(std::int32_t from, std::int32_t n, std::int32_t count,
                                    bool wrap) {
    std::vector<std::int32_t> order;
    // A move by 0 gives no candidates, so TryLine reports it as not handled.
    if (n == 0 || count <= 0) return order;
    const std::int32_t step = n > 0 ? 1 : -1;
    const std::int32_t target = from + n;
    const std::int32_t last = step > 0 ? count - 1 : 0;
    // With wrapping, a target past the end lands at the other end, not at the remainder: from 4 by
    // 3 in a line of 6 gives 0, 1, 2, 3. The starting index is never included.
    if (wrap) {
        for (std::int32_t i = target; step > 0 ? i <= last : i >= last; i += step)
            order.push_back(i);
        const std::int32_t start = step > 0 ? 0 : count - 1;
        for (std::int32_t i = start; step > 0 ? i < from : i > from; i += step) order.push_back(i);
        return order;
    }
    // From 2 by 2 in a line of 6 this gives 4, 5 and then 3. A target far past the end also puts
    // indices outside the line into the second loop; TryMove turns those down.
    const std::int32_t first = step > 0 ? std::min(target, count - 1) : std::max(0, target);
    for (std::int32_t i = first; step > 0 ? i <= last : i >= last; i += step) order.push_back(i);
    for (std::int32_t i = target - step; step > 0 ? i > from : i < from; i -= step)
        order.push_back(i);
    return order;
}

}  // namespace

// Checks from up to but not including to. An empty range counts as true, and a missing cell counts
// as selectable.
bool CMenu2::AllUnselectable(std::int32_t column, std::int32_t from, std::int32_t to) {
    for (std::int32_t row = from; row < to; ++row)
        if (!NotSelectable(GetItem({column, row}))) return false;
    return true;
}

// Brings unselectable rows at an end, such as headings, into view although the cursor cannot enter
// them. The cursor's own cell is then scrolled back in if it fell out.
void CMenu2::ScrollCursorHome(bool warp, bool to_bottom) {
    if (to_bottom) {
        const std::int32_t saved = current_column_;
        // CurrentColumn reads current_column_, so that is switched to the cursor's column for the
        // count and put back at once.
        current_column_ = cursor_.column;
        const float rows = static_cast<float>(CurrentColumn().size());
        current_column_ = saved;
        // Asks for more than the range and lets SetScrollPosition clamp it: ten rows of 24 ask for
        // 216, and a view of 100 stops at 140. With no rows the negative request ends at 0.
        SetScrollPosition(target_x_, cell_h_ * (rows - 1));
    } else {
        SetScrollPosition(target_x_, 0);
    }
    ScrollIntoView(cursor_);
    if (warp) WarpPointer(true, true);
}

// Tries the candidates of MoveOrder one by one and stops at the first that TryMove accepts. The
// other coordinate of the cursor stays as it is.
CMenu2::try_result_t CMenu2::TryLine(bool columns, std::int32_t delta, bool wrap, bool warp,
                                     bool keep_place) {
    Validate();
    const std::int32_t from = columns ? cursor_.column : cursor_.row;
    const std::int32_t count = columns ? ColumnCount() : row_count_;
    for (std::int32_t index : MoveOrder(from, delta, count, wrap)) {
        const GridT cell = columns ? GridT{index, cursor_.row} : GridT{cursor_.column, index};
        // Rows that wrap round scroll to the end they land at: 1 the bottom,
        // 2 the top.
        int end_scroll = 0;
        if (wrap && !columns)
            end_scroll = delta < 0 ? (index > from ? 1 : 0) : (index < from ? 2 : 0);
        const try_result_t result = TryMove(cell, warp, keep_place, end_scroll);
        if (result.handled) return result;
    }
    return {};
}

// Returns whether the cursor moved, so the result is false even when a stuck cursor made only the
// view scroll. A negative n is passed on to MoveDown with its sign turned.
bool CMenu2::MoveUp(std::int32_t n, bool warp, bool keep_place, bool stuck_scroll) {
    if (n < 0) return MoveDown(-n, warp, keep_place, stuck_scroll);
    const try_result_t result = TryLine(false, -n, false, warp, keep_place);
    if (result.handled) return result.moved;
    if (n != 0 && stuck_scroll && applied_y_ > 0 && AllUnselectable(cursor_.column, 0, cursor_.row))
        ScrollCursorHome(warp, false);
    return false;
}

bool CMenu2::MoveDown(std::int32_t n, bool warp, bool keep_place, bool stuck_scroll) {
    if (n < 0) return MoveUp(-n, warp, keep_place, stuck_scroll);
    const try_result_t result = TryLine(false, n, false, warp, keep_place);
    if (result.handled) return result.moved;
    // Uses the length of the cursor's own column, which can be shorter than row_count_.
    const std::int32_t rows = static_cast<std::int32_t>(ColumnRows(cursor_.column).size());
    if (n != 0 && stuck_scroll && AllUnselectable(cursor_.column, cursor_.row + 1, rows))
        ScrollCursorHome(warp, true);
    return false;
}

bool CMenu2::MoveLeft(std::int32_t n, bool warp, bool keep_place) {
    return TryLine(true, -n, false, warp, keep_place).moved;
}

bool CMenu2::MoveRight(std::int32_t n, bool warp, bool keep_place) {
    return TryLine(true, n, false, warp, keep_place).moved;
}

bool CMenu2::WrapUp(std::int32_t n, bool warp) {
    // keep_place is off for wrapping, as the jump to the other end sets its own scroll position.
    return TryLine(false, -n, true, warp, false).moved;
}

bool CMenu2::WrapDown(std::int32_t n, bool warp) {
    return TryLine(false, n, true, warp, false).moved;
}

bool CMenu2::WrapLeft(std::int32_t n, bool warp) {
    return TryLine(true, -n, true, warp, false).moved;
}

bool CMenu2::WrapRight(std::int32_t n, bool warp) {
    return TryLine(true, n, true, warp, false).moved;
}

void CMenu2::PlaceDecorations() {
    if ((dirty_flags & (kDirtyDecorations | kDirtyFrame)) == 0) return;
    // Everything below reads the view, content and applied offsets, which must be current first.
    Validate();
    const float x = this->x(), y = this->y();
    if (frame_) {
        frame_->SetSize(width_, height_);
        frame_parameter_ = DrawParameter(x, y);
    }
    zoom_ = 1.0f;
    bool any_rows = false;
    for (const column_t& column : columns_) any_rows = any_rows || !column.rows.empty();
    // Bar 0 and the arrays below put the vertical axis first, while scrollable_ has the horizontal
    // one first, hence the crossed indices.
    bar_shown_[0] = bars_allowed && any_rows && view_h_ > 0 && scrollable_[1];
    // Two or more columns are enough for the horizontal bar even without rows, since their headers
    // can need scrolling.
    bar_shown_[1] =
        bars_allowed && view_w_ > 0 && (any_rows || ColumnCount() >= 2) && scrollable_[0];
    const bool active = IsActive();
    const bool shows = buttons_allowed && active;
    // Buttons 0 to 3 are up, left, down and right. Each needs an active menu and at least one
    // pixel left to scroll its way.
    button_shown_[0] = shows && any_rows && scrollable_[1] && applied_y_ >= 1;
    button_shown_[2] =
        shows && any_rows && scrollable_[1] && content_h_ - view_h_ - applied_y_ >= 1;
    button_shown_[1] = shows && scrollable_[0] && applied_x_ >= 1;
    button_shown_[3] = shows && scrollable_[0] && content_w_ - view_w_ - applied_x_ >= 1;
    // With wrapping, a step past an end leads to the other one, so both buttons of the axis show
    // as soon as either does.
    if (wrap_rows && (button_shown_[0] || button_shown_[2]))
        button_shown_[0] = button_shown_[2] = true;
    if (wrap_columns && (button_shown_[1] || button_shown_[3]))
        button_shown_[1] = button_shown_[3] = true;
    const float contents[2] = {content_h_, content_w_};
    const float views[2] = {view_h_, view_w_};
    const float applied[2] = {applied_y_, applied_x_};
    for (int bar = 0; bar < 2; ++bar) {
        bar_slot_t& slot = bars_[bar];
        CStandardScrollBarAppearance& appearance = *slot.appearance;
        appearance.SetPage(contents[bar] > 0 ? std::clamp(views[bar] / contents[bar], 0.0f, 1.0f)
                                             : 1.0f);
        const float range = contents[bar] - views[bar];
        // An offset of 70 in a range of 140 gives 500, the middle of the bar. A range of 0 would
        // divide by zero and is answered with 0.
        appearance.SetValue(
            range > 0 ? std::clamp(static_cast<int>(applied[bar] * 1000 / range), 0, 1000) : 0);
        // The thickness is needed before the length, because the bar is shortened by it. The
        // parameter is still that of the last placement, but only the part's extent is used, not
        // its position.
        const rect_f thick = appearance.PartRect(1, slot.parameter);
        const float thickness = bar == 0 ? thick.right - thick.left : thick.bottom - thick.top;
        slot.length = static_cast<float>(static_cast<int>((views[bar] - thickness) / zoom_));
        appearance.SetLength(slot.length);
        float px, py;
        if (bar == 0) {
            // A mirrored bar sits on the left or the top and must be moved out by its own
            // thickness.
            px = bar_mirrored[0] ? x - thickness : x + width_;
            py = y + column_header_h_;
        } else {
            px = x + row_header_w_;
            py = bar_mirrored[1] ? y - thickness : y + height_;
        }
        slot.parameter = DrawParameter(RoundHalfAway(px), RoundHalfAway(py), zoom_);
    }
    const float centres[4][2] = {{x + width_ * 0.5f, y},
                                 {x, y + height_ * 0.5f},
                                 {x + width_ * 0.5f, y + height_},
                                 {x + width_, y + height_ * 0.5f}};
    for (int button = 0; button < 4; ++button)
        buttons_[button].appearance->SetPosition(RoundHalfAway(centres[button][0]),
                                                 RoundHalfAway(centres[button][1]));
    // Cleared at the end, since Validate above can raise the decoration flag again through
    // UpdateScroll.
    dirty_flags &= ~(kDirtyDecorations | kDirtyFrame);
}

void CMenu2::Draw(bool mask_pass) {
    if (before_draw) {
        // Sizes and decorations are settled before the hook so that it sees current geometry. They
        // are settled again after it, because it may have changed the menu. A false answer skips
        // the whole draw, after_draw included.
        ResolveAutoSizes();
        PlaceDecorations();
        bool go = true;
        {
            vessik::graphic::texture_stage_guard texture(nullptr);
            CallHook([&](CMenu2& self) { go = before_draw(self, mask_pass); });
        }
        if (!go) return;
    }
    ResolveAutoSizes();
    Validate();
    PlaceDecorations();
    {
        // In the mask pass the frame, bars and buttons mark only the stencil;
        // the contents pass draws their colour once.
        vessik::graphic::state_stack_t states;
        states.render(gpu::kRsAlphaRef, 0x80);
        if (mask_pass) states.render(gpu::kRsColorWriteEnable, 0);
        if (frame_ && frame_shown) {
            frame_->SetMask(mask_pass);
            Render(*frame_, frame_parameter_);
        }
        if (bars_allowed || buttons_allowed) {
            const std::uint32_t filter = zoom_ == 1.0f ? gpu::kTexFPoint : gpu::kTexFLinear;
            states.sampler(0, gpu::kSampMagFilter, filter);
            states.sampler(0, gpu::kSampMinFilter, filter);
            for (int bar = 0; bar < 2 && bars_allowed; ++bar)
                if (bar_shown_[bar]) Render(*bars_[bar].appearance, bars_[bar].parameter);
            // Left and right come first, so the up and down buttons lie on top where they overlap.
            for (int button : {1, 3, 0, 2})
                if (buttons_allowed && button_shown_[button])
                    Render(*buttons_[button].appearance, buttons_[button].parameter);
        }
    }
    // The cursor is drawn before the items, so their texts stay on top of it. Without a font
    // neither is drawn.
    if (!mask_pass && Font() != nullptr) {
        CClipGuard clip;
        clip.Set(clips_[0]);
        if (cursor_shown_ && cursor_appearance_ && cursor_.column >= first_.column &&
            cursor_.row >= first_.row && cursor_x_ < limit_x_ && cursor_y_ < limit_y_) {
            if (dirty_flags & kDirtyCursorSize) {
                dirty_flags &= ~kDirtyCursorSize;
                // A row cursor reaches from the first drawn column to the end of the view instead
                // of covering one cell.
                cursor_appearance_->SetSize(row_cursor ? limit_x_ - origin_x_ : cell_w_, cell_h_);
            }
            DrawParameter at(row_cursor ? origin_x_ : cursor_x_, cursor_y_);
            Render(*cursor_appearance_, at);
        }
        if (item_draw) DrawItems(clip);
        clip.Restore();
    }
    if (after_draw) {
        vessik::graphic::texture_stage_guard texture(nullptr);
        CallHook([&](CMenu2& self) { after_draw(self, mask_pass); });
    }
}

// Draws the cells, then the row headers, then the column headers, each inside its own clip. One
// parameter block is reused for all calls, so width and height are changed only around the header
// loops.
void CMenu2::DrawItems(CClipGuard& clip) {
    vessik::graphic::state_stack_t states;
    states.render(gpu::kRsZWriteEnable, 0);
    states.render(gpu::kRsAlphaTestEnable, 1);
    states.render(gpu::kRsAlphaFunc, gpu::kCmpGreater);
    // With the greater-than test above, a reference of 0 drops only fully transparent pixels.
    states.render(gpu::kRsAlphaRef, 0);
    CMenu2Item::SDrawParam p;
    p.font = Font();
    p.state = CursorState();
    p.width = cell_w_;
    p.height = cell_h_;
    p.clip = &clip;
    // Row -1 stands for a column header and column -1 for a row header. Below the end of a short
    // column the item is null, and the hook is still called.
    const auto draw = [&](std::int32_t column, std::int32_t row, float x, float y) {
        p.item =
            row < 0 ? &columns_[static_cast<std::size_t>(column)].header : GetItem({column, row});
        p.column = column;
        p.row = row;
        p.x = x;
        p.y = y;
        CallHook([&](CMenu2& self) { item_draw(self, p); });
    };
    float x = origin_x_;
    for (std::int32_t column = first_.column; column < ColumnCount() && x < limit_x_; ++column) {
        float y = origin_y_;
        // Visits only rows that can be seen: with rows of 24, an origin of 0 and a limit of 99,
        // the starts 0, 24, 48, 72 and 96 make five calls however long the list is.
        for (std::int32_t row = first_.row; row < row_count_ && y < limit_y_; ++row) {
            draw(column, row, x, y);
            y += cell_h_;
        }
        x += cell_w_;
    }
    if (row_header_w_ > 0 && cell_w_ > 0) {
        clip.Set(clips_[1]);
        p.width = row_header_w_;
        float y = origin_y_;
        for (std::int32_t row = first_.row;
             row < static_cast<std::int32_t>(header_column_.size()) && y < limit_y_; ++row) {
            draw(-1, row, this->x(), y);
            y += cell_h_;
        }
        // The column headers that follow are as wide as cells again.
        p.width = cell_w_;
    }
    if (column_header_h_ > 0) {
        clip.Set(clips_[2]);
        p.height = column_header_h_;
        float cx = origin_x_;
        for (std::int32_t column = first_.column; column < ColumnCount() && cx < limit_x_;
             ++column) {
            draw(column, -1, cx, this->y());
            cx += cell_w_;
        }
    }
}

void CMenu2::Advance(double dt) {
    if (on_advance) CallHook([&](CMenu2& self) { on_advance(self, dt); });
}

void CMenu2::OnActivityChanged(bool active) {
    // The scroll buttons show only on an active menu, so the decorations must be placed anew along
    // with the cursor state.
    dirty_flags |= kDirtyCursor | kDirtyDecorations;
    if (on_activity) CallHook([&](CMenu2& self) { on_activity(self, active); });
}

// Focus changes only the cursor's look, so the decorations stay as they are. The hook is called
// even when the focus value is the same as before.
void CMenu2::OnFocusChanged(bool focused) {
    if (focused != focused_) {
        focused_ = focused;
        dirty_flags |= kDirtyCursor;
    }
    if (on_focus) CallHook([&](CMenu2& self) { on_focus(self, focused); });
}

}  // namespace menu2
