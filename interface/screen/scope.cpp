// The scope's mesh, fade and draw.
#include "interface/screen/scope.h"

#include <algorithm>
#include <cmath>

#include "app/frame_hooks.h"
#include "core/scene_core.h"
#include "graphics/device/device_state_records.h"
#include "graphics/device/device_state_scopes.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "interface/actors/actor.h"
#include "interface/commands/implement.h"
#include "interface/hud/cockpit.h"
#include "platform/gpu/math.h"
#include "vlib/path_table.h"

namespace vessik::Interface {
namespace {

constexpr std::int32_t kDrawOrder = 0x7fff8004;
constexpr std::uint32_t kScopeFvf = gpu::kFvfXyzRhw | gpu::kFvfDiffuse | gpu::kFvfTex1;
// Black at this alpha darkens the scene by 0x60 / 255 outside the hole.
constexpr std::uint32_t kShade = 0x60000000u;
constexpr int kBlendPreset = 5;
// Visibility per second of the fades.
constexpr double kFadeSpeed = 3.0;

struct class_shape_t {
    double radius;
    float width, height, ratio_y;
};
// By size class 0 to 4: the base radius in design pixels, the radii's
// factors and the centre's height as a share of the frame.
constexpr class_shape_t kShapes[] = {
    {80.0, 1.0f, 1.0f, 0.43f},      {140.0, 1.0f, 1.0f, 0.4475f}, {200.0, 1.1f, 0.966f, 0.465f},
    {260.0, 1.2f, 0.933f, 0.4825f}, {320.0, 1.3f, 0.9f, 0.5f},
};

// Two triangles a grid cell, cells in row order.
constexpr std::array<std::uint16_t, 54> make_indices() {
    std::array<std::uint16_t, 54> indices{};
    std::size_t k = 0;
    for (std::uint16_t row = 0; row < 3; ++row) {
        for (std::uint16_t column = 0; column < 3; ++column) {
            const auto a = static_cast<std::uint16_t>(4 * row + column);
            for (const std::uint16_t index :
                 {a, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 5),
                  static_cast<std::uint16_t>(a + 5), static_cast<std::uint16_t>(a + 4), a})
                indices[k++] = index;
        }
    }
    return indices;
}
constexpr std::array<std::uint16_t, 54> kIndices = make_indices();

// Sets the extended blend preset while open; gives back what it read.
class extended_blend_t {
public:
    extended_blend_t() {
        read_ = graphic::capture_blend_ex(saved_);
        graphic::apply_blend_ex(*graphic::blend_ex_preset(kBlendPreset));
    }
    ~extended_blend_t() {
        if (read_) graphic::apply_blend_ex(*saved_);
    }
    extended_blend_t(const extended_blend_t&) = delete;
    extended_blend_t& operator=(const extended_blend_t&) = delete;

private:
    graphic::blend_ex_holder_t saved_;
    bool read_ = false;
};

// The screen offset of `target` from the frame's look-at point, both
// projected as the last 3-D frame did; (0, 0) without a target.
gpu::Vector2 view_offset(const actor_t* target) {
    if (target == nullptr) return {0.0f, 0.0f};
    const render::view_record_t& view = render::shared_view_record();
    const gpu::Vector3 points[2] = {target->position(), view.at};
    gpu::Vector3 screen[2];
    gpu::Vec3ProjectArray(screen, sizeof(gpu::Vector3), points, sizeof(gpu::Vector3), view.viewport,
                          nullptr, nullptr, &view.view_projection, 2);
    const float x = screen[0].x - screen[1].x;
    const float y = screen[0].y - screen[1].y;
    // A point behind the camera or a degenerate view gives no offset.
    if (!std::isfinite(x) || !std::isfinite(y)) return {0.0f, 0.0f};
    return {x, y};
}

// Rounds half to even, then moves onto the pixel's edge.
float pixel_edge(float value) {
    return std::nearbyint(value) - 0.5f;
}

}  // namespace

scope_shape_t scope_shape(std::int32_t size_class, double frame_scale) {
    const class_shape_t& row = kShapes[std::clamp(size_class, 0, 4)];
    const auto radius = static_cast<float>(row.radius * frame_scale);
    return {row.width * radius, row.height * radius, 0.5f, row.ratio_y};
}

std::array<scope_vertex_t, 16> scope_mesh(const scope_shape_t& shape, std::int32_t left,
                                          std::int32_t top, std::int32_t right, std::int32_t bottom,
                                          float offset_x, float offset_y) {
    const float cx =
        static_cast<float>(left) + static_cast<float>(right - left) * shape.ratio_x + offset_x;
    const float cy =
        static_cast<float>(top) + static_cast<float>(bottom - top) * shape.ratio_y + offset_y;
    const float x1 = pixel_edge(cx - shape.half_width);
    const float x2 = pixel_edge(cx + shape.half_width);
    const float y1 = pixel_edge(cy - shape.half_height);
    const float y2 = pixel_edge(cy + shape.half_height);
    const float xs[4] = {std::min(x1, static_cast<float>(left) - 0.5f), x1, x2,
                         std::max(x2, static_cast<float>(right) - 0.5f)};
    const float ys[4] = {std::min(y1, static_cast<float>(top) - 0.5f), y1, y2,
                         std::max(y2, static_cast<float>(bottom) - 0.5f)};
    std::array<scope_vertex_t, 16> mesh{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            mesh[4 * row + column] = {
                xs[column],           ys[row], 0.0f, 1.0f, 0u, column < 2 ? 0.0f : 1.0f,
                row < 2 ? 0.0f : 1.0f};
        }
    }
    return mesh;
}

