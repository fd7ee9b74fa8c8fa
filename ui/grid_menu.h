// The selectable grid menu: columns of item rows with an optional header
// column and header row, a cell cursor, scrolling with bars and arrow
// buttons, a window frame, and the owner's hooks. It lives in the widget
// registry (which feeds it input and draws it) and advances with the
// advancables. Always held by a shared pointer; each hook call holds an
// extra reference, so a hook may drop the owner's last one.
#pragma once

#include <array>
#include <cfloat>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "platform/gpu/types.h"
#include "ui/advancable.h"
#include "ui/appearance.h"
#include "ui/bar_appearances.h"
#include "ui/menu_item.h"
#include "ui/widget.h"

class D3DFont;
struct FontIconSet;

namespace menu2 {

// A cell {column, row}: column -1 is the header column, row -1 a column's
// header item.
struct GridT {
    std::int32_t column = 0, row = 0;
    bool operator==(const GridT&) const = default;
};

// Input codes the grid menu makes from its own mapping: moves that keep the
// cursor's place on screen.
inline constexpr std::int32_t kInputKeepUp = 5;
inline constexpr std::int32_t kInputKeepDown = 6;
inline constexpr std::int32_t kInputKeepLeft = 7;
inline constexpr std::int32_t kInputKeepRight = 8;

// FLT_MIN in a position coordinate centres the menu; in a size it fits the
// contents.
inline constexpr float kAuto = FLT_MIN;

class CMenu2 : public CWidget, public CAdvancable, public CHasChangeMouseCursor {
public:
    using SelectHook = std::function<void(CMenu2&, bool decide, const GridT* cell, bool pointer)>;
    using InputHook =
        std::function<std::int32_t(CMenu2&, std::int32_t code, bool repeat, bool pointer, bool)>;

    // Dirty bits.
    static constexpr std::uint32_t kDirtyFrame = 0x1;
    static constexpr std::uint32_t kDirtyDecorations = 0xF30;
    static constexpr std::uint32_t kDirtyMoved = 0x10000;
    static constexpr std::uint32_t kDirtyLayout = 0x1000000;
    static constexpr std::uint32_t kDirtyScroll = 0x2000000;
    static constexpr std::uint32_t kDirtyCursor = 0x4000000;
    static constexpr std::uint32_t kDirtyCursorSize = 0x8000000;
    static constexpr std::uint32_t kItemsCleared = 0x7010001;
    static constexpr std::uint32_t kSizeChanged = 0x1000001;
    static constexpr std::uint32_t kScrollChanged = 0x6000F30;
    static constexpr std::uint32_t kLayoutChanged = 0xE000F30;
    static constexpr std::uint32_t kCellEdited = 0xC000000;

    // Hit codes beside cells.
    static constexpr std::int32_t kHitNothing = -1;
    static constexpr std::int32_t kHitThumb = -2;
    static constexpr std::int32_t kHitTrackBefore = -3;
    static constexpr std::int32_t kHitTrackAfter = -4;
    static constexpr std::int32_t kHitButton = -5;
    static constexpr std::int32_t kHitOutside = -6;
    // Pointer distance across a bar beyond which a thumb drag snaps back.
    static constexpr float kThumbDragReach = 96.0f;

    struct hit_t {
        std::int32_t code = kHitNothing;  // a column (>= 0) or a negative hit code
        std::int32_t index = 0;           // the row, or the bar or button index
        bool operator==(const hit_t&) const = default;
    };

    struct column_t {
        CMenu2Item header;
        std::deque<CMenu2Item> rows;
    };

    // position, size: kAuto per coordinate for centred or fitted.
    CMenu2(float x, float y, float width, float height, SelectHook select);
    ~CMenu2() override;

