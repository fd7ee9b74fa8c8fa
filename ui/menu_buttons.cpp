/*
 * Lays out, draws and runs the picture buttons around a menu's grid. Drawing picks the picture for
 * the state and records the rectangles the pointer is tested against, so a button does not react
 * before it is drawn. Pointer handling moves the state between 0 normal, 1 hover, 2 pressed and 3
 * pressed outside, and asks the traits whether a hold or release fires the menu's handler. The
 * state is also given to the traits, whose storage can outlive the button and carry a press over
 * to its successor.
 */
#include "ui/menu_buttons.h"

#include <cmath>
#include <limits>
#include <map>

#include "app/frame_function.h"
#include "app/frame_hooks.h"
#include "core/cursor_manager.h"
#include "core/input_device.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_state_records.h"

namespace vessik::widget::menu {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// The cursor shape shown while a button is hovered or pressed.
constexpr int kButtonCursorShape = 2;

// Read anew each time a delay or interval is set, so changed settings apply from the next one on.
core::input_snapshot_t repeat_settings() {
    core::input_snapshot_t snapshot;
    core::input_device().read_snapshot(snapshot);
    return snapshot;
}

bool has_picture(const std::shared_ptr<image_box_t>& image) {
    return image && image->texture() && image->texture()->texture() != nullptr;
}

}  // namespace

using aux_button_t = menu_t::aux_button_t;

std::shared_ptr<aux_button_t::storage_base_t> aux_button_t::build(
    menu_t& menu, slot_t slot, std::int32_t normal, std::int32_t hover, std::int32_t pressed,
    std::optional<hit_rect_t> hit, any::CAny value, input_info::input_inf_t::cursor_t* capture,
    std::unique_ptr<traits_t> traits) {
    // Made first, so an expired menu throws before its slot is touched.
    const std::shared_ptr<menu_t> alive(menu.weak_from_this());
    // Taken now because the traits are moved into the button on the next line.
    std::shared_ptr<storage_base_t> storage = traits->storage();
    auto button = std::make_unique<aux_button_t>(menu, slot, std::move(traits), std::move(value));
    // Equal ids share one picture.
    std::map<std::int32_t, std::shared_ptr<image_box_t>> cache;
    const auto image = [&](std::int32_t id) {
        std::shared_ptr<image_box_t>& entry = cache[id];
        if (!entry) entry = std::make_shared<image_box_t>(id, 0.0f, 0.0f, 1.0, 1.0f);
        return entry;
    };
    // Index 3, pressed but outside, reuses the normal picture.
    button->images = {image(normal), image(hover), image(pressed), image(normal)};
    button->hit_ = hit;
    const int stored = button->traits_->get_state();
    // Single traits report -1 and new storage holds -1, so neither resumes a press.
    if (stored == 2 || stored == 3) {
        // A press in progress when the buttons were rebuilt goes on.
        button->state_ = stored;
        if (capture != nullptr) capture->take_capture(alive);
    }
    menu.buttons_[static_cast<std::size_t>(slot)] = std::move(button);
    return storage;
}

aux_button_t::aux_button_t(menu_t& menu, slot_t slot, std::unique_ptr<traits_t> traits,
                           any::CAny value)
    : menu_(menu), slot_(slot), traits_(std::move(traits)), value_(std::move(value)) {
    // rect_ and hit_screen_ have no initial values in the class; this sets them.
    forget();
}

aux_button_t::~aux_button_t() = default;

// A shown state of -1 makes the next draw choose the picture and lay out again. NaN marks the
// rectangles as unknown. state_ is kept, so a press in progress is not lost.
void aux_button_t::forget() {
    shown_state_ = -1;
    image_in_use_ = -1;
    anchor_ = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    rect_ = {kNaN, kNaN, kNaN, kNaN};
    hit_screen_ = {kNaN, kNaN, kNaN, kNaN};
    cursor_request_.reset();
}

void aux_button_t::set_state(int state) {
    state_ = state;
    traits_->set_state(state);
}

