// The field arrow: the arc, the samples in screen space, and its drawing.
#include "interface/shapes/field_arrow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>

#include "app/frame_hooks.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/device_state_records.h"
#include "graphics/device/device_state_scopes.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "platform/gpu/device.h"
#include "platform/gpu/line.h"

namespace vessik::Interface {
namespace {

// Builds a curved arrow as triangles once, then draws it each frame from the stored vertices. The
// builder samples a parabola, projects each sample to the screen, steps sideways there by a pixel
// width and unprojects both edge points, so the stored geometry is in world space. The arrow
// object adds the device side: a line object for the outline, which follows device loss through a
// callback, and the render states for the ribbon's two sides. The builder itself touches no device
// and depends only on its arguments.
constexpr int kSamples = 30;  // sample intervals; 31 samples
constexpr float kHalfPi = 1.5707964f;
constexpr std::uint32_t kArrowFvf = gpu::kFvfXyz | gpu::kFvfDiffuse;
constexpr int kOrdinaryBlend = 1;

// y(s) = a u^2 + b u + c with u = s + k through (0, 0), (L / 2, h) and
// (L, dy). k is the least whole number that keeps the first two abscissae
// off zero: 1, since the first is 0.
struct arc_t {
    float a = 0, b = 0, c = 0, k = 1;

