// A race's figure beside a camp page.
#include "interface/actors/unit_figure.h"

#include "app/frame_hooks.h"
#include "data/records/actor_record.h"
#include "interface/actors/actor_table.h"

namespace vessik::Interface {

// Places a race's sprite figure at a design point by converting the point and the scales to screen
// units and handing them to make_puppet_ex(). A missing record, or one whose kind is not 'S',
// gives null.
std::shared_ptr<puppet_t> load_puppet(core::core_t& core, core::has_3d_t*, interface_t*,
                                      std::int32_t race, float x, float y, float scale,
                                      int draw_priority, double alpha) {
    const actorinf_t record = find_actorinf(race);
    if (!record || record.kind_letter() != 'S') return nullptr;
    const auto frame_scale = static_cast<float>(app::screen_scale());
    const app::content_rect_t& frame = app::content_rect();
    const float t = record.scale() * (frame_scale * scale) * record.shape_scale();
    // The shape offset grows with the figure's final scale t, the design point only with the
    // frame's: at frame scale 1.5, x = 100 lies 150 from the left edge.
    const float screen_x =
        static_cast<float>(frame.left) + frame_scale * x + t * record.shape_offset_x();
    const float screen_y =
        static_cast<float>(frame.top) + frame_scale * y + t * record.shape_offset_y();
    return make_puppet_ex(core, record, screen_x, screen_y, t,
                          make_sprite_shape(core, record, draw_priority), alpha);
}

}  // namespace vessik::Interface