    // Hooks (each called only when set).
    SelectHook on_select;
    std::function<void(CMenu2&)> on_destroy;
    std::function<bool(CMenu2&, float x, float y, const GridT& cell, int kind)> on_pointer_move;
    InputHook input_filter;
    InputHook input_translator;
    std::function<bool(const CMenu2&, const GridT&, const rect_f&, float x, float y)> hit_filter;
    std::function<void(CMenu2&, const GridT&)> on_cursor_moved;
    std::function<void(CMenu2&, float requested_x, float requested_y, float applied_x,
                       float applied_y)>
        on_scrolled;
    std::function<void(CMenu2&, bool)> on_focus;
    std::function<void(CMenu2&, bool)> on_activity;
    std::function<void(CMenu2&, double)> on_advance;
    std::function<void(const CMenu2&, const CMenu2Item::SDrawParam&)> item_draw;
    std::function<std::uint32_t(const CMenu2&, const CMenu2Item::SBalloonParam&)> balloon;
    std::function<bool(const CMenu2&, bool mask_pass)> before_draw;
    std::function<void(const CMenu2&, bool mask_pass)> after_draw;

    // Options.
    bool wrap_columns = false, wrap_rows = false;
    bool decide_anywhere = false, cancel_anywhere = true;
    bool decide_needs_key = false, cancel_needs_key = false;
    std::int32_t repeat_limit = kInputNext;
    bool cursor_enabled = true, frame_shown = true, bars_allowed = true;
    bool bar_mirrored[2] = {false, false};
    bool buttons_allowed = true;
    bool snap_horizontal = false, snap_vertical = true;
    // Cursor spanning the whole row instead of one cell.
    bool row_cursor = false;

    // Applies pending layout, scroll and cursor work.
    void Validate();
    GridT GetCursor();
    CMenu2Item* GetCursorItem();
    // Null outside -1 .. column count - 1 or outside the column's rows.
    CMenu2Item* GetItem(const GridT& cell);
    CMenu2Item* CellAt(std::int32_t column, std::int32_t row);

    // Items of the current column (the header column when it is negative).
    std::deque<CMenu2Item>& CurrentColumn();
    void SetCurrentColumn(std::int32_t column) { current_column_ = column; }
    std::int32_t CurrentColumnIndex() const { return current_column_; }
    CMenu2Item& AddItem(CMenu2Item item);
    void ClearItems();
    std::int32_t RowCount();
    CMenu2Item& RowAt(std::int32_t row);
    // False when the current column would no longer exist.
    bool SetColumnCount(std::int32_t count);
    std::int32_t ColumnCount() const { return static_cast<std::int32_t>(columns_.size()); }
    CMenu2Item& ColumnHeader(std::int32_t column) { return columns_[column].header; }
    void Clear();

    // True when the cursor moved.
    bool SetCursor(GridT cell, bool scroll_into_view);
    bool MoveUp(std::int32_t n, bool warp, bool keep_place, bool stuck_scroll);
    bool MoveDown(std::int32_t n, bool warp, bool keep_place, bool stuck_scroll);
    bool MoveLeft(std::int32_t n, bool warp, bool keep_place);
    bool MoveRight(std::int32_t n, bool warp, bool keep_place);
    bool WrapUp(std::int32_t n, bool warp);
    bool WrapDown(std::int32_t n, bool warp);
    bool WrapLeft(std::int32_t n, bool warp);
    bool WrapRight(std::int32_t n, bool warp);

    // True when the offset changed.
    bool SetScrollPosition(float x, float y);
    void ScrollIntoView(const GridT& cell);
    GridT PageSize();
    rect_f CellRect(const GridT& cell);
    // False when nothing of the cell is visible.
    bool ClippedCellRect(const GridT& cell, rect_f& rect);

