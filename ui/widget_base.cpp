/*
 * Detects when a widget's layout is out of date and turns points and colours into draw calls with
 * pre-transformed vertices. Points go through place_points and colours through modulate_colour;
 * the draw functions then hand finished vertices to DrawUser, which swaps the vertex format and
 * texture for just that call.
 */
#include "ui/widget_base.h"

#include <algorithm>
#include <cmath>

#include "core/rounding.h"
#include "graphics/device/d3d_application.h"

namespace vessik::widget {

bool serial_watch_t::take(const base_t& base, bool geometry, bool content, bool colour) {
    const bool changed = (geometry && geometry_ != base.geometry_serial) ||
                         (content && content_ != base.content_serial) ||
                         (colour && colour_ != base.colour_serial);
    // All three counters are taken, even those not asked about, so a later call does not report a
    // change that this one passed over.
    geometry_ = base.geometry_serial;
    content_ = base.content_serial;
    colour_ = base.colour_serial;
    return changed;
}

std::uint32_t modulate_colour(std::uint32_t argb, double widget_alpha, double context_alpha) {
    const double factor = widget_alpha * context_alpha;
    if (factor == 1.0) return argb;
    // For example, alpha 0x80 with factors 0.5 and 0.5 gives 128 × 0.25 = 32, so 0x20.
    const double scaled = std::trunc(static_cast<double>(argb >> 24) * factor);
    // NaN is caught first because clamp would let it through and converting it to an integer is
    // undefined.
    const auto alpha =
        static_cast<std::uint32_t>(std::isnan(scaled) ? 0.0 : std::clamp(scaled, 0.0, 255.0));
    return (alpha << 24) | (argb & 0x00FFFFFFu);
}

point_t transform_point(const graphic::matrix_t& m, float x, float y) {
    return {x * m.m[0][0] + y * m.m[1][0] + m.m[3][0], x * m.m[0][1] + y * m.m[1][1] + m.m[3][1]};
}

void place_points(const draw_state_t& context, std::span<point_t> points, bool snap) {
    const graphic::matrix_t* matrix = context.transform.get();
    // The identity is recognised by pointer; another matrix with equal values takes the full path.
    if (matrix != nullptr && context.transform != graphic::identity_matrix()) {
        const auto& m = matrix->m;
        for (point_t& p : points) {
            const float x = p.x * m[0][0] + p.y * m[1][0] + m[3][0];
            const float y = p.x * m[0][1] + p.y * m[1][1] + m[3][1];
            const float w = p.x * m[0][3] + p.y * m[1][3] + m[3][3];
            // A w of zero leaves the point undivided.
            p.x = w != 0.0f ? x / w : x;
            p.y = w != 0.0f ? y / w : y;
        }
    }
    for (point_t& p : points) {
        // Rounding must come before the shift: 10.5 rounds to 10 and ends at 9.5, while the other
        // order would end on a whole number.
        if (snap && context.pixel_aligned) {
            p.x = round_half_even_float(p.x);
            p.y = round_half_even_float(p.y);
        }
        p.x -= 0.5f;
        p.y -= 0.5f;
    }
}

scoped_fvf_texture_t::scoped_fvf_texture_t(std::uint32_t fvf, gpu::BaseTexture* texture) {
    gpu::Device* device = d3d_app != nullptr ? d3d_app->device : nullptr;
    if (device == nullptr) return;
    fvf_read_ = gpu::Succeeded(device->GetFVF(&fvf_));
    texture_read_ = gpu::Succeeded(device->GetTexture(0, &texture_));
    device->SetFVF(fvf);
    device->SetTexture(0, texture);
}

scoped_fvf_texture_t::~scoped_fvf_texture_t() {
    gpu::Device* device = d3d_app != nullptr ? d3d_app->device : nullptr;
    if (device == nullptr) return;
    // The texture goes back to the device before the reference held here is released, so it cannot
    // die in between.
    if (texture_read_) device->SetTexture(0, texture_);
    if (texture_ != nullptr) texture_->Release();
    if (fvf_read_) device->SetFVF(fvf_);
}

namespace {

template <class Vertex>
bool DrawUser(gpu::PrimitiveType type, std::uint32_t primitives, std::span<const Vertex> vertices,
              std::uint32_t fvf, gpu::BaseTexture* texture) {
    gpu::Device* device = d3d_app != nullptr ? d3d_app->device : nullptr;
    if (device == nullptr || primitives == 0) return false;
    // The guard is destroyed after the return value is computed, so the states stay set during the
    // draw.
    const scoped_fvf_texture_t states(fvf, texture);
    return gpu::Succeeded(
        device->DrawPrimitiveUP(type, primitives, vertices.data(), sizeof(Vertex)));
}

template <class Vertex>
std::uint32_t FanTriangles(std::span<const Vertex> vertices) {
    // A fan of 5 vertices has 3 triangles; below 3 the unsigned subtraction could wrap.
    return vertices.size() < 3 ? 0 : static_cast<std::uint32_t>(vertices.size() - 2);
}

}  // namespace

bool draw_fan(std::span<const colour_vertex_t> vertices) {
    return DrawUser(gpu::PrimitiveType::kTriangleFan, FanTriangles(vertices), vertices,
                    gpu::kFvfXyzRhw | gpu::kFvfDiffuse, nullptr);
}

bool draw_fan(std::span<const texture_vertex_t> vertices, gpu::BaseTexture* texture) {
    return DrawUser(gpu::PrimitiveType::kTriangleFan, FanTriangles(vertices), vertices,
                    gpu::kFvfXyzRhw | gpu::kFvfDiffuse | gpu::kFvfTex1, texture);
}

bool draw_line_list(std::span<const colour_vertex_t> vertices) {
    // An odd last vertex is ignored: 5 vertices make 2 lines.
    return DrawUser(gpu::PrimitiveType::kLineList, static_cast<std::uint32_t>(vertices.size() / 2),
                    vertices, gpu::kFvfXyzRhw | gpu::kFvfDiffuse, nullptr);
}

}  // namespace vessik::widget
