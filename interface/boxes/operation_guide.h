// The operation table drawn over the scene: a framed table of every player
// operation with its keyboard and pad keys (interface/boxes/
// key_binding_texts.h), placed centred at a height ratio of the free screen
// height. Scripts show and hide it as the operation guide; guides live in a
// program-wide list that the scene drawing steps once a frame, each fading
// in or out on the frame's clock (five times as fast while skip is held).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/gpu/math.h"

class D3DFont;

namespace gpu {
class Line;
}

namespace menu2 {
class bokeh_t;
}

namespace vessik::Interface {

class manual_draw_t {
public:
    struct vertex_t {
        float x, y, z, rhw;
        std::uint32_t colour;
    };
    struct cell_text_t {
        std::string text;
        float width = 0.0f, height = 0.0f;
    };

    // y_ratio: where the table sits in the free height (NaN: 0.55); fade:
    // seconds of the fade-in (at most 1/60 shows it at once).
    manual_draw_t(float y_ratio, double fade);
    ~manual_draw_t();
    manual_draw_t(const manual_draw_t&) = delete;
    manual_draw_t& operator=(const manual_draw_t&) = delete;

    // Turns the guide to fading out over `fade` seconds (at once for 1/60 or
    // less).
    void hide(double fade);
    // One frame at the elapsed-clock time `now` (seconds): the fade moves on
    // and the table draws. True when the guide is finished (not drawn).
    bool step(double now, bool skip_held);
    void draw();

    // Every quad's colour at `alpha` of its own, and the lines' and texts'.
    void set_alpha(double value);

    float name_w, col_w, row_h, table_w, table_h;
    float x0, y0, x1, y1;
    bool fading = false;
    bool showing = true;
    double rate = 0.0;
    double alpha = 1.0;
    double last_time;
    std::uint32_t line_colour = 0xffffffffu;
    std::vector<std::uint32_t> quad_colours;
    std::vector<vertex_t> quad_vertices;
    std::vector<std::uint16_t> quad_indices;
    std::vector<gpu::Vector2> outline;
    std::vector<gpu::Vector2> column_separators, row_separators;

private:
    void add_quad(float left, float top, float right, float bottom, std::uint32_t colour);
    void draw_row(D3DFont* font, float y, std::int32_t id);
    void draw_cell(D3DFont* font, float x, float y, float width, std::int32_t id,
                   std::int32_t column);

    gpu::Line* thick_line_ = nullptr;
    gpu::Line* thin_line_ = nullptr;
    std::shared_ptr<D3DFont> head_font_, body_font_;
    std::map<std::tuple<const D3DFont*, std::int32_t, std::int32_t>, cell_text_t> text_cache_;
    std::unique_ptr<menu2::bokeh_t> backdrop_;
};

// _BTL_SetOperationGuide: every shown guide fades out over `fade`; with
// `show` a new guide fades in at `y_ratio`.
void set_operation_guide(bool show, float y_ratio, double fade);
// The battle's and the game data's form: at the default height, at once.
void show_operation_guide_default(bool show);
// BTL_IsOperationGuide: whether a guide of the list is showing.
bool is_operation_guide();
// Steps and draws every guide of the list in order at the frame's clock time
// `now` (seconds), dropping finished ones; the scene drawing calls it once a
// frame.
void step_operation_guides(double now);
// The guides of the list, oldest first.
const std::vector<std::shared_ptr<manual_draw_t>>& operation_guides();
// Drops every guide with its lines, fonts and backdrop; the shut-down calls
// it before the fonts and the graphics device go.
void release_operation_guides();

}  // namespace vessik::Interface