void aux_button_t::draw(const menu2::CMenu2& grid) {
    const float scale = static_cast<float>(app::screen_scale());
    bool replace = false;
    if (state_ != shown_state_) {
        shown_state_ = state_;
        // The picture of the state, falling back towards the normal one.
        static constexpr int kChoices[4][3] = {{0, -1, -1}, {1, 0, -1}, {2, 1, 0}, {3, 0, -1}};
        image_in_use_ = -1;
        // For example, a pressed button without a pressed picture shows the hover one, and without
        // that the normal one. If none is loaded the index stays -1, which stops both drawing and
        // pointer handling.
        for (const int choice : kChoices[state_]) {
            if (choice >= 0 && has_picture(images[static_cast<std::size_t>(choice)])) {
                image_in_use_ = choice;
                break;
            }
        }
        // One request is held across hover and press; dragging outside (state 3) gives it up
        // although the button is still held.
        if (state_ == 1 || state_ == 2) {
            if (!cursor_request_)
                cursor_request_ = core::cursor_manager().push_cursor(kButtonCursorShape);
        } else {
            cursor_request_.reset();
        }
        replace = true;
    }
    if (image_in_use_ < 0) return;
    const image_box_t& image = *images[static_cast<std::size_t>(image_in_use_)];
    const point_t anchor = traits_->anchor(grid);
    if (replace || anchor.x != anchor_.x || anchor.y != anchor_.y) {
        anchor_ = anchor;
        const float l = anchor.x + image.left * scale, t = anchor.y + image.top * scale;
        const float r = anchor.x + image.right * scale, b = anchor.y + image.bottom * scale;
        const auto& uv = image.uv();
        vertices_ = {texture_vertex_t{l - 0.5f, t - 0.5f, 0, 1, 0xFFFFFFFFu, uv[0], uv[1]},
                     texture_vertex_t{r - 0.5f, t - 0.5f, 0, 1, 0xFFFFFFFFu, uv[2], uv[1]},
                     texture_vertex_t{r - 0.5f, b - 0.5f, 0, 1, 0xFFFFFFFFu, uv[2], uv[3]},
                     texture_vertex_t{l - 0.5f, b - 0.5f, 0, 1, 0xFFFFFFFFu, uv[0], uv[3]}};
        // Only the normal state sets the rectangles, so a larger or smaller hover picture cannot
        // change the area that reacts and make the state flicker.
        if (state_ == 0) {
            rect_ = {l, t, r, b};
            if (hit_) {
                const float ox = hit_->from_right ? grid.x() + grid.width() : grid.x();
                const float oy = hit_->from_bottom ? grid.y() + grid.height() : grid.y();
                // With font size 24 and scale 1.5 a unit across is 18 pixels, so a left side of 2
                // from a grid edge at 100 lands at 100 + 36 - 0.5 = 135.5.
                const float ux =
                    hit_->font_units ? static_cast<float>(menu_.font_size()) / 2 * scale : scale;
                const float uy = hit_->font_units ? grid.cell_height() : scale;
                hit_screen_ = {ox + ux * hit_->left - 0.5f, oy + uy * hit_->top - 0.5f,
                               ox + ux * hit_->right - 0.5f, oy + uy * hit_->bottom - 0.5f};
            }
        }
    }
    graphic::state_stack_t states;
    states.sampler(0, gpu::kSampMinFilter, gpu::kTexFLinear);
    states.sampler(0, gpu::kSampMagFilter, gpu::kTexFLinear);
    draw_fan(std::span<const texture_vertex_t>(vertices_),
             image.texture()->texture()->texture.Get());
}

bool aux_button_t::inside(float x, float y, bool held) const {
    // A button rebuilt during a press has no rectangle until it is drawn in the normal state;
    // until then a held pointer counts as inside, so the press keeps repeating. Known rectangles
    // include their left and top sides but not their right and bottom ones.
    const bool in_rect = std::isnan(rect_[0])
                             ? held
                             : rect_[0] <= x && x < rect_[2] && rect_[1] <= y && y < rect_[3];
    const bool in_hit = !std::isnan(hit_screen_[0]) && hit_screen_[0] <= x && x < hit_screen_[2] &&
                        hit_screen_[1] <= y && y < hit_screen_[3];
    return in_rect || in_hit;
}

// Returns true for each event that fires, even with no handler set; the close button ignores
// repeats.
bool aux_button_t::call(const inputter::state_t& state, const tick_t& fired) {
    if (!fired.fire) return false;
    if (slot_ == close) {
        if (fired.was_repeating) return false;
        if (menu_.on_cancel) menu_.on_cancel(state, nullptr, &value_, true);
        return true;
    }
    const page_handler_t& handler = slot_ == left ? menu_.on_page_left : menu_.on_page_right;
    if (handler) handler(state, nullptr, &value_, fired.was_repeating, true);
    return true;
}

