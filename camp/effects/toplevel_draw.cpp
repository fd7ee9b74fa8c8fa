// Camp entries of the top-level draw list.
#include "camp/effects/toplevel_draw.h"

#include "app/frame_function.h"

namespace vessik::camp {

has_toplevel_draw_t::has_toplevel_draw_t(std::uint32_t colour, double duration)
    : colour(colour), duration(duration) {
    app::AddToplevelDraw(&has_toplevel_draw_t::draw_entry, this);
}

// The list drops the cleared entry at its next drawing pass.
has_toplevel_draw_t::~has_toplevel_draw_t() {
    app::RemoveToplevelDraw(this);
}

void has_toplevel_draw_t::draw_entry(void* object) {
    static_cast<has_toplevel_draw_t*>(object)->draw();
}

}  // namespace vessik::camp
