// The picture buttons beside a menu widget: page left at its left edge, page
// right at its right edge, close at its top-right corner. Each shows a
// picture per state, reacts to the pointer (hover, press, click, and for the
// page buttons press-and-hold with auto-repeat) and calls its menu's owner.
// Where a button sits and whether holding repeats lives in its traits; the
// left and right buttons share one repeat storage so that a press survives a
// rebuild of the buttons.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "core/advance_info.h"
#include "core/any.h"
#include "ui/image_widgets.h"
#include "ui/menu_widget.h"

namespace vessik::widget::menu {

class menu_t::aux_button_t {
public:
    enum slot_t : int { close = 0, left = 1, right = 2 };
    struct tick_t {
        bool fire = false, was_repeating = false;
    };
    // The base of what traits share between buttons.
    class storage_base_t {
    public:
        virtual ~storage_base_t() = default;
    };
    class traits_t;
    class single_traits_t;
    class repeatable_traits_t;

    // A rectangle that also counts as the button: sides in pixels from the
    // menu's left or right edge and top or bottom edge, or in font units
    // (half the font size across, the cell height down).
    struct hit_rect_t {
        float left = 0, top = 0, right = 0, bottom = 0;
        bool from_right = false, from_bottom = false, font_units = false;
    };

    // Builds a button into the menu's slot (replacing the one there) with
    // the normal, hover and pressed pictures; returns the traits' storage
    // (empty for single traits). An expired menu throws std::bad_weak_ptr.
    static std::shared_ptr<storage_base_t> build(menu_t& menu, slot_t slot, std::int32_t normal,
                                                 std::int32_t hover, std::int32_t pressed,
                                                 std::optional<hit_rect_t> hit, any::CAny value,
                                                 input_info::input_inf_t::cursor_t* capture,
                                                 std::unique_ptr<traits_t> traits);

    aux_button_t(menu_t& menu, slot_t slot, std::unique_ptr<traits_t> traits, any::CAny value);
    ~aux_button_t();

    // Lays out and draws the picture of the current state beside the grid.
    void draw(const menu2::CMenu2& grid);
    // Forgets the layout (the grid menu is not in front).
    void forget();
    // Pointer handling; true when a handler was called.
    bool update(const inputter::state_t& state);
    void set_state(int state);

    int state() const { return state_; }
    const std::array<float, 4>& rect() const { return rect_; }
    bool has_cursor_request() const { return cursor_request_ != nullptr; }
    // The picture in use: 0 normal, 1 hover, 2 pressed, 3 pressed outside;
    // -1 none.
    int shown_image() const { return image_in_use_; }
    traits_t& traits() { return *traits_; }

    std::array<std::shared_ptr<image_box_t>, 4> images;

private:
    bool inside(float x, float y, bool held) const;
    bool call(const inputter::state_t& state, const tick_t& fired);

    menu_t& menu_;
    slot_t slot_;
    std::unique_ptr<traits_t> traits_;
    any::CAny value_;
    int image_in_use_ = -1;
    std::shared_ptr<int> cursor_request_;
    int state_ = 0;
    int shown_state_ = -1;
    std::array<float, 4> rect_;
    std::optional<hit_rect_t> hit_;
    std::array<float, 4> hit_screen_;
    point_t anchor_;
    std::array<texture_vertex_t, 4> vertices_{};
};

class menu_t::aux_button_t::traits_t {
public:
    virtual ~traits_t() = default;
    virtual point_t anchor(const menu2::CMenu2& grid) const = 0;
    virtual bool press() = 0;
    virtual tick_t tick(bool inside) = 0;
    virtual bool release(bool inside) = 0;
    virtual void reset() = 0;
    virtual void set_state(int state) = 0;
    virtual int get_state() const = 0;
    virtual std::shared_ptr<storage_base_t> storage() const = 0;
};

// A button that fires once, on a release inside.
class menu_t::aux_button_t::single_traits_t : public traits_t {
public:
    bool press() override { return false; }
    tick_t tick(bool) override { return {}; }
    bool release(bool inside) override { return inside; }
    void reset() override {}
    void set_state(int) override {}
    int get_state() const override { return -1; }
    std::shared_ptr<storage_base_t> storage() const override { return nullptr; }
};

// A button that fires on a click and repeats while held, after the input
// layer's key-repeat delay and then every repeat interval.
class menu_t::aux_button_t::repeatable_traits_t : public traits_t {
public:
    struct storage_t : storage_base_t {
        int state = -1;
        double next = std::numeric_limits<double>::infinity();
        bool repeating = false;
    };
    // The holder's storage while it lives, else a new one for the caller
    // to keep.
    static std::shared_ptr<storage_t> get_or_make(const std::weak_ptr<storage_base_t>& holder);

    explicit repeatable_traits_t(std::shared_ptr<storage_t> storage);
    bool press() override;
    tick_t tick(bool inside) override;
    bool release(bool inside) override;
    void reset() override {
        storage_->state = -1;
        storage_->next = std::numeric_limits<double>::infinity();
        storage_->repeating = false;
    }
    void set_state(int state) override { storage_->state = state; }
    int get_state() const override { return storage_->state; }
    std::shared_ptr<storage_base_t> storage() const override { return storage_; }

private:
    std::shared_ptr<storage_t> storage_;
};

class menu_t::close_traits_t : public aux_button_t::single_traits_t {
public:
    point_t anchor(const menu2::CMenu2& grid) const override;
};
class menu_t::left_traits_t : public aux_button_t::repeatable_traits_t {
public:
    using repeatable_traits_t::repeatable_traits_t;
    point_t anchor(const menu2::CMenu2& grid) const override;
};
class menu_t::right_traits_t : public aux_button_t::repeatable_traits_t {
public:
    using repeatable_traits_t::repeatable_traits_t;
    point_t anchor(const menu2::CMenu2& grid) const override;
};

}  // namespace vessik::widget::menu