bool aux_button_t::update(const inputter::state_t& state) {
    if (image_in_use_ < 0 || state.cursor == nullptr) return false;
    input_info::input_inf_t::cursor_t& cursor = *state.cursor;
    const bool held = cursor.button_held();
    const bool in = inside(cursor.x(), cursor.y(), held);
    if (state_ == 2 || state_ == 3) {
        if (held) {
            // The state is stored before the handler runs, so a handler that rebuilds the buttons
            // on the same storage finds the press there.
            set_state(in ? 2 : 3);
            return call(state, traits_->tick(in));
        }
        cursor.drop_capture(&menu_);
        state.consume();
        set_state(in ? 1 : 0);
        return call(state, {traits_->release(in), false});
    }
    // Only a press that begins inside counts; dragging a held pointer onto the button merely
    // hovers it.
    if (in && cursor.just_pressed()) {
        cursor.take_capture(menu_.shared_from_this());
        state.consume();
        set_state(2);
        return call(state, {traits_->press(), false});
    }
    set_state(in ? 1 : 0);
    return false;
}

std::shared_ptr<aux_button_t::repeatable_traits_t::storage_t>
aux_button_t::repeatable_traits_t::get_or_make(const std::weak_ptr<storage_base_t>& holder) {
    // A dead holder and storage of another type both give null here, and so a new storage. The
    // holder is weak, so the caller must keep the result alive.
    if (auto storage = std::dynamic_pointer_cast<storage_t>(holder.lock())) return storage;
    return std::make_shared<storage_t>();
}

// A null argument is replaced, so the other methods can use storage_ unchecked.
aux_button_t::repeatable_traits_t::repeatable_traits_t(std::shared_ptr<storage_t> storage)
    : storage_(storage ? std::move(storage) : std::make_shared<storage_t>()) {}

bool aux_button_t::repeatable_traits_t::press() {
    storage_->repeating = false;
    storage_->next = app::frame_clock() + repeat_settings().repeat_delay;
    return false;
}

// With delay 0.5 and interval 0.1, a press at 10.0 first fires on the first tick after 10.5, with
// was_repeating false. If that tick comes at 10.52, the next firing is due after 10.62, with
// was_repeating true. Counting from the actual tick means a slow frame gives one firing, not a
// burst.
aux_button_t::tick_t aux_button_t::repeatable_traits_t::tick(bool inside) {
    const double now = app::frame_clock();
    if (!inside) {
        // Leaving turns the press into a hold and re-arms the delay.
        storage_->repeating = true;
        // Each tick outside moves the time on, so the delay counts from the last one before the
        // pointer returns.
        storage_->next = now + repeat_settings().repeat_delay;
        return {};
    }
    if (now <= storage_->next) return {};
    const tick_t fired{true, storage_->repeating};
    storage_->repeating = true;
    storage_->next = now + repeat_settings().repeat_interval;
    return fired;
}

bool aux_button_t::repeatable_traits_t::release(bool inside) {
    // A click fires only if the hold has neither repeated nor left the button and the delay has
    // not run out: pressed at 10.0 with delay 0.5, a release at 10.3 fires and one at 10.6 does
    // not.
    const bool fire = inside && !storage_->repeating && app::frame_clock() <= storage_->next;
    storage_->next = std::numeric_limits<double>::infinity();
    storage_->repeating = false;
    return fire;
}

point_t menu_t::close_traits_t::anchor(const menu2::CMenu2& grid) const {
    // The grid's top is also the top of its column header, when it has one.
    return {grid.x() + grid.width(), grid.y()};
}

point_t menu_t::left_traits_t::anchor(const menu2::CMenu2& grid) const {
    // Half an odd height would put the anchor between pixels, hence the rounding.
    return {grid.x(), std::round(grid.y() + grid.height() / 2)};
}

point_t menu_t::right_traits_t::anchor(const menu2::CMenu2& grid) const {
    return {grid.x() + grid.width(), std::round(grid.y() + grid.height() / 2)};
}

}  // namespace vessik::widget::menu