    void SetCursorAppearance(std::shared_ptr<CStandardCursorAppearance> appearance);
    // The frame is sized and placed at the next draw.
    void SetFrame(std::shared_ptr<CFrameAppearance> frame) {
        frame_ = std::move(frame);
        dirty_flags |= kDirtyFrame;
    }
    const std::shared_ptr<CFrameAppearance>& frame() const { return frame_; }
    const std::shared_ptr<CStandardCursorAppearance>& cursor_appearance() const {
        return cursor_appearance_;
    }
    void SetSize(float width, float height);
    // Places the menu at a fixed position (no longer centred).
    void MoveTo(float x, float y);
    void SetFixedCellSize(float width, float height);
    void SetHeaderSizes(float row_header_width, float column_header_height);
    void SetPageSizeOverride(std::int32_t columns, std::int32_t rows);
    void SetFont(std::shared_ptr<D3DFont> font);
    // The inline icon sheet the item texts are measured with (none: the
    // global one); the owner keeps it alive and draws the items with it.
    void SetIconSet(const FontIconSet* icons) {
        icons_ = icons;
        dirty_flags |= kLayoutChanged;
    }
    // The font, made on first use (size 20, preset 1).
    D3DFont* Font();
    bool Raise();

    // Input.
    std::uint32_t Input(const SInput& event, std::uint32_t seen) override;
    hit_t HitTest(float x, float y, bool allow_outside);
    // The cell that the primary button's press in progress hit; false when
    // none is in progress or it hit no cell.
    bool PressedCell(GridT& cell) const;
    // Forgets the press in progress, so that its release chooses nothing.
    void DiscardPress() { EndDrag(); }
    bool Execute(std::int32_t code, bool repeat, bool pointer);
    void Select(bool decide, const GridT* cell, bool pointer);
    bool WarpPointer(bool force, bool immediate) override;
    bool TakesCycledFocus() const override { return true; }

    void Draw(bool mask_pass) override;
    void Advance(double dt) override;
    void OnActivityChanged(bool active) override;
    void OnFocusChanged(bool focused) override;
    bool HoldsLongCancel() const override { return long_cancel_ != nullptr; }
    // Takes (true) or drops (false) this menu's share of the long-cancel
    // token: while the front menu holds one, a short cancel comes on release
    // and a held one fires after half a second.
    void AcquireLongCancel(bool on) { CLongCancel::Acquire(long_cancel_, on); }

    // Resolves the automatic sizes and position.
    void ResolveAutoSizes();
    // Places the frame, bars and buttons when they are dirty.
    void PlaceDecorations();

    // Read-outs (after Validate).
    float width() const { return width_; }
    float height() const { return height_; }
    float cell_width() const { return cell_w_; }
    float cell_height() const { return cell_h_; }
    float content_width() const { return content_w_; }
    float content_height() const { return content_h_; }
    float view_width() const { return view_w_; }
    float view_height() const { return view_h_; }
    float row_header_width() const { return row_header_w_; }
    float column_header_height() const { return column_header_h_; }
    std::int32_t row_count() const { return row_count_; }
    float applied_x() const { return applied_x_; }
    float applied_y() const { return applied_y_; }
    const rect_f& visible_rect() const { return visible_; }
    GridT first_visible() const { return first_; }
    bool bar_shown(int bar) const { return bar_shown_[bar]; }
    bool button_shown(int button) const { return button_shown_[button]; }
    const GridT& previous_cursor() const { return previous_cursor_; }
    // Row height: (|font height| x 1.2 + 0.5), 20 px without a font.
    std::uint32_t RowHeight();
    // The cell under the pointer for balloons; (-1, 0) when none.
    const GridT& hover_cell() const { return hover_.cell; }
    // The cursor shape while the pointer is over the menu (app cursor state).
    static constexpr int kPointerCursorState = 2;

private:
    // The pointer press in progress.
    struct drag_t {
        bool pressed = false;  // the press hit a cell
        GridT press_cell{-1, -1};
        std::int32_t press_x = 0, press_y = 0;
        hit_t hit;
        std::int32_t button = 0;  // kInputPrimaryClick or kInputSecondaryClick
        GridT cursor;
        float target_x = 0, target_y = 0;
        bool moved = false;
    };
    struct try_result_t {
        bool handled = false, moved = false;
    };
    struct hover_t {
        GridT cell{-1, 0};
        std::uint32_t balloon = 0;
        ~hover_t() { Reset(); }
        void Reset();
    };
    struct bar_slot_t {
        std::shared_ptr<CStandardScrollBarAppearance> appearance;
        DrawParameter parameter;
        float length = 0;
    };
    struct button_slot_t {
        std::shared_ptr<CStandardButtonAppearance> appearance;
        DrawParameter parameter;
    };

