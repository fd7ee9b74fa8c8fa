/*
 * Wraps a grid menu as a widget whose drawing, input and results pass through its own queues. Rows
 * are added first, each with an owner value kept beside the grid and found again through a number
 * stored in the cell. prepare() lays out and places the grid when the geometry serial has moved
 * on, then applies the pending scroll and cursor; draw() shows it. The grid's hooks only record
 * inputs and selections, and input() later executes them and calls the owner's handlers. Posted
 * commands that move the cursor therefore need a prepare() between two input() calls.
 */
#include "ui/menu_widget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "app/frame_hooks.h"
#include "core/input_device.h"
#include "graphics/text/d3d_font.h"
#include "graphics/text/font_user_icon.h"
#include "ui/critical_section.h"
#include "ui/device_guards.h"
#include "ui/make_font.h"
#include "ui/menu_buttons.h"
#include "ui/widgets.h"
#include "vlib/path_table.h"

namespace vessik::widget::menu {

namespace {

std::int32_t g_live = 0;
// The activation token shared by every activated menu widget.
std::weak_ptr<void> g_token;

// Font flag bits that draw_item clears while it draws a header cell and puts back afterwards.
constexpr std::uint32_t kHeaderFormatBits = 0x807u;
constexpr std::uint32_t kFormatOptionBit = 0x2000000u;
constexpr std::int32_t kIconCells = 20;

// draw_item goes by this flag and not by the text, which saves a search on each draw. The flag is
// also cleared when no backquote is found, so a caller's stray bit cannot send plain text down the
// segment path.
std::int32_t flags_with_backquote(const menu2::CMenu2Item& item) {
    return item.text.find('`') != std::string::npos ? (item.flags | menu_t::kBackquote)
                                                    : (item.flags & ~menu_t::kBackquote);
}

bool pad_held(int button) {
    return (core::input_device().pad_button_state(button, false) & 0x80) != 0;
}

// While the pointer is captured, a page, decide or cancel input is ignored
// while the pad button that makes it is still held.
bool held_by_pad(std::int32_t code) {
    if (core::input_device().mouse_capture_flags() == 0) return false;
    switch (code) {
        case menu2::kInputPageUp:
            return pad_held(4);
        case menu2::kInputPageDown:
            return pad_held(5);
        case menu2::kInputDecide:
            return pad_held(0) || pad_held(3);
        case menu2::kInputCancel:
            return pad_held(1) || pad_held(2);
        default:
            return false;
    }
}

}  // namespace

// Made on first use and shared by the whole program. A menu reads the outline colour and the frame
// style in its constructor, so a later change reaches only menus made after it.
options_t& options() {
    static options_t values;
    return values;
}

std::int32_t live_count() {
    return g_live;
}

// A NaN x or y falls back to 640 or 360, while a NaN width is kept and tells layout() to work out
// the width from the content. The laid serial starts one off the current serial, which makes the
// first prepare() lay the menu out. The row height set here is provisional: size 20 gives 20 * 120
// / 100 = 24 until layout() derives it from the scaled font.
menu_t::menu_t(int input_priority, std::int32_t font_size, bool two_columns, float x, float y,
               float width, std::int32_t visible_rows, int horizontal, int vertical)
    : pending_scroll(std::numeric_limits<float>::quiet_NaN()),
      x_(std::isnan(x) ? 640.0f : x),
      y_(std::isnan(y) ? 360.0f : y),
      horizontal_(horizontal),
      vertical_(vertical),
      two_columns_(two_columns),
      width_(width),
      visible_rows_(visible_rows),
      font_size_(font_size),
      row_height_(font_size * 120 / 100),
      laid_serial_(geometry_serial - 1),
      item_outline_(options().item_outline) {
    inputter::node_t::priority = input_priority;
    ++g_live;
    grid_ = std::make_shared<menu2::CMenu2>(x_, y_, menu2::kAuto, menu2::kAuto, nullptr);
    grid_->SetVisible(false);
    // Tested before the assignments below, so the decorations are marked for renewal only if the
    // wrap settings really change.
    if (grid_->wrap_columns || !grid_->wrap_rows)
        grid_->dirty_flags |= menu2::CMenu2::kDirtyDecorations;
    grid_->wrap_columns = false;
    grid_->wrap_rows = true;
    grid_->decide_anywhere = false;
    grid_->cancel_anywhere = true;
    grid_->pointer_warp_request = 0;
    if (options().frame_style) {
        auto frame = std::make_shared<menu2::CStandardFrameAppearance>();
        frame->SetBlur(true);
        grid_->SetFrame(std::move(frame));
    }
    bind_hooks();
}

// The grid is held by a shared pointer and may outlive the widget, so the hooks that captured this
// widget are cleared or replaced here. A new hook that captures it must be undone here as well.
menu_t::~menu_t() {
    --g_live;
    // Whoever else still holds the grid menu must not reach this widget.
    grid_->on_select = nullptr;
    grid_->input_translator = nullptr;
    grid_->input_filter = nullptr;
    grid_->on_cursor_moved = nullptr;
    // Replaced rather than cleared, so that a grid someone still holds goes on drawing its cells,
    // now without prefix segments or the second font.
    grid_->item_draw = [](const menu2::CMenu2&, const item_t::SDrawParam& p) {
        item_t::CDefaultDraw(p);
    };
    grid_->after_draw = nullptr;
}

void menu_t::bind_hooks() {
    // The grid menu's hooks point at this widget; the destructor unbinds them.
    menu_t* self = this;
    grid_->on_select = [self](menu2::CMenu2&, bool decide, const menu2::GridT* cell, bool pointer) {
        self->selects_.push_back({decide, cell != nullptr, cell ? *cell : menu2::GridT{}, pointer});
    };
    // Nothing is executed at this point. An input is either dropped, because the pad button behind
    // it is still held during pointer capture, or queued for input(); both cases return -1. A
    // query with now set returns 0 and leaves the queue alone.
    grid_->input_translator = [self](menu2::CMenu2&, std::int32_t code, bool repeat, bool pointer,
                                     bool now) -> std::int32_t {
        if (!pointer && held_by_pad(code)) return -1;
        if (now) return 0;
        self->inputs_.push_back({code, repeat, pointer});
        return -1;
    };
    // The two columns act as one row of label and content, so sideways keys have no column to move
    // to and turn pages instead. The shifted home and end keys become the plain ones for the same
    // reason.
    if (two_columns_) {
        grid_->SetColumnCount(2);
        grid_->input_filter = [](menu2::CMenu2&, std::int32_t code, bool, bool,
                                 bool now) -> std::int32_t {
            if (now) return 0;
            switch (code) {
                case menu2::kInputLeft:
                case menu2::kInputShiftPageUp:
                    return menu2::kInputPageUp;
                case menu2::kInputRight:
                case menu2::kInputShiftPageDown:
                    return menu2::kInputPageDown;
                case menu2::kInputShiftHome:
                    return menu2::kInputHome;
                case menu2::kInputShiftEnd:
                    return menu2::kInputEnd;
                default:
                    return 0;
            }
        };
        // Keeps the cursor in the last column whatever moved it. The comparison also ends the
        // recursion should SetCursor call this hook again, since the second call finds the column
        // already right.
        grid_->on_cursor_moved = [](menu2::CMenu2& grid, const menu2::GridT& cursor) {
            const std::int32_t last = grid.ColumnCount() - 1;
            if (cursor.column != last) grid.SetCursor({last, cursor.row}, false);
        };
    }
    grid_->item_draw = [self](const menu2::CMenu2&, const item_t::SDrawParam& parameter) {
        self->draw_item(parameter);
    };
    grid_->before_draw = [](const menu2::CMenu2&, bool) { return true; };
    grid_->after_draw = [self](const menu2::CMenu2& grid, bool) { self->draw_buttons(grid); };
}

// Buttons take part only while the grid is active and its group is in front. Otherwise each is
// told to forget, so none keeps its state from an earlier draw. Slots may be null.
void menu_t::draw_buttons(const menu2::CMenu2& grid) {
    const bool shown = grid.IsGroupFront() && grid.IsActive();
    for (auto& button : buttons_) {
        if (!button) continue;
        if (shown)
            button->draw(grid);
        else
            button->forget();
    }
}

// Draws one cell with the font of its column: the second column uses its own font once layout()
// has made one. The font object is shared between cells, so its flags are saved and must be
// restored on every path that follows the change for headers.
void menu_t::draw_item(const item_t::SDrawParam& parameter) {
    item_t* item = parameter.item;
    if (item == nullptr) return;
    D3DFont* font = parameter.font;
    if (two_columns_ && parameter.column == 1 && second_font_) font = second_font_.get();
    if (font == nullptr) return;
    const FontIconSet* icons = icon_set_ ? icon_set_->icons() : nullptr;
    const std::uint32_t colour =
        item->colours[static_cast<std::size_t>(std::clamp(parameter.state, 0, 2))];
    const bool header = parameter.column < 0 || parameter.row < 0;
    const std::uint32_t saved_format = font->flags;
    if (header) font->flags &= ~kHeaderFormatBits;
    const std::int32_t alignment = item->flags & item_t::kAlignMask;
    // Without a backquote the whole text is drawn at once and may use the item's layout cache.
    if ((item->flags & kBackquote) == 0) {
        item_t::DrawText(parameter, font, colour, item->outline_colour, nullptr, item->text.c_str(),
                         -1, alignment, item->layout.get(), icons);
    } else {
        // The first segment as it is, every later one after the text prefix.
        const std::string& text = item->text;
        std::size_t begin = 0;
        bool first = true;
        // Each segment is drawn into the same cell with the same alignment. With the prefix P, the
        // text "a`b" draws "a" and then "Pb". The cache is passed as null because it holds the
        // offsets of a single text, and segments of different widths would reuse each other's.
        while (true) {
            const std::size_t end = text.find('`', begin);
            std::string segment = text.substr(begin, end == std::string::npos ? end : end - begin);
            if (!first) segment = text_prefix + segment;
            item_t::DrawText(parameter, font, colour, item->outline_colour, nullptr,
                             segment.c_str(), -1, alignment, nullptr, icons);
            if (end == std::string::npos) break;
            begin = end + 1;
            first = false;
        }
    }
    font->flags = saved_format;
}

// Stores the value first and writes its 1-based number into the item, replacing any value the item
// carried: the third row added holds 3 and refers to values_[2]. The second item is dropped in a
// one-column menu. In a two-column menu it gets the same number, and the grid's current column is
// put back afterwards so that the next row starts in the right place.
menu_t& menu_t::add_item(item_t item, item_t second, any::CAny value) {
    values_.push_back(std::move(value));
    const auto index = static_cast<std::int64_t>(values_.size());
    const auto prepare_item = [&](item_t& it) {
        it.value = any::CAny::Int64(index);
        // Touch() makes the item be measured again, so it is called only when the outline really
        // changes.
        if (it.outline_colour != item_outline_) {
            it.outline_colour = item_outline_;
            it.Touch();
        }
        it.flags = flags_with_backquote(it);
    };
    prepare_item(item);
    grid_->AddItem(std::move(item));
    if (two_columns_ && grid_->ColumnCount() >= 2) {
        prepare_item(second);
        const std::int32_t previous = grid_->CurrentColumnIndex();
        grid_->SetCurrentColumn(1);
        grid_->AddItem(std::move(second));
        grid_->SetCurrentColumn(previous);
    }
    return *this;
}

// Kind 0 centres the text, 1 aligns it right and any other kind leaves the caller's flags alone.
// The empty second cell gets the flags without the added alignment.
menu_t& menu_t::add_text_item(int kind, const std::string& text, any::CAny value,
                              std::uint32_t colour, std::int32_t flags) {
    const std::int32_t item_flags = kind == 0   ? flags | item_t::kAlignCentre
                                    : kind == 1 ? flags | item_t::kAlignRight
                                                : flags;
    return add_item(item_t(item_flags, text_prefix + text, colour, {}), item_t(flags, "", {}),
                    std::move(value));
}

// The first text is aligned right and the second has no alignment flag, so the two meet at the
// column border. Unlike add_text_item, this does not put the text prefix in front.
menu_t& menu_t::add_pair_item(const std::string& text, const std::string& second, any::CAny value,
                              std::uint32_t colour) {
    return add_item(item_t(item_t::kAlignRight, text, colour, {}), item_t(0, second, colour, {}),
                    std::move(value));
}

menu_t& menu_t::add_count_item(const std::string& second, any::CAny value, std::uint32_t colour) {
    char count[64];
    std::snprintf(count, sizeof count, "%d%s", -1, text_prefix.c_str());
    return add_pair_item(count, second, std::move(value), colour);
}

menu_t& menu_t::add_close_button(any::CAny value) {
    aux_button_t::build(*this, aux_button_t::close, 0x3FD, 0x3FE, 0x3FF, std::nullopt,
                        std::move(value), nullptr, std::make_unique<close_traits_t>());
    return *this;
}

// A heading also takes a place in values_, with an empty value, so the numbers of the rows after
// it stay in step. value_of returns a pointer to that empty value, not null.
menu_t& menu_t::add_heading(const std::string& text, std::uint32_t colour) {
    return add_item(item_t(kHeadingFlags, text_prefix + text, colour, {}),
                    item_t(kHeadingFlags, "", {}), {});
}

// Setting the same image again costs nothing. Otherwise the new serial makes the next prepare()
// lay out, and the pixel size 0, which layout() never computes, forces it to rebuild the icon set
// together with the fonts.
menu_t& menu_t::set_icon_image(const std::string& name) {
    if (name == icon_name_ && icon_cells_ == kIconCells) return *this;
    icon_name_ = name;
    icon_cells_ = kIconCells;
    ++geometry_serial;
    pixel_font_size_ = 0;
    return *this;
}

// Only the token's lifetime matters, not the int in it: draw() leaves the drawing alone while any
// widget holds it. The widget keeps its share on later calls. Focus is requested on the first
// activation only, but the grid is brought to the front each time.
void menu_t::activate() {
    if (!token_) {
        token_ = g_token.lock();
        if (!token_) {
            token_ = std::make_shared<int>(0);
            g_token = token_;
        }
    }
    menu2::CWidgets& registry = menu2::CWidgets::GetInstance();
    if (!focused_once_) {
        focused_once_ = true;
        registry.Focus(grid_.get());
    }
    registry.BringToFront(grid_.get());
}

// The cursor's row relative to the first visible one, counting a move that is still pending. With
// 5 rows, a pending row of -1 and first visible row 2, the result is 4 - 2 = 2. It can be negative
// or exceed the visible rows when the cursor is scrolled out of view.
std::int32_t menu_t::visible_row() {
    std::int32_t row = grid_->GetCursor().row;
    if (pending_cursor_row != kNoRow) {
        // A negative pending row counts from the end; layout puts the cursor
        // on the last row for any that lies past it.
        row = pending_cursor_row >= 0
                  ? pending_cursor_row
                  : std::max(0, std::min(row_count() - 1, row_count() + pending_cursor_row));
    }
    return row - grid_->first_visible().row;
}

void menu_t::notify_cursor() {
    if (grid_->on_cursor_moved) grid_->on_cursor_moved(*grid_, grid_->GetCursor());
}

// A scroll that waits for prepare() is reported as if done; NaN means that none is waiting.
float menu_t::scroll_position() {
    return std::isnan(pending_scroll) ? grid_->applied_y() : pending_scroll;
}

// Row 0 makes input() move the cursor to the first row before it decides. This spreads over
// several calls: one input() sets the pending row, prepare() applies it, the next input() queues
// the decide and the one after that executes it.
void menu_t::post_decide() {
    posted_.push_back({menu2::kInputDecide, 0});
}

void menu_t::post_cancel() {
    post_input(menu2::kInputCancel);
}

// kNoRow leaves the cursor where it is, so the code can be queued without waiting for prepare(),
// unless another cursor move is pending.
void menu_t::post_input(std::int32_t code) {
    posted_.push_back({code, kNoRow});
}

std::int32_t menu_t::row_count() {
    return static_cast<std::int32_t>(grid_->CurrentColumn().size());
}

// The number is read from column 0 even in two-column menus. Null is returned for a row without a
// cell, for an item whose value is no longer an integer and for a number outside 1 to the count of
// values.
const any::CAny* menu_t::value_of(std::int32_t row) {
    const item_t* item = grid_->GetItem({0, row});
    if (item == nullptr || item->value.kind() != any::CAny::kInt64) return nullptr;
    const std::int64_t index = item->value.AsInt64();
    if (index < 1 || index > static_cast<std::int64_t>(values_.size())) return nullptr;
    return &values_[static_cast<std::size_t>(index - 1)];
}

// Visits rows in order until the visitor returns false. A two-column menu passes both cells of the
// row; otherwise the cursor's column is walked, or column 0 if the cursor has none, and the second
// pointer is null.
void menu_t::for_each_row(const std::function<bool(const any::CAny*, item_t&, item_t*)>& visitor) {
    const std::int32_t column = std::max(0, grid_->GetCursor().column);
    const std::int32_t rows = static_cast<std::int32_t>(grid_->CurrentColumn().size());
    for (std::int32_t row = 0; row < rows; ++row) {
        item_t* item = grid_->GetItem({two_columns_ ? 0 : column, row});
        if (item == nullptr) break;
        item_t* second = two_columns_ ? grid_->GetItem({1, row}) : nullptr;
        if (!visitor(value_of(row), *item, second)) break;
    }
}

// Sets only the outline colour; the text colours stay. Column -1 is walked for its cells but
// skipped for the header, which is looked up from column 0 on. Items that already have the colour
// are not touched, so they are not measured again.
void menu_t::reset_item_colours() {
    for (std::int32_t column = -1; column < grid_->ColumnCount(); ++column) {
        if (column >= 0) {
            item_t& header = grid_->ColumnHeader(column);
            if (header.outline_colour != 0xFF000000u) {
                header.outline_colour = 0xFF000000u;
                header.Touch();
            }
        }
        for (std::int32_t row = 0;; ++row) {
            item_t* item = grid_->CellAt(column, row);
            if (item == nullptr) break;
            if (item->outline_colour != 0xFF000000u) {
                item->outline_colour = 0xFF000000u;
                item->Touch();
            }
        }
    }
}

// Call this before draw(). A changed scale or translation raises the serial, since both the font
// size and the position depend on them. Pending scroll and cursor moves are applied on every call,
// after any layout, so that they meet the final row sizes.
void menu_t::prepare(draw::context_t& context) {
    graphic::vector3_t scale{1, 1, 1}, translation{0, 0, 0};
    graphic::quaternion_t rotation{};
    decompose_transform(context.transform, scale, rotation, translation);
    const float new_scale[3] = {scale.x, scale.y, scale.z};
    const float new_translation[3] = {translation.x, translation.y, translation.z};
    if (!std::equal(new_scale, new_scale + 3, scale_) ||
        !std::equal(new_translation, new_translation + 3, translation_)) {
        std::copy(new_scale, new_scale + 3, scale_);
        std::copy(new_translation, new_translation + 3, translation_);
        ++geometry_serial;
    }
    std::lock_guard lock(menu2::GetCriticalSection());
    if (laid_serial_ != geometry_serial) {
        laid_serial_ = geometry_serial;
        layout();
        place(context);
    }
    apply_pending();
}

// Works in scaled pixels: font size 18 at a vertical scale of 1.5 gives 27. Fonts and icons are
// rebuilt only when that number changes, as other layouts can keep them. The minimum of 1 keeps a
// tiny scale from asking for a font of size 0.
void menu_t::layout() {
    menu2::CMenu2& grid = *grid_;
    const std::int32_t pixels = std::max(
        1, static_cast<std::int32_t>(std::lround(static_cast<float>(font_size_) * scale_[1])));
    if (pixels != pixel_font_size_) {
        pixel_font_size_ = pixels;
        icon_set_.reset();
        if (!icon_name_.empty())
            icon_set_ = std::make_shared<D3DFont_UserIcon>(LoadCellTexture(
                CPathTable::Get(path_category::kPicture, icon_name_.c_str()), icon_cells_));
        font_ = menu2::MakeFont(pixels, 2, false);
        grid.SetFont(font_);
        grid.SetIconSet(icon_set_ ? icon_set_->icons() : nullptr);
        if (two_columns_) {
            second_font_ = menu2::MakeFont(pixels, 1, false);
            second_indent_ = pixels * 12 / 100;
        }
    }
    // Applied on every layout and not just for new fonts, so a changed format option takes effect
    // on fonts that were kept.
    for (D3DFont* font : {font_.get(), second_font_.get()}) {
        if (font == nullptr) continue;
        font->flags =
            format_option ? (font->flags | kFormatOptionBit) : (font->flags & ~kFormatOptionBit);
        font->flags &= ~7u;
    }
    row_height_ = row_percent * pixels / 100;
    const std::int32_t h = row_height_;
    // A negative count shows all rows, so the grid grows with its content.
    const std::int32_t rows = visible_rows_ < 0 ? row_count() : visible_rows_;
    if (rows == 1 && grid.bars_allowed) {
        grid.bars_allowed = false;
        grid.dirty_flags |= menu2::CMenu2::kDirtyDecorations;
    }
    const auto fh = static_cast<float>(h);
    bool column_header = false;
    for (std::int32_t column = 0; column < grid.ColumnCount(); ++column)
        column_header = column_header || !grid.ColumnHeader(column).text.empty();
    if (column_header) grid.SetHeaderSizes(menu2::kAuto, fh);
    // A column header adds one row of height: 10 rows of 24 pixels with a header give 264.
    const float height = static_cast<float>((column_header ? h : 0) + rows * h);
    if (!std::isnan(width_)) {
        const float w = std::round(scale_[0] * width_);
        // Rounded down so that two cells never exceed the grid: a width of 301 gives cells of 150.
        const float cell = two_columns_ ? std::floor(w / 2) : w;
        grid.SetFixedCellSize(cell, fh);
        grid.SetSize(w, height);
    } else if (two_columns_) {
        float widest = 0;
        const FontIconSet* icons = icon_set_ ? icon_set_->icons() : nullptr;
        const auto measure = [&](D3DFont* font, const std::string& text) {
            if (font == nullptr || text.empty()) return 0.0f;
            return font->Measure(text.data(), text.data() + text.size(), 0, nullptr, icons).width;
        };
        for (std::int32_t row = 0;; ++row) {
            const item_t* first = grid.GetItem({0, row});
            if (first == nullptr) break;
            const item_t* second = grid.GetItem({1, row});
            // Both texts of a row and the indent are added before the maximum is taken, so the
            // width fits the widest pair and not the widest first text plus the widest second one.
            widest = std::max(widest, measure(font_.get(), first->text) +
                                          (second ? measure(second_font_.get(), second->text) : 0) +
                                          static_cast<float>(second_indent_));
        }
        const float w = std::ceil(widest);
        grid.SetFixedCellSize(std::floor(w / 2), fh);
        grid.SetSize(w, height);
    } else {
        grid.SetFixedCellSize(0, fh);
        grid.SetSize(menu2::kAuto, height);
    }
    grid.Validate();
    // Runs after the grid has been validated and before place() moves it, so the hook sees the new
    // layout but not yet the new position.
    if (layout_hook) layout_hook(*this);
    laid_out_width_ = grid.width();
}

// The anchor is transformed first and the grid's own size is taken off afterwards, because that
// size is already in scaled pixels. Horizontally 0 centres and 1 puts the right edge on the
// anchor; vertically 0 centres and 1 or 2 puts the bottom edge there. A centred grid 301 wide at
// 640 starts at 489.5, which rounds to 490.
void menu_t::place(const draw::context_t& context) {
    menu2::CMenu2& grid = *grid_;
    const point_t anchor =
        context.transform ? transform_point(*context.transform, x_, y_) : point_t{x_, y_};
    float x = anchor.x, y = anchor.y;
    if (horizontal_ == 0)
        x -= grid.width() / 2;
    else if (horizontal_ == 1)
        x -= grid.width();
    if (vertical_ == 0)
        y -= grid.height() / 2;
    else if (vertical_ == 1 || vertical_ == 2)
        y -= grid.height();
    grid.MoveTo(std::round(x), std::round(y));
    // Replaces the pixel width that layout() stored with the width divided by the screen scale,
    // rounded up.
    laid_out_width_ = std::ceil(grid.width() / static_cast<float>(app::screen_scale()));
}

// The scroll goes first and the cursor second, so a requested cursor row has the last word. Each
// request is reset once it is applied and so acts only once.
void menu_t::apply_pending() {
    menu2::CMenu2& grid = *grid_;
    if (!std::isnan(pending_scroll)) {
        grid.SetScrollPosition(grid.applied_x(), std::round(pending_scroll));
        pending_scroll = std::numeric_limits<float>::quiet_NaN();
        pending_cursor_update = 1;
    }
    if (pending_cursor_row != kNoRow) {
        const std::int32_t count = row_count();
        std::int32_t row = pending_cursor_row < 0 ? count + pending_cursor_row : pending_cursor_row;
        // With 5 rows, -1 becomes 4 and -7 becomes -2 and then 0. The inner max keeps the upper
        // bound at 0 for an empty menu, as clamp needs bounds in order.
        row = std::clamp(row, 0, std::max(0, count - 1));
        const menu2::GridT cell{two_columns_ ? 1 : 0, row};
        if (cursor_placer)
            cursor_placer(grid, cell);
        else
            grid.SetCursor(cell, true);
        pending_cursor_update = 1;
        pending_cursor_row = kNoRow;
    }
    if (pending_cursor_update != 0) {
        grid.dirty_flags |= pending_cursor_update == 1 ? menu2::CMenu2::kDirtyCursor
                                                       : menu2::CMenu2::kDirtyCursorSize;
        pending_cursor_update = 0;
        grid.Validate();
    }
    // Done once, after the first layout, when the cells and any requested cursor row are in place
    // for the pointer to be warped to.
    if (first_layout_) {
        first_layout_ = false;
        if (two_columns_ && grid.ColumnCount() >= 2)
            grid.SetCursor({grid.ColumnCount() - 1, grid.GetCursor().row}, false);
        grid.pointer_warp_request = 1;
        grid.immediate_warp = false;
        menu2::CWidgets::GetInstance().SetWarpCountdown(2);
    }
}

// While any activated menu holds the token, the grid is only made visible and not drawn here.
// Otherwise it is drawn directly and hidden again, so its visibility lasts no longer than this
// call.
void menu_t::draw(draw::context_t&) {
    grid_->SetVisible(true);
    if (!g_token.expired()) return;
    {
        menu2::CDeviceStateGuard states(gpu::kTexFLinear);
        menu2::CWidgets::GetInstance().MarkDrawn(grid_.get());
        grid_->Draw(false);
    }
    grid_->SetVisible(false);
}

// Each event is copied and removed before its handler runs, so a handler may change the queue, and
// events it adds are delivered in the same loop. The item comes from column 0 whichever column was
// selected. A selection without a cell passes null for item and value, and counts as handled even
// with no handler set.
bool menu_t::deliver_selects(const inputter::state_t& state) {
    bool handled = false;
    while (!selects_.empty()) {
        const select_event_t event = selects_.front();
        selects_.pop_front();
        item_t* item = event.has_cell ? grid_->GetItem({0, event.cell.row}) : nullptr;
        const any::CAny* value = event.has_cell ? value_of(event.cell.row) : nullptr;
        const select_handler_t& handler = event.decide ? on_decide : on_cancel;
        handled = true;
        if (handler) handler(state, item, value, event.pointer);
    }
    return handled;
}

// Each call does one kind of work: it executes queued inputs, or else advances one posted command,
// or else updates the buttons. When the state is not available, queued inputs and selections are
// dropped but posted commands stay.
void menu_t::input(const inputter::state_t& state) {
    // The handlers may drop the owner's last reference.
    const std::shared_ptr<menu_t> keep = weak_from_this().lock();
    if (!state.available()) {
        inputs_.clear();
        selects_.clear();
        return;
    }
    if (!inputs_.empty()) {
        for (auto& button : buttons_)
            if (button) button->set_state(0);
        bool handled = deliver_selects(state);
        while (!inputs_.empty()) {
            input_event_t event = inputs_.front();
            inputs_.pop_front();
            if (input_filter) {
                const std::int32_t code =
                    input_filter(*grid_, event.code, event.repeat, event.pointer, false);
                // A filter result of 0 keeps the original code.
                if (code != 0) event.code = code;
            }
            std::lock_guard lock(menu2::GetCriticalSection());
            grid_->Execute(event.code, event.repeat, event.pointer);
            handled = true;
            // Selections are delivered after each input and not at the end, so a handler sees the
            // grid as that input left it. The critical section is still held while these handlers
            // run.
            deliver_selects(state);
        }
        if (handled) state.consume();
        return;
    }
    if (!posted_.empty()) {
        posted_event_t& event = posted_.front();
        // The row is cleared but the command stays at the front, so a later call queues its code.
        // Until prepare() has applied the pending row, neither branch runs and the command waits.
        if (event.row != kNoRow) {
            pending_cursor_row = event.row;
            event.row = kNoRow;
        } else if (pending_cursor_row == kNoRow) {
            inputs_.push_back({event.code, false, false});
            posted_.pop_front();
        }
        return;
    }
    for (auto& button : buttons_)
        if (button) button->update(state);
}

}  // namespace vessik::widget::menu
