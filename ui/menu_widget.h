// A grid menu placed in a scene: a draw node and input receiver that sizes
// and places its grid menu from its own position, alignment, font size and
// the scene's transform, adds rows with values, headings and texts with
// inline icons, and turns the grid menu's callbacks into queued events that
// it hands to its owner's handlers during the scene's input pass.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/advance_info.h"
#include "core/any.h"
#include "core/node.h"
#include "ui/grid_menu.h"
#include "ui/widget_base.h"

class D3DFont;
class D3DFont_UserIcon;

namespace vessik::widget::menu {

// Settings the camp sets for all its menus.
struct options_t {
    // Menus get the frame's alternative (blurred backdrop) style.
    bool frame_style = false;
    // The outline colour copied into every item a menu adds.
    std::uint32_t item_outline = 0xFF000000u;
};
options_t& options();

// Live menu widgets.
std::int32_t live_count();

class menu_t : public draw::node_t,
               public inputter::node_t,
               public std::enable_shared_from_this<menu_t>,
               public virtual base_t {
public:
    class aux_button_t;
    class close_traits_t;
    class left_traits_t;
    class right_traits_t;
    using item_t = menu2::CMenu2Item;
    // (input state, item or null, value or null, by pointer).
    using select_handler_t =
        std::function<bool(const inputter::state_t&, item_t*, const any::CAny*, bool)>;
    // (input state, item or null, value, was repeating, fired).
    using page_handler_t =
        std::function<bool(const inputter::state_t&, item_t*, const any::CAny*, bool, bool)>;
    using cursor_placer_t = std::function<void(menu2::CMenu2&, const menu2::GridT&)>;

    static constexpr std::int32_t kNoRow = static_cast<std::int32_t>(0x80000000u);
    static constexpr std::int32_t kBackquote = 0x40000000;
    static constexpr std::int32_t kHeadingFlags = 0x1001A;

    // A NaN x means 640, a NaN y 360; width NaN fits the contents; visible
    // rows negative shows all rows.
    menu_t(int input_priority, std::int32_t font_size, bool two_columns, float x, float y,
           float width, std::int32_t visible_rows, int horizontal, int vertical);
    ~menu_t() override;

    menu_t& add_item(item_t item, item_t second, any::CAny value);
    // kind 0 centres the row, 1 right-aligns it.
    menu_t& add_text_item(int kind, const std::string& text, any::CAny value, std::uint32_t colour,
                          std::int32_t flags);
    // A first-column text (right-aligned) and a second-column text.
    menu_t& add_pair_item(const std::string& text, const std::string& second, any::CAny value,
                          std::uint32_t colour);
    // As add_pair_item, the first column reading "-1" and the text prefix.
    menu_t& add_count_item(const std::string& second, any::CAny value, std::uint32_t colour);
    menu_t& add_heading(const std::string& text, std::uint32_t colour);
    // The close button (pictures 1021 to 1023), calling the cancel handler
    // with the value.
    menu_t& add_close_button(any::CAny value);
    // The button in a slot (0 close, 1 page left, 2 page right), or null.
    aux_button_t* button(int slot) { return buttons_[static_cast<std::size_t>(slot)].get(); }
    // The picture (a picture-folder name) whose 20 x 20 cells the rows draw
    // inline.
    menu_t& set_icon_image(const std::string& name);
    void activate();

    std::int32_t visible_row();
    void notify_cursor();
    float scroll_position();
    void post_decide();
    void post_cancel();
    // Queues a menu input as if the player gave it, at the cursor's row.
    void post_input(std::int32_t code);
    std::int32_t row_count();
    const any::CAny* value_of(std::int32_t row);
    // visitor(value, item, second-column item); false stops.
    void for_each_row(const std::function<bool(const any::CAny*, item_t&, item_t*)>& visitor);
    void reset_item_colours();

    void prepare(draw::context_t& context) override;
    void draw(draw::context_t& context) override;
    void input(const inputter::state_t& state) override;

    // The anchor in design pixels; a move places the menu anew at the next
    // draw.
    float x() const { return x_; }
    float y() const { return y_; }
    void move_to(float x, float y) {
        x_ = x;
        y_ = y;
    }
    // Leaves the cursor where the stored row puts it: the first layout warps
    // no pointer onto it.
    void skip_first_placement() { first_layout_ = false; }

    menu2::CMenu2& grid() { return *grid_; }
    const std::shared_ptr<menu2::CMenu2>& grid_ptr() const { return grid_; }
    std::int32_t row_height() const { return row_height_; }
    std::int32_t font_size() const { return font_size_; }
    std::int32_t pixel_font_size() const { return pixel_font_size_; }
    float laid_out_width() const { return laid_out_width_; }
    bool activated() const { return token_ != nullptr; }

    // Owner's handlers and hooks (each skipped when not set).
    select_handler_t on_decide, on_cancel;
    page_handler_t on_page_left, on_page_right;
    menu2::CMenu2::InputHook input_filter;
    std::function<void(menu_t&)> layout_hook;
    cursor_placer_t cursor_placer;

    // Pending work applied by the next layout.
    std::int32_t pending_cursor_row = kNoRow;
    float pending_scroll;
    std::int32_t pending_cursor_update = 0;
    bool format_option = false;
    std::string text_prefix = "  ";
    std::int32_t row_percent = 120;

private:
    friend class aux_button_t;
    struct input_event_t {
        std::int32_t code;
        bool repeat, pointer;
    };
    struct select_event_t {
        bool decide;
        bool has_cell;
        menu2::GridT cell;
        bool pointer;
    };
    struct posted_event_t {
        std::int32_t code;
        std::int32_t row;  // kNoRow: none
    };

    void bind_hooks();
    void draw_item(const item_t::SDrawParam& parameter);
    void layout();
    void draw_buttons(const menu2::CMenu2& grid);
    void place(const draw::context_t& context);
    void apply_pending();
    bool deliver_selects(const inputter::state_t& state);
    D3DFont* second_font() const { return second_font_.get(); }

    float x_, y_;
    int horizontal_, vertical_;
    bool two_columns_;
    float width_;
    float laid_out_width_ = 0;
    std::int32_t visible_rows_;
    std::int32_t font_size_;
    std::int32_t row_height_;
    std::int32_t laid_serial_;
    bool first_layout_ = true;
    std::int32_t pixel_font_size_ = 0;
    float scale_[3] = {0, 0, 0}, translation_[3] = {0, 0, 0};
    std::deque<input_event_t> inputs_;
    std::deque<select_event_t> selects_;
    std::deque<posted_event_t> posted_;
    std::string icon_name_;
    std::int32_t icon_cells_ = 0;
    std::shared_ptr<D3DFont_UserIcon> icon_set_;
    std::shared_ptr<D3DFont> font_, second_font_;
    std::int32_t second_indent_ = 0;
    std::vector<any::CAny> values_;
    std::uint32_t item_outline_;
    std::shared_ptr<menu2::CMenu2> grid_;
    std::shared_ptr<void> token_;
    std::array<std::unique_ptr<aux_button_t>, 3> buttons_;
    bool focused_once_ = false;
};

}  // namespace vessik::widget::menu