    // Calls fn(self) with a temporary shared reference to this menu.
    template <class Fn>
    void CallHook(Fn&& fn) {
        const std::shared_ptr<CWidget> keep = weak_from_this().lock();
        fn(*this);
    }

    std::deque<CMenu2Item>& ColumnRows(std::int32_t column);
    void Layout();
    void UpdateScroll();
    void ApplyScroll(float x, float y);
    void RefreshCursor();
    int CursorState() const;
    try_result_t TryMove(GridT cell, bool warp, bool keep_place, int end_scroll);
    // Tries the cells of a move by delta along the cursor's row (columns) or
    // column, wrapping round or not; the first handled try answers.
    try_result_t TryLine(bool columns, std::int32_t delta, bool wrap, bool warp, bool keep_place);
    bool AllUnselectable(std::int32_t column, std::int32_t from, std::int32_t to);
    void ScrollCursorHome(bool warp, bool to_bottom);
    float MeasureWidest(const std::deque<CMenu2Item>& items);
    void DrawItems(CClipGuard& clip);
    void UpdateHover(const GridT& cell);
    void EndDrag();
    std::uint32_t PointerInput(const SInput& event, std::uint32_t seen);
    std::uint32_t ThumbDrag(const SInput& event, std::uint32_t seen);
    std::uint32_t ButtonInput(const SInput& event, std::uint32_t seen);
    bool KeyHeld(bool decide) const;

    float requested_x_, requested_y_, requested_w_, requested_h_;
    float width_, height_;
    float auto_row_header_ = 0, auto_column_header_ = 0;
    std::int32_t laid_columns_ = 0;
    hover_t hover_;
    double last_wheel_time_ = 0;
    std::shared_ptr<CLongCancel> long_cancel_;
    std::deque<column_t> columns_{1};
    std::deque<CMenu2Item> header_column_;
    std::int32_t current_column_ = 0;
    GridT cursor_{0, 0}, previous_cursor_{0, -1};
    std::unique_ptr<drag_t> drag_;
    bool cursor_shown_ = false;
    bool scrollable_[2] = {false, false};  // horizontal, vertical
    bool bar_shown_[2] = {false, false};
    bool button_shown_[4] = {false, false, false, false};
    float target_x_ = 0, target_y_ = 0;
    float applied_x_ = 0, applied_y_ = 0;
    float fixed_w_ = 0, fixed_h_ = 0;
    float row_header_setting_ = kAuto, column_header_setting_ = kAuto;
    std::int32_t page_override_[2] = {0, 0};
    std::int32_t row_count_ = 0;
    float cell_w_ = 0, cell_h_ = 0;
    float row_header_w_ = 0, column_header_h_ = 0;
    float content_w_ = 0, content_h_ = 0, view_w_ = 0, view_h_ = 0;
    rect_f visible_;
    GridT first_{0, 0};
    float origin_x_ = 0, origin_y_ = 0, limit_x_ = 0, limit_y_ = 0;
    std::array<gpu::Rect, 3> clips_{};
    float cursor_x_ = 0, cursor_y_ = 0;
    DrawParameter cursor_parameter_;
    float zoom_ = 1.0f;
    std::shared_ptr<D3DFont> font_;
    const FontIconSet* icons_ = nullptr;
    bool focused_ = false;
    std::shared_ptr<CStandardCursorAppearance> cursor_appearance_;
    std::shared_ptr<CFrameAppearance> frame_;
    DrawParameter frame_parameter_;
    std::array<bar_slot_t, 2> bars_;
    std::array<button_slot_t, 4> buttons_;
    int cursor_appearance_state_ = -1;
    bool cursor_appearance_hidden_ = true;
};

}  // namespace menu2