scope_t::scope_t(const std::shared_ptr<scope_t>& self, core::core_t& core,
                 std::weak_ptr<cockpit_t> cockpit, std::int32_t size_class, bool instant)
    : cockpit_(std::move(cockpit)),
      size_class_(size_class),
      visibility_(instant ? 1.0 : 0.0),
      shape_(scope_shape(size_class, app::screen_scale())),
      hole_(CPathTable::Get(path_category::kPicture, "battle\\hole")) {
    const app::content_rect_t& frame = app::content_rect();
    mesh_ = scope_mesh(shape_, frame.left, frame.top, frame.right, frame.bottom, 0.0f, 0.0f);
    set_priority_id(kDrawOrder);
    set_depth(1.0f);
    core.draw_tree().add(std::shared_ptr<draw::node_t>(self, static_cast<draw::node_t*>(this)));
    ptr_container::push_weak(core.advancers(), std::shared_ptr<advancer::node_t>(
                                                   self, static_cast<advancer::node_t*>(this)));
    suicider::attach(core.suicide_list(),
                     std::shared_ptr<suicider::node_t>(self, static_cast<suicider::node_t*>(this)));
}

scope_t::~scope_t() = default;

void scope_t::advance(const advance_info_t& info) {
    if (!info.advancing) return;
    while (!holders_.empty() && holders_.back().expired()) holders_.pop_back();
    if (holders_.empty()) {
        visibility_ -= kFadeSpeed * info.dt;
        // The core's advance walk holds this node for the rest of the call.
        if (visibility_ <= 0.0) node_suicide(this);
        return;
    }
    if (visibility_ < 1.0) visibility_ = std::min(1.0, visibility_ + kFadeSpeed * info.dt);
}

std::array<scope_vertex_t, 16>& scope_t::place_hole() {
    const std::shared_ptr<cockpit_t> cockpit = cockpit_.lock();
    if (!cockpit) return mesh_;
    implement_t& implement = cockpit->implement();
    // A following camera keeps its target in the middle: the centred mesh
    // stands until the hole has once been moved.
    if (implement.is_following() && !shifted_) return mesh_;
    const std::shared_ptr<actor_t> target = unit_ != 0
                                                ? implement.actors().find_actor(unit_)
                                                : implement.camera_targets.look_target.lock();
    const gpu::Vector2 offset = view_offset(target.get());
    if (offset.x == 0.0f && offset.y == 0.0f) {
        if (implement.is_following()) shifted_.reset();
        return mesh_;
    }
    if (!shifted_) shifted_ = std::make_unique<std::array<scope_vertex_t, 16>>(mesh_);
    const app::content_rect_t& frame = app::content_rect();
    *shifted_ =
        scope_mesh(shape_, frame.left, frame.top, frame.right, frame.bottom, offset.x, offset.y);
    return *shifted_;
}

void scope_t::draw(draw::context_t& context) {
    const std::uint32_t colour = graphic::scale_colour_alpha(context, kShade, visibility_);
    if ((colour >> 24) == 0) return;
    gpu::Device* device = graphic::device();
    if (device == nullptr || !hole_.ensure_loaded()) return;
    std::array<scope_vertex_t, 16>& mesh = place_hole();
    for (scope_vertex_t& vertex : mesh) vertex.colour = colour;

    graphic::sampler_state_guard filter(gpu::kTexFLinear);
    // The multiplying preset needs stage 1 and the separate alpha blend as
    // well as the colour blend: the whole extended record is set and
    // restored. Restored only when it could be read; applied in any case.
    extended_blend_t blend;
    graphic::fvf_guard fvf(kScopeFvf);
    auto texture = graphic::texture_stage_guard::with_texture(&hole_);
    device->DrawIndexedPrimitiveUP(gpu::PrimitiveType::kTriangleList, 0,
                                   static_cast<std::uint32_t>(mesh.size()),
                                   static_cast<std::uint32_t>(kIndices.size() / 3), kIndices.data(),
                                   gpu::kFmtIndex16, mesh.data(), sizeof(scope_vertex_t));
}

void show_unit_scope(cockpit_t& cockpit, std::uint32_t unit, std::weak_ptr<const void> holder,
                     bool instant) {
    const std::shared_ptr<actor_t> actor = cockpit.implement().actors().find_actor(unit);
    if (!actor) return;
    // A scope over another unit no longer answers to its holders: it turns
    // to this unit, held by this holder alone.
    if (const std::shared_ptr<scope_t> live = cockpit.scope(); live && live->unit() != unit)
        live->release_holders();
    cockpit.show_scope(actor->size(), std::move(holder), instant);
    if (const std::shared_ptr<scope_t> scope = cockpit.scope()) scope->point_at(unit);
}

}  // namespace vessik::Interface
