// The model shape: a model record's figure placed at a screen point by
// unprojecting the point onto a ground plane at its own depth.
#include "interface/shapes/model_shape.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/frame_hooks.h"
#include "core/log.h"
#include "data/records/actor_record.h"
#include "figure/model_part.h"
#include "graphics/device/d3d_mesh.h"
#include "graphics/device/d3d_object.h"
#include "graphics/device/device_log.h"
#include "graphics/field/field_model.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "interface/actors/actor_table.h"
#include "interface/shapes/figure_shapes.h"
#include "platform/gpu/d3dx_geometry.h"

namespace vessik::Interface {
namespace {

constexpr float kModelBaseScale = 0.75f;
// The loader duplicates the model so that each shape has its own clock.
constexpr std::int32_t kDuplicateModel = 1;
constexpr float kDegree = 0.017453292f;
// The lean at the frame's top and how much it straightens towards the bottom.
constexpr float kTopLean = -35.0f;
constexpr float kLeanSpan = 30.0f;
constexpr float kTurn = 0.7853982f;
// The point's depth between the near and far planes, and the design-pixel
// offset of the second point that sizes the model.
constexpr float kPointDepth = 0.9f;
constexpr float kSizingOffset = 64.0f;
constexpr double kWideAspect = 1.7777777777777777;

// Screen pixel and depth back to world space through the frame's camera.
gpu::Vector3 unproject(const render::view_record_t& view, float x, float y, float depth) {
    const gpu::Matrix identity = gpu::MatrixIdentity();
    return gpu::Vec3Unproject({x, y, depth}, view.viewport, identity, identity,
                              view.view_projection);
}

void select_first_animation(CModel& model) {
    D3DObject* object = model.object;
    if (object == nullptr) return;
    for (const char* name : {"STAND", "MOVE", "STOP"}) {
        const std::int32_t index = object->FindAnimation(name);
        if (index < 0) {
            log_printf("%s: %s \"%s:%s\"", "D3DObject::SetAnimation",
                       DeviceResultText(gpu::kErrNotFound),
                       object->name.empty() ? "(no name)" : object->name.c_str(), name);
            continue;
        }
        // A failed set writes its own line.
        if (gpu::Succeeded(object->SetAnimation(index, 0.0))) return;
    }
}

}  // namespace

model_shape_t::model_shape_t(const actorinf_t& record)
    : base_scale_(record.scale() * kModelBaseScale), world_(gpu::MatrixIdentity()) {
    model_ = puppet::load_figure_model(model_path(record), kDuplicateModel);
    if (model_ == nullptr) return;
    select_first_animation(*model_);
    // Not drawn until its world matrix is set.
    model_->flags &= ~kModelDrawn;
}

model_shape_t::~model_shape_t() {
    if (model_ != nullptr) model_->Release();
}

void model_shape_t::set_position(float x, float y) {
    x_ = x;
    y_ = y;
    const app::content_rect_t& frame = app::content_rect();
    const float height = static_cast<float>(frame.bottom - frame.top);
    const float c = height == 0.0f ? 1.0f : (y - static_cast<float>(frame.top)) / height;
    pitch_ = (c * kLeanSpan + kTopLean) * kDegree;
}

void model_shape_t::set_scale(float scale) {
    scale_ = scale;
}

void model_shape_t::set_alpha(double alpha) {
    alpha_ = shape_alpha_byte(alpha);
}

void model_shape_t::prepare(const render::view_record_t* view) {
    if (model_ == nullptr || view == nullptr) return;
    bool changed = false;
    gpu::Matrix inverse;
    gpu::Vector3 scale, translation;
    gpu::Quaternion facing;
    // A camera that cannot be inverted keeps last frame's placement.
    if (gpu::MatrixInverse(&inverse, nullptr, view->view) &&
        gpu::MatrixDecompose(&scale, &facing, &translation, inverse)) {
        const gpu::Vector3 origin = unproject(*view, x_, y_, kPointDepth);
        const auto frame_scale = static_cast<float>(app::screen_scale());
        const double aspect = view->viewport.height == 0
                                  ? 0.0
                                  : static_cast<double>(view->viewport.width) /
                                        static_cast<double>(view->viewport.height);
        const float offset = kSizingOffset * frame_scale;
        const float second_x = aspect > kWideAspect ? x_ - offset : x_;
        const float second_y = aspect > kWideAspect ? y_ : y_ - offset;
        // The ground plane through the point: y = origin.y.
        const gpu::Plane ground{0.0f, 1.0f, 0.0f, -origin.y};
        const gpu::Vector3 near_point = unproject(*view, second_x, second_y, 0.0f);
        const gpu::Vector3 far_point = unproject(*view, second_x, second_y, 1.0f);
        gpu::Vector3 sizing;
        if (!gpu::PlaneIntersectLine(&sizing, ground, near_point, far_point)) sizing = far_point;
        const float distance = gpu::Vec3Length(sizing - origin);
        const float s = base_scale_ * scale_ * distance / frame_scale;
        gpu::Matrix world = gpu::MatrixScaling(s, s, s);
        world = gpu::MatrixMultiply(world, gpu::MatrixRotationY(kTurn));
        world = gpu::MatrixMultiply(world, gpu::MatrixRotationX(pitch_));
        world = gpu::MatrixMultiply(world, gpu::MatrixRotationQuaternion(facing));
        world = gpu::MatrixMultiply(world, gpu::MatrixTranslation(origin.x, origin.y, origin.z));
        if (std::memcmp(&world, &world_, sizeof world) != 0) {
            world_ = world;
            model_->SetWorldMatrix(world);
            model_->flags |= kModelDrawn;
            changed = true;
        }
    }
    if (alpha_ != applied_alpha_) {
        applied_alpha_ = alpha_;
        if (model_->object != nullptr) {
            ApplyAlphaData data;
            data.alpha = alpha_;
            EnumMeshContainers(nullptr, model_->object->frame_root, &ApplyMeshAlpha, &data);
        }
        changed = true;
    }
    if (changed) CModel::Update(model_, nullptr, 0.0);
}

std::shared_ptr<model_shape_t> make_model_shape(core::scene_3d_t& host, const actorinf_t& record) {
    auto shape = std::make_shared<model_shape_t>(record);
    host.nodes().add(shape);
    return shape;
}

}  // namespace vessik::Interface
