// The camp's white screen flash.
#include "camp/effects/solid_flash.h"

#include <algorithm>
#include <array>

#include "app/display_settings.h"
#include "camp/core/system.h"
#include "core/advance_info.h"
#include "core/pre_shared.h"
#include "graphics/device/device_state_records.h"
#include "ui/widget_base.h"

namespace vessik::camp {

solid_flash_t::solid_flash_t(const std::shared_ptr<solid_flash_t>& self, system_t& system)
    : has_toplevel_draw_t(kColour, kDuration) {
    // The advancer list gets a weak entry because ownership lies with the suicide list that the
    // next line joins.
    ptr_container::push_weak(system.advancers(), self);
    suicider::attach(system.suicide_list(), self);
}

void solid_flash_t::advance(const advance_info_t& info) {
    if (!info.advancing) return;
    elapsed += info.dt;
    if (elapsed >= duration) node_suicide(this);
}

std::uint32_t solid_flash_t::vertex_colour() const {
    // The alpha byte falls linearly with elapsed time: 0.125 s into the 0.5 s, 255 * 0.75 gives
    // 191.25, which truncates to 191.
    const double faded = static_cast<double>(colour >> 24) * (1.0 - elapsed / duration);
    // The cast to int comes first so that a negative product, once elapsed has passed duration,
    // clamps to 0 instead of going straight from a negative double to unsigned.
    const auto alpha = static_cast<std::uint32_t>(std::clamp(static_cast<int>(faded), 0, 255));
    return alpha << 24 | (colour & 0xFFFFFFu);
}

void solid_flash_t::draw() {
    const auto& display = app::display_state();
    const auto w = static_cast<float>(display.screen_width);
    const auto h = static_cast<float>(display.screen_height);
    const std::uint32_t c = vertex_colour();
    const std::array<widget::colour_vertex_t, 4> quad{{
        {0, 0, 1.0f, 1.0f, c},
        {w, 0, 1.0f, 1.0f, c},
        {w, h, 1.0f, 1.0f, c},
        {0, h, 1.0f, 1.0f, c},
    }};
    // Needs a name: an unnamed temporary would be destroyed before the fan is drawn.
    const graphic::scoped_2d_state state;
    widget::draw_fan(quad);
}

std::shared_ptr<solid_flash_t> make_solid_flash(system_t& system) {
    return pre_shared::make<solid_flash_t>(system);
}

}  // namespace vessik::camp
