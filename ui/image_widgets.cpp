/*
 * Draws pictures and gauges as textured quads. A picture record or file name gives a box its
 * texture, its rectangle about the origin and its texture coordinates; prepare turns these into
 * four corner vertices, and draw places a coloured copy of them through the context. The gauge
 * reuses the same corners and cuts them down to the filled share in its own prepare. Both rely on
 * the corner order set by place_corners.
 */
#include "ui/image_widgets.h"

#include <strings.h>
#include <cmath>

#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_state_records.h"
#include "vlib/path_table.h"

namespace vessik::widget {
namespace {

constexpr char kSpritePrefix[] = "..\\sprite\\";

}  // namespace

// The record's name chooses the path table: "..\Sprite\a.bmp" is looked up as "a.bmp" among the
// sprites, while a name without that prefix is looked up whole among the pictures.
std::shared_ptr<graphic::file_texture_t> image_texture(const info::imageinf_t& record) {
    const std::string name = record.name();
    const std::size_t prefix = sizeof(kSpritePrefix) - 1;
    const bool sprite =
        name.size() >= prefix &&
        std::equal(kSpritePrefix, kSpritePrefix + prefix, name.begin(), [](char a, char b) {
            // The cast matters because tolower is undefined for negative char values, which bytes
            // above 127 can be.
            return std::tolower(static_cast<unsigned char>(a)) ==
                   std::tolower(static_cast<unsigned char>(b));
        });
    const char* path = sprite ? CPathTable::Get(path_category::kSprite, name.c_str() + prefix)
                              : CPathTable::Get(path_category::kPicture, name.c_str());
    return std::make_shared<graphic::file_texture_t>(path);
}

std::shared_ptr<D3DFont_UserIcon> make_user_icon(std::int32_t image_id) {
    const info::imageinf_t record = info::imageinf_t::find(image_id);
    if (!record) return {};
    // The cells per side: the record's width, truncated; a width that is no
    // number (or out of range) gives the least, one cell.
    const float width = record.right() - record.left();
    // The range is tested before the cast because converting a float outside the int32 range is
    // undefined; 2147483648 is 2^31, the first value too large. A NaN edge makes the width NaN and
    // ends as 0.
    const std::int32_t cells = std::isfinite(width) && width > 0 && width < 2147483648.0f
                                   ? static_cast<std::int32_t>(width)
                                   : 0;
    const std::string name = record.name();
    return std::make_shared<D3DFont_UserIcon>(
        LoadCellTexture(CPathTable::Get(path_category::kPicture, name.c_str()), cells));
}

image_box_t::image_box_t(std::int32_t image_id, float x, float y, double alpha, float scale)
    : image_box_t(info::imageinf_t::find(image_id), x, y, alpha, scale) {}

image_box_t::image_box_t(const info::imageinf_t& record, float x, float y, double alpha,
                         float scale) {
    set_position(x, y);
    set_scale(scale, scale);
    set_alpha(alpha);
    set_round(true);
    set_image(record);
    watch_ = serial_watch_t(*this);
}

void image_box_t::set_image(const info::imageinf_t& record) {
    texture_ = record ? image_texture(record) : nullptr;
    // Raised even when the record is empty, so that prepare replaces the corners of the former
    // picture.
    ++geometry_serial;
    uv_ = {};
    left = top = right = bottom = 0;
    if (!record) return;
    float r = record.right(), b = record.bottom();
    float ox = record.origin_x(), oy = record.origin_y();
    const float l = record.left(), t = record.top();
    if (texture_->ensure_loaded()) {
        // NaN fields take their value from the loaded picture, and the edges must be filled in
        // before the origins that use them. A 64 by 32 picture with left and top 0 and the rest
        // NaN gets right 64, bottom 32 and origin -32, -16.
        if (std::isnan(r)) r = static_cast<float>(texture_->picture_width());
        if (std::isnan(b)) b = static_cast<float>(texture_->picture_height());
        if (std::isnan(ox)) ox = -(r - l) / 2;
        if (std::isnan(oy)) oy = -(b - t) / 2;
        const auto w = static_cast<float>(texture_->surface_width());
        const auto h = static_cast<float>(texture_->surface_height());
        // Divided by the surface size, which can differ from the picture size: 32 rows on a
        // surface 64 high end at 0.5.
        uv_ = {l / w, t / h, r / w, b / h};
    }
    // The record's left and top only choose the part of the texture; where the quad lies comes
    // from the origin.
    left = ox;
    top = oy;
    right = ox + r - l;
    bottom = oy + b - t;
}

// Shows the whole picture with its top left corner at the origin, not centred. If loading fails,
// the rectangle stays empty.
void image_box_t::set_picture(const std::string& name) {
    texture_ = std::make_shared<graphic::file_texture_t>(
        CPathTable::Get(path_category::kPicture, name.c_str()));
    ++geometry_serial;
    uv_ = {};
    left = top = right = bottom = 0;
    if (!texture_->ensure_loaded()) return;
    right = static_cast<float>(texture_->picture_width());
    bottom = static_cast<float>(texture_->picture_height());
    uv_ = {0.0f, 0.0f, right / static_cast<float>(texture_->surface_width()),
           bottom / static_cast<float>(texture_->surface_height())};
}

// The order is top left, top right, bottom right, bottom left, and image_gauge_t::prepare moves
// edges by these indices. The white is a placeholder that draw replaces.
void image_box_t::place_corners() {
    const float l = left * sx + x, t = top * sy + y, r = right * sx + x, b = bottom * sy + y;
    const auto vertex = [](float vx, float vy, float u, float v) {
        return texture_vertex_t{vx, vy, 0.0f, 1.0f, 0xFFFFFFFFu, u, v};
    };
    vertices_ = {vertex(l, t, uv_[0], uv_[1]), vertex(r, t, uv_[2], uv_[1]),
                 vertex(r, b, uv_[2], uv_[3]), vertex(l, b, uv_[0], uv_[3])};
}

void image_box_t::prepare(draw::context_t&) {
    // Colour changes need no new corners, because draw works out the colour on each call.
    if (watch_.take(*this, /*geometry=*/true, /*content=*/false, /*colour=*/false)) place_corners();
}

void image_box_t::draw(draw::context_t& context) {
    const std::uint32_t argb = modulate_colour(colour, alpha, context.alpha);
    if (!visible_colour(argb)) return;
    graphic::state_stack_t states;
    if (sx != 1.0f || sy != 1.0f) {
        states.sampler(0, gpu::kSampMinFilter, gpu::kTexFLinear);
        states.sampler(0, gpu::kSampMagFilter, gpu::kTexFLinear);
    }
    std::array<point_t, 4> points;
    for (std::size_t i = 0; i < 4; ++i) points[i] = {vertices_[i].x, vertices_[i].y};
    place_points(context, points, /*snap=*/round);
    // The context's placement and colour go into a copy, so vertices_ stays as prepare left it and
    // can be drawn again under another context.
    std::array<texture_vertex_t, 4> placed = vertices_;
    for (std::size_t i = 0; i < 4; ++i) {
        placed[i].x = points[i].x;
        placed[i].y = points[i].y;
        placed[i].colour = argb;
    }
    gpu::BaseTexture* device_texture =
        texture_ && texture_->texture() ? texture_->texture()->texture.Get() : nullptr;
    draw_fan(std::span<const texture_vertex_t>(placed), device_texture);
}

image_gauge_t::image_gauge_t(std::int32_t image_id, directional_t direction, float x, float y,
                             float scale, double alpha)
    : image_box_t(image_id, x, y, alpha, scale) {
    maximum = 1.0;
    this->direction = direction;
    watch_ = serial_watch_t(*this);
}

void image_gauge_t::prepare(draw::context_t&) {
    if (!watch_.take(*this, /*geometry=*/true, /*content=*/true, /*colour=*/false)) return;
    // The full quad must be restored first: the cuts below change vertices_ in place and would
    // otherwise shrink an already cut quad.
    place_corners();
    // An empty range counts as full, which also avoids dividing by zero. With minimum 0, maximum
    // 200 and value 50, t is 0.25.
    const double t = maximum == minimum ? 1.0 : (value - minimum) / (maximum - minimum);
    if (t >= 1) return;
    texture_vertex_t& v0 = vertices_[0];
    // Written as a negation so that a NaN share lands here too. All corners collapse onto the top
    // left one, leaving a quad without area.
    if (!(t > 0)) {
        for (texture_vertex_t& v : vertices_) {
            v.x = v0.x;
            v.y = v0.y;
            v.u = uv_[0];
            v.v = uv_[1];
        }
        return;
    }
    // Position and texture coordinate are cut by the same share, so the picture is cropped, not
    // squeezed.
    const auto lerp = [t](float from, float to) {
        return static_cast<float>(from + (to - from) * t);
    };
    std::array<texture_vertex_t, 4>& v = vertices_;
    switch (direction) {
        // The bottom edge stays and the top edge moves: with top 100, bottom 200 and t 0.25, the
        // top goes to 175. The old top is read before either corner is assigned.
        case directional_t::up:
            v[0].y = v[1].y = lerp(v[3].y, v[0].y);
            v[0].v = v[1].v = lerp(uv_[3], uv_[1]);
            break;
        case directional_t::right:
            v[1].x = v[2].x = lerp(v[0].x, v[1].x);
            v[1].u = v[2].u = lerp(uv_[0], uv_[2]);
            break;
        case directional_t::down:
            v[2].y = v[3].y = lerp(v[0].y, v[3].y);
            v[2].v = v[3].v = lerp(uv_[1], uv_[3]);
            break;
        // The right edge stays: a quad from 0 to 80 with t 0.25 keeps 60 to 80.
        case directional_t::left:
            v[0].x = v[3].x = lerp(v[1].x, v[0].x);
            v[0].u = v[3].u = lerp(uv_[2], uv_[0]);
            break;
    }
}

}  // namespace vessik::widget