    // Solves three equations for a, b and c. Length 2, h 1 and dy 0 give u = 1, 2, 3 with y = 0,
    // 1, 0, hence a = -1, b = 4, c = -3. The length must be positive: only distinct abscissae keep
    // the later pivots off zero, and no rows are exchanged to avoid a zero.
    arc_t(float length, float h, float dy) {
        const std::array<float, 3> s = {0.0f, length / 2, length};
        const std::array<float, 3> y = {0.0f, h, dy};
        std::array<std::array<float, 4>, 3> m;
        for (int r = 0; r < 3; ++r) {
            const float u = s[r] + k;
            m[r] = {u * u, u, 1.0f, y[r]};
        }
        // Gauss-Jordan elimination without pivoting.
        for (int p = 0; p < 3; ++p) {
            const float pivot = m[p][p];
            for (float& v : m[p]) v /= pivot;
            for (int r = 0; r < 3; ++r) {
                if (r == p) continue;
                const float f = m[r][p];
                for (int col = 0; col < 4; ++col) m[r][col] -= f * m[p][col];
            }
        }
        a = m[0][3];
        b = m[1][3];
        c = m[2][3];
    }
    float operator()(float s) const {
        const float u = s + k;
        return a * u * u + b * u + c;
    }
};

}  // namespace

arrow_geometry_t build_arrow_geometry(std::uint32_t colour, const gpu::Vector3& from,
                                      const gpu::Vector3& to, float height,
                                      const gpu::Viewport& viewport,
                                      const gpu::Matrix& view_projection, double frame_scale) {
    arrow_geometry_t out;
    const gpu::Vector3 d{to.x - from.x, to.y - from.y, to.z - from.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // From a point to itself the arc and the head are undefined: no arrow.
    if (!(length > 0.0f)) return out;
    // The chord's middle lies at half the height difference, so ends at 0 and 4 with a height of 3
    // put the arc's middle at 5.
    const arc_t arc(length, d.y * 0.5f + height, d.y);

    // Height change over a short stretch around the arc's end; the steeper the arrow comes down,
    // the fewer samples its head gets.
    const float rise = std::fabs(arc(30.1f / 30 * length) - arc(29.9f / 30 * length));
    const int n = std::max(
        1,
        static_cast<int>(2500.0f / ((std::sqrt(std::atan2(rise, 0.2f)) + 1.0f) * length * 30.0f)));
    // The head takes n of the 30 intervals, fewer for a longer arrow so that its world length
    // stays similar. With a level end, length 10 gives n = 8 and a head from sample 22; length 100
    // gives n = 1 and sample 29. The lower bound of 1 leaves a very short arrow one body interval.
    const int hs = std::max(kSamples - n, 1);
    out.head_start = hs;

    // Halves the alpha, and the outline below halves the colour bytes; the masks drop the bit that
    // each shift pushes into the neighbouring byte. 0xffff0000 gives a ribbon of 0x7fff0000 and an
    // outline of 0xff7f0000.
    const std::uint32_t ribbon_colour = (colour & 0xffffffu) | ((colour >> 1) & 0x7f000000u);
    out.outline_colour = ((colour >> 1) & 0x7f7f7fu) | 0xff000000u;
    const gpu::Matrix identity = gpu::MatrixIdentity();
    const auto point_at = [&](float t) {
        return gpu::Vector3{from.x + t * d.x, from.y + arc(t * length), from.z + t * d.z};
    };
    const auto project = [&](float t) {
        return gpu::Vec3Project(point_at(t), viewport, identity, identity, view_projection);
    };
    const auto unproject = [&](const gpu::Vector3& screen) {
        return gpu::Vec3Unproject(screen, viewport, identity, identity, view_projection);
    };
    const bool along_z = std::fabs(d.z) > 3 * std::fabs(d.x);
    const auto add_pair = [&](const gpu::Vector3& s, float cos_a, float sin_a, float w) {
        // Both edge points keep the sample's projected depth, so the offset is purely sideways on
        // the screen.
        gpu::Vector3 plus = unproject({s.x + w * cos_a, s.y + w * sin_a, s.z});
        gpu::Vector3 minus = unproject({s.x - w * cos_a, s.y - w * sin_a, s.z});
        // Along z the edges keep one order by world x for either direction,
        // so the ribbon faces the same way.
        if (along_z && (d.z <= 0 ? plus.x < minus.x : plus.x > minus.x)) std::swap(plus, minus);
        out.ribbon.push_back({plus.x, plus.y, plus.z, ribbon_colour});
        out.ribbon.push_back({minus.x, minus.y, minus.z, ribbon_colour});
    };

    const auto scale = static_cast<float>(frame_scale);
    for (int i = 0; i <= kSamples; ++i) {
        const float t = static_cast<float>(i) / kSamples;
        // Two points a tenth of an interval to either side give the arc's direction on the screen,
        // and a quarter turn from it points across the ribbon. At both ends one of them lies
        // slightly beyond the arrow, where the parabola still has a value.
        const gpu::Vector3 before = project((static_cast<float>(i) - 0.1f) / kSamples);
        const gpu::Vector3 here = project(t);
        const gpu::Vector3 after = project((static_cast<float>(i) + 0.1f) / kSamples);
        const float across = std::atan2(after.y - before.y, after.x - before.x) - kHalfPi;
        float f;
        // The half width in pixels at frame scale 1 grows from 0.5 to 10 along the body, then
        // shrinks from 30 at the head's base to 0.5 at the tip. With the head at sample 22, sample
        // 11 gets 5.25 and sample 26 gets 15.25.
        if (i <= hs)
            f = hs == 0 ? 0.95f : 0.95f * static_cast<float>(i) / static_cast<float>(hs);
        else
            f = hs == kSamples
                    ? 2.95f
                    : 2.95f * static_cast<float>(i - kSamples) / static_cast<float>(hs - kSamples);
        const float cos_a = std::cos(across), sin_a = std::sin(across);
        add_pair(here, cos_a, sin_a, scale * 10.0f * (f + 0.05f));
        // The head's base, three times the body's end width.
        if (i == hs) add_pair(here, cos_a, sin_a, scale * 10.0f * 3.0f);
    }

    out.back = out.ribbon;
    for (arrow_geometry_t::vertex_t& v : out.back) v.colour = out.outline_colour;

    // Quad i joins pairs i and i + 1. The 32 pairs have 31 gaps, and leaving one out makes 30
    // quads or 180 indices.
    for (int i = 0; i <= kSamples; ++i) {
        if (i == hs) continue;  // the body's end does not join the head's base
        const auto b = static_cast<std::uint16_t>(2 * i);
        // Both triangles of a quad wind the same way, as the culling in render needs.
        for (const int k : {0, 2, 1, 1, 2, 3})
            out.indices.push_back(static_cast<std::uint16_t>(b + k));
    }

    // Alternately at the back and the front: back along one edge, forwards
    // along the other.
    std::deque<gpu::Vector3> loop;
    for (std::size_t k = 0; k < out.back.size(); ++k) {
        const gpu::Vector3 p{out.back[k].x, out.back[k].y, out.back[k].z};
        if (k % 2 == 0)
            loop.push_back(p);
        else
            loop.push_front(p);
    }
    out.outline.assign(loop.begin(), loop.end());
    // Repeating the first point closes the strip, making 65 points.
    out.outline.push_back(out.outline.front());
    return out;
}

arrow_t::arrow_t(std::uint32_t colour, const gpu::Vector3& from, const gpu::Vector3& to,
                 float height) {
    priority = 1.0f;
    const render::view_record_t& view = render::shared_view_record();
    geometry_ = build_arrow_geometry(colour, from, to, height, view.viewport, view.view_projection,
                                     app::screen_scale());
    gpu::Device* device = graphic::device();
    if (device != nullptr && gpu::Succeeded(gpu::CreateLine(device, &line_))) {
        line_->SetAntialias(true);
        line_->SetWidth(static_cast<float>(app::screen_scale() * 1.5));
    } else {
        // The arrow works without a line: the destructor, the device callback and render all test
        // for null, and only the outline is lost.
        line_ = nullptr;
    }
    RegisterDeviceLostCallback(&on_device_lost, this);
}

arrow_t::~arrow_t() {
    // The callback holds a raw pointer to this arrow, so it must be unregistered before the line
    // it uses is released.
    UnregisterDeviceLostCallback(&on_device_lost, this);
    if (line_ != nullptr) line_->Release();
}

void arrow_t::on_device_lost(int /*phase*/, int success, void* data) {
    gpu::Line* line = static_cast<arrow_t*>(data)->line_;
    if (line == nullptr) return;
    if (success == 0)
        line->OnLostDevice();
    else
        line->OnResetDevice();
}

void arrow_t::render(const render::layer_record_t& layer) {
    if (layer.layer != kArrowRenderPhase || geometry_.indices.empty()) return;
    gpu::Device* device = graphic::device();
    if (device == nullptr) return;
    // Over whatever the scene drew.
    device->Clear(0, nullptr, gpu::kClearZBuffer, 0, 1.0f, 0);
    graphic::fvf_guard fvf(kArrowFvf);
    graphic::texture_stage_guard texture(nullptr);
    graphic::index_buffer_guard indices;
    graphic::stream_source_guard stream;
    graphic::blend_guard_t blend;
    // The capture must come before the preset, or the guard would hold the arrow's own blend
    // instead of the scene's.
    blend.capture();
    graphic::apply_blend_preset(kOrdinaryBlend);
    graphic::world_transform_saver_t world;
    graphic::state_stack_t states;
    states.render(gpu::kRsAlphaBlendEnable, 1);
    states.render(gpu::kRsAlphaTestEnable, 0);
    // With the depth buffer just cleared, this test sorts only the arrow's own triangles against
    // each other.
    states.render(gpu::kRsZEnable, 1);
    states.render(gpu::kRsZWriteEnable, 1);
    states.render(gpu::kRsZFunc, gpu::kCmpLessEqual);
    states.render(gpu::kRsFogEnable, 0);
    states.render(gpu::kRsLighting, 0);
    // Each triangle draws once: in the outline colour when it faces away,
    // in the ribbon colour when it faces the camera.
    states.render(gpu::kRsCullMode, gpu::kCullCw);
    const auto draw = [&](const std::vector<arrow_geometry_t::vertex_t>& vertices) {
        device->DrawIndexedPrimitiveUP(
            gpu::PrimitiveType::kTriangleList, 0, static_cast<std::uint32_t>(vertices.size()),
            static_cast<std::uint32_t>(geometry_.indices.size() / 3), geometry_.indices.data(),
            gpu::kFmtIndex16, vertices.data(), sizeof(arrow_geometry_t::vertex_t));
    };
    draw(geometry_.back);
    device->SetRenderState(gpu::kRsCullMode, gpu::kCullCcw);
    draw(geometry_.ribbon);
    if (line_ != nullptr) {
        // The outline runs exactly along the ribbon's edges, so a depth test against the ribbon
        // could hide parts of it.
        device->SetRenderState(gpu::kRsZEnable, 0);
        line_->Begin();
        // The outline is in world points and takes the current camera, so it stays on the ribbon
        // when the view moves.
        line_->DrawTransform(
            geometry_.outline.data(), static_cast<std::uint32_t>(geometry_.outline.size()),
            &render::shared_view_record().view_projection, geometry_.outline_colour);
        line_->End();
    }
}

std::shared_ptr<arrow_t> make_arrow(core::scene_3d_t& host, const gpu::Vector3& from,
                                    const gpu::Vector3& to, float height) {
    return host.nodes().add(std::make_shared<arrow_t>(kArrowColour, from, to, height));
}

}  // namespace vessik::Interface
