/*
 * Builds shared render records on first request and returns references to function-local statics,
 * so each is made once and keeps its address. Those held by shared_ptr come from make_static and
 * are never freed; make_camera instead returns a fresh camera that its caller may change.
 * camera_angles and camera_eye are opposite conversions between an eye offset and yaw, pitch and
 * distance.
 */
#include "graphics/device/graphic_presets.h"

#include <cmath>

#include "core/shell.h"
#include "graphics/device/d3d_application.h"

namespace vessik::graphic {

namespace {

// The deleter does nothing, so a raw pointer stays valid even after the last shared_ptr is gone.
// The static_assert admits only types whose destructor has no work to do, so skipping it loses
// nothing.
template <class T>
std::shared_ptr<const T> make_static(const T& value) {
    static_assert(std::is_trivially_destructible_v<T>);
    // Leaked on purpose: presets are handed out by non-owning pointers that
    // may outlive the static destructors' order.
    return std::shared_ptr<const T>(new T(value), [](const T*) {});
}

// Gives both texture stages a neutral setting, disabled and with an opaque white texture factor. A
// preset that needs stage 1 overrides those fields afterwards, as preset 5 does.
raw_blend_ex_t make_blend_ex(int index, std::uint32_t separate, std::uint32_t op,
                             std::uint32_t source, std::uint32_t destination,
                             std::uint32_t alpha_op, std::uint32_t alpha_source,
                             std::uint32_t alpha_destination) {
    raw_blend_ex_t b;
    b.separate_alpha = separate;
    b.operation = op;
    b.source = source;
    b.destination = destination;
    b.alpha_operation = alpha_op;
    b.alpha_source = alpha_source;
    b.alpha_destination = alpha_destination;
    b.texture_factor = 0xFFFFFFFFu;
    b.stage1_result = gpu::kTaCurrent;
    b.stage1_colour_op = gpu::kTopDisable;
    b.stage1_colour_arg1 = gpu::kTaTexture;
    b.stage1_colour_arg2 = gpu::kTaCurrent;
    b.stage1_alpha_op = gpu::kTopDisable;
    b.stage1_alpha_arg1 = gpu::kTaTexture;
    b.stage2_colour_op = gpu::kTopDisable;
    b.stage2_alpha_op = gpu::kTopDisable;
    b.index = index;
    return b;
}

}  // namespace

// The order must match set_states slot for slot: slot 8, for example, is stage1_result in both.
// index is no device state and is left out, so set_states leaves it as it was.
std::array<std::uint32_t, raw_blend_ex_t::kStateCount> raw_blend_ex_t::states() const {
    return {separate_alpha,    operation,          source,
            destination,       alpha_operation,    alpha_source,
            alpha_destination, texture_factor,     stage1_result,
            stage1_colour_op,  stage1_colour_arg1, stage1_colour_arg2,
            stage1_alpha_op,   stage1_alpha_arg1,  stage2_colour_op,
            stage2_alpha_op};
}

void raw_blend_ex_t::set_states(const std::array<std::uint32_t, kStateCount>& v) {
    separate_alpha = v[0];
    operation = v[1];
    source = v[2];
    destination = v[3];
    alpha_operation = v[4];
    alpha_source = v[5];
    alpha_destination = v[6];
    texture_factor = v[7];
    stage1_result = v[8];
    stage1_colour_op = v[9];
    stage1_colour_arg1 = v[10];
    stage1_colour_arg2 = v[11];
    stage1_alpha_op = v[12];
    stage1_alpha_arg1 = v[13];
    stage2_colour_op = v[14];
    stage2_alpha_op = v[15];
}

// An entry's position and its stored index must stay equal. Entries 0 and 1 hold the same states,
// so same_states cannot tell them apart; only index does.
const std::shared_ptr<const raw_blend_t>& blend_preset(int index) {
    using namespace gpu;
    static const std::array<std::shared_ptr<const raw_blend_t>, kBlendPresetCount> presets{
        make_static(raw_blend_t{kBlendSrcAlpha, kBlendInvSrcAlpha, kBlendOpAdd, 0}),
        make_static(raw_blend_t{kBlendSrcAlpha, kBlendInvSrcAlpha, kBlendOpAdd, 1}),
        make_static(raw_blend_t{kBlendSrcAlpha, kBlendOne, kBlendOpAdd, 2}),
        make_static(raw_blend_t{kBlendZero, kBlendInvSrcColor, kBlendOpAdd, 3}),
        make_static(raw_blend_t{kBlendZero, kBlendInvDestColor, kBlendOpAdd, 4}),
        make_static(raw_blend_t{kBlendZero, kBlendSrcColor, kBlendOpAdd, 5}),
        make_static(raw_blend_t{kBlendSrcAlpha, kBlendOne, kBlendOpRevSubtract, 6}),
    };
    // The function returns a reference, so an index out of range needs a null pointer that
    // outlives the call.
    static const std::shared_ptr<const raw_blend_t> none;
    return index >= 0 && index < kBlendPresetCount ? presets[index] : none;
}

const std::shared_ptr<const raw_blend_ex_t>& blend_ex_preset(int index) {
    using namespace gpu;
    static const std::array<std::shared_ptr<const raw_blend_ex_t>, kBlendExPresetCount> presets =
        [] {
            std::array<std::shared_ptr<const raw_blend_ex_t>, kBlendExPresetCount> p;
            p[0] = make_static(make_blend_ex(0, 0, kBlendOpAdd, kBlendSrcAlpha, kBlendInvSrcAlpha,
                                             kBlendOpAdd, kBlendOne, kBlendZero));
            p[1] = make_static(make_blend_ex(1, 0, kBlendOpAdd, kBlendSrcAlpha, kBlendInvSrcAlpha,
                                             kBlendOpAdd, kBlendOne, kBlendZero));
            p[2] = make_static(make_blend_ex(2, 0, kBlendOpAdd, kBlendSrcAlpha, kBlendOne,
                                             kBlendOpAdd, kBlendOne, kBlendZero));
            // Subtracts the source from the destination: colour 0.6 at alpha 0.5 turns a
            // destination of 0.8 into 0.8 - 0.3 = 0.5.
            p[3] = make_static(make_blend_ex(3, 1, kBlendOpRevSubtract, kBlendSrcAlpha, kBlendOne,
                                             kBlendOpRevSubtract, kBlendZero, kBlendDestAlpha));
            p[4] = make_static(make_blend_ex(4, 0, kBlendOpAdd, kBlendZero, kBlendInvDestColor,
                                             kBlendOpAdd, kBlendOne, kBlendZero));
            raw_blend_ex_t multiply = make_blend_ex(5, 1, kBlendOpAdd, kBlendZero, kBlendSrcColor,
                                                    kBlendOpAdd, kBlendInvSrcAlpha, kBlendOne);
            // Stage 1 fades the colour towards the white texture factor as alpha falls, since
            // multiplying by white leaves the destination unchanged. Colour 0.4 at alpha 0.25
            // gives 0.4 * 0.25 + 1 * 0.75 = 0.85, so a destination of 0.8 becomes 0.68.
            multiply.stage1_colour_op = kTopBlendCurrentAlpha;
            multiply.stage1_colour_arg1 = kTaCurrent;
            multiply.stage1_colour_arg2 = kTaTFactor;
            multiply.stage1_alpha_op = kTopSelectArg1;
            multiply.stage1_alpha_arg1 = kTaCurrent;
            p[5] = make_static(multiply);
            return p;
        }();
    static const std::shared_ptr<const raw_blend_ex_t> none;
    return index >= 0 && index < kBlendExPresetCount ? presets[index] : none;
}

const std::shared_ptr<const gpu::Light>& default_light() {
    static const auto light = [] {
        gpu::Light l;
        l.type = gpu::LightType::kDirectional;
        l.direction[1] = 1.0f;
        return make_static(l);
    }();
    return light;
}

const std::shared_ptr<const gpu::Material>& default_material() {
    static const auto material = [] {
        gpu::Material m;
        m.diffuse = {1, 1, 1, 1};
        m.ambient = {1, 1, 1, 1};
        return make_static(m);
    }();
    return material;
}

// Expects look-at point minus eye. dy is negated so that an eye above its look-at point has a
// positive pitch: (0, -100, 100) gives distance 141.42, yaw 0 and pitch asin(0.7071) = 0.7854.
void camera_angles(float dx, float dy, float dz, float& axis, float& angle, float& distance) {
    distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    axis = std::atan2(dx, dz);
    // Two equal points have no direction, and 0 / 0 would make the pitch NaN, so a quarter turn is
    // used.
    angle = distance == 0.0f ? static_cast<float>(M_PI / 2) : std::asin(-dy / distance);
}

std::array<float, 3> camera_eye(const raw_camera_t& c) {
    // (0, 0, -d) rotated about x by the pitch, then about y by the yaw.
    const float y = c.distance * std::sin(c.angle);
    // Negative because the eye starts behind the look-at point. The default camera gives -141.42 *
    // cos(0.7854) = -100, and yaw 0 puts all of it into z.
    const float horizontal = -c.distance * std::cos(c.angle);
    const float x = horizontal * std::sin(c.axis);
    const float z = horizontal * std::cos(c.axis);
    return {c.x + x, c.y + y, c.z + z};
}

const std::shared_ptr<const raw_camera_t>& default_camera() {
    static const auto camera = [] {
        raw_camera_t c;
        // Eye at (0, 100, -100) looking at the origin.
        camera_angles(0.0f - 0.0f, 0.0f - 100.0f, 0.0f + 100.0f, c.axis, c.angle, c.distance);
        return make_static(c);
    }();
    return camera;
}

const std::shared_ptr<const FLDPERS>& field_perspective() {
    static const auto perspective = make_static(FLDPERS{0.7853982f, 1.0f, 1.0f, 2000.0f});
    return perspective;
}

const std::shared_ptr<const gpu::Viewport>& default_viewport() {
    static const auto viewport = [] {
        gpu::Viewport v;
        if (d3d_app != nullptr && d3d_app->device != nullptr) {
            v.width = d3d_app->present_parameters.back_buffer_width;
            v.height = d3d_app->present_parameters.back_buffer_height;
        } else {
            const core::game_area_t area = core::shell().game_area();
            v.width = static_cast<std::uint32_t>(area.width);
            v.height = static_cast<std::uint32_t>(area.height);
        }
        return make_static(v);
    }();
    return viewport;
}

std::shared_ptr<raw_camera_t> make_camera(float axis, float angle, float distance,
                                          const std::array<float, 3>& look_at) {
    return std::make_shared<raw_camera_t>(
        raw_camera_t{look_at[0], look_at[1], look_at[2], axis, angle, distance});
}

// The corners run along x at z = -0.5 and then at z = 0.5, an order that suits a two-triangle
// strip.
const std::array<ground_vertex_t, 4>& unit_ground_quad() {
    static const std::array<ground_vertex_t, 4> quad{
        {{-0.5f, 0, -0.5f, {}}, {0.5f, 0, -0.5f, {}}, {-0.5f, 0, 0.5f, {}}, {0.5f, 0, 0.5f, {}}}};
    return quad;
}

}  // namespace vessik::graphic
