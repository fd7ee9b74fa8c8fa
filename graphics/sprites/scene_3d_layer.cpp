/*
 * Runs a 3D scene: it eases the camera and projection towards their targets, advances models and
 * effects, and draws everything in numbered layers. load_field fills scene.loaded and copies it to
 * scene.working; the setters change targets, advance() moves the working values towards them, and
 * draw() puts those on the device. With a field, the field renderer calls back into object_phase,
 * which draws the layers between its phases; without one, draw() steps through the layers itself.
 * scene_3d_t holds the shared implement_t, which attach() also lists with the core.
 */
#include "graphics/sprites/scene_3d_layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "core/log.h"
#include "core/process.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_log.h"
#include "graphics/device/object_workers.h"
#include "graphics/field/field_scene.h"
#include "graphics/field/scene_halt.h"

namespace vessik::render {

view_record_t& shared_view_record() {
    static view_record_t record;
    return record;
}

}  // namespace vessik::render

namespace vessik::core {

namespace {

constexpr double kFrameTime = 1.0 / 60.0;
constexpr float kStillMoving = 0.01f;
constexpr float kWideAspect = 1.7777777777777777f;
constexpr float kDegrees = 57.29578f;
constexpr int kEffectGroupAll = -1;

void set_render(std::uint32_t state, std::uint32_t value) {
    if (gpu::Device* d = graphic::device()) d->SetRenderState(state, value);
}

bool& deferred_model_loading() {
    static bool flag = false;
    return flag;
}

// The index order x, y, z, axis, angle, distance is also that of the environment's camera array
// and its smoothing factors. Indices 0 to 2 are the look-at point, and 3 to 5 say where the eye
// lies around it. camera_of must use the same order.
std::array<float, 6> camera_values(const graphic::raw_camera_t& c) {
    return {c.x, c.y, c.z, c.axis, c.angle, c.distance};
}

graphic::raw_camera_t camera_of(const std::array<float, 6>& v) {
    return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

std::string point_text(float x, float y, float z) {
    std::ostringstream out;
    out << '(' << x << ',' << y << ',' << z << ')';
    return out.str();
}

// The field renderer's phase callback while a scene draws its field: the
// scene's hook gets each phase with the pass word and always goes on.
int field_phase(int phase, std::uint32_t pass_flags, CFieldMap*) {
    auto* field = static_cast<scene_field_t*>(field_render_state().callback_context);
    if (field != nullptr && field->object_phase_hook)
        field->object_phase_hook(phase, static_cast<int>(pass_flags));
    return 1;
}

}  // namespace

namespace {

seam_t<scene_effects_i> scene_effects_seam_{"graphics scene effects"};

}  // namespace

void set_scene_effects(scene_effects_i* effects) {
    scene_effects_seam_.set(effects);
}
scene_effects_i* scene_effects() {
    return scene_effects_seam_.get();
}
const seam_base_t& scene_effects_seam() {
    return scene_effects_seam_;
}

bool& drawing_3d() {
    static bool flag = false;
    return flag;
}

int& effect_group_selector() {
    static int selector = -1;  // every group receives time
    return selector;
}

// Moves value part of the way to target: the remaining distance is divided by factor / frames + 1,
// where frames is dt in sixtieths of a second. With factor 9, value 0 and target 100, a step of
// 1/60 s gives 100 / 10 = 10, and one of 1/30 s gives 100 / 5.5, about 18.2. A factor of 1 or less
// jumps to the target even when dt is 0; a larger one then leaves the value alone.
void ease_value(float& value, float target, float factor, double dt) {
    if (factor <= 1.0f) {
        value = target;
    } else if (dt > 0.0) {
        value += static_cast<float>((target - value) / (factor / (dt / kFrameTime) + 1.0));
    }
}

namespace ROUND_SHADOW {

// Draws the collected triangles at most once per frame number, then empties both lists on every
// call, drawn or not. The geometry therefore has to be filled again for each frame, and a second
// call in the same frame discards what was added since the first.
void shadow_t::render(const render::layer_record_t& layer) {
    ++calls;
    gpu::Device* d = graphic::device();
    if (!indices.empty() && !vertices.empty() && (!drawn_once || last_frame != layer.frame)) {
        last_frame = layer.frame;
        drawn_once = true;
        if (d != nullptr) {
            graphic::state_stack_t states;
            states.sampler(0, gpu::kSampMipFilter, gpu::kTexFNone);
            gpu::Matrix world;
            const bool world_read = gpu::Succeeded(d->GetTransform(gpu::kTsWorld, &world));
            graphic::fvf_guard fvf(gpu::kFvfXyz | gpu::kFvfDiffuse | gpu::kFvfTex1);
            graphic::texture_stage_guard stage(texture.get());
            d->DrawIndexedPrimitiveUP(
                gpu::PrimitiveType::kTriangleList, 0, static_cast<std::uint32_t>(vertices.size()),
                static_cast<std::uint32_t>(indices.size() / 3), indices.data(), gpu::kFmtIndex16,
                vertices.data(), sizeof(vertex_t));
            if (world_read) d->SetTransform(gpu::kTsWorld, &world);
        }
    }
    vertices.clear();
    indices.clear();
}

}  // namespace ROUND_SHADOW

scene_3d_t::implement_t::implement_t() {
    advancer::node_t::priority = 0x7ffffffe;
    inputter::node_t::priority = static_cast<int>(0x80000001u);
    // update_camera reads both targets without a null check, so they exist from the start, before
    // a field is loaded.
    scene.camera = std::make_shared<graphic::raw_camera_t>(
        graphic::raw_camera_t{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
    scene.projection = std::make_shared<graphic::FLDPERS>(graphic::FLDPERS{1.0f, 1.0f, 1.0f, 1.0f});
    // A fixed seed: the shake only needs its own sequence, not a new one each run.
    shake_random_ = core::xorshift128_t{0x6b8b4567u, 0x327b23c6u, 0x643c9869u, 0x66334873u};
}

// Brings the working camera, projection and shake up to date. During a camera move the eye
// position itself is eased and the angles are worked out from it, so the eye's path does not
// depend on how the angles turn; otherwise the six camera values are eased one by one.
void scene_3d_t::implement_t::update_camera(double dt) {
    SFieldEnvironment& env = scene.working;
    const graphic::raw_camera_t& target = *scene.camera;
    const std::array<float, 6> targets = camera_values(target);
    if (scene.camera_ease) {
        camera_ease_t& ease = *scene.camera_ease;
        // Taken before the loop changes env.camera, so the eye goes on from where it stood after
        // the last update.
        auto eye = graphic::camera_eye(camera_of(env.camera));
        for (int i = 0; i < 6; ++i)
            ease_value(env.camera[i], targets[i], env.camera_smoothing[i], dt);
        bool moving = false;
        for (int i = 0; i < 3; ++i) {
            ease_value(eye[i], ease.eye[i], ease.factors[i], dt);
            moving = moving || std::fabs(eye[i] - ease.eye[i]) > kStillMoving;
        }
        if (!moving) {
            // All three axes are within 0.01 of the goal: the eye lands exactly, and the target
            // takes the goal's angles and distance so that the plain easing of later updates holds
            // this position.
            eye = ease.eye;
            scene.camera->axis = ease.angles[0];
            scene.camera->angle = ease.angles[1];
            scene.camera->distance = ease.angles[2];
            scene.camera_ease.reset();
        }
        // Turns the eye and the new look-at point back into axis, angle and distance, replacing
        // what the loop above put in elements 3 to 5.
        graphic::camera_angles(env.camera[0] - eye[0], env.camera[1] - eye[1],
                               env.camera[2] - eye[2], env.camera[3], env.camera[4], env.camera[5]);
    } else {
        for (int i = 0; i < 6; ++i)
            ease_value(env.camera[i], targets[i], env.camera_smoothing[i], dt);
    }
    const graphic::FLDPERS& p = *scene.projection;
    const std::array<float, 4> projection_targets{p.fov, p.aspect, p.near_z, p.far_z};
    for (int i = 0; i < 4; ++i)
        ease_value(env.projection[i], projection_targets[i], env.projection_smoothing[i], dt);

    if (!scene.shake.empty()) {
        float largest = 0.0f;
        // Each shake fades linearly: a start of 4 over 2 seconds is down to 3 after half a second.
        // Expiry is tested before the division, so a duration of 0 is removed without dividing by
        // it.
        std::erase_if(scene.shake, [&](shake_t& s) {
            s.elapsed += dt;
            if (s.elapsed >= s.duration) return true;
            s.current = static_cast<float>(s.start * (1.0 - s.elapsed / s.duration));
            largest = std::max(largest, s.current);
            return false;
        });
        // The strongest shake counts, not the sum. The update that removes the last shake finds
        // largest still 0, which ends the shaking before the empty list skips this block.
        scene.shake_amount = largest;
    }
}

// Eases the camera, then gives time to models and effects. While effect_override is alive the
// models stand still, and the effects are updated with selector 2 and the 3D flag raised;
// otherwise the field's models advance unless the scene is halted. Flag and selector are
// program-wide, so each branch puts back what it changed.
void scene_3d_t::implement_t::advance(const advance_info_t& info) {
    scene_effects_i* effects = scene_effects();
    update_camera(info.dt);
    if (!effect_override.expired()) {
        if (effects != nullptr) effects->update_effect_camera();
        const bool was_3d = std::exchange(drawing_3d(), true);
        const int was_group = std::exchange(effect_group_selector(), 2);
        if (effects != nullptr) effects->update_all_effects(info.dt);
        drawing_3d() = was_3d;
        effect_group_selector() = was_group;
    } else {
        if (field && !scene_halted(this)) UpdateAllModels(field->map.Get(), info.dt);
        const auto& list = ProcessList();
        const bool scenario_on_top = !list.empty() && list.back() != nullptr &&
                                     std::strcmp(list.back()->Name(), "Script") == 0;
        if (effects != nullptr) effects->update_effect_camera();
        const int was_group = effect_group_selector();
        if (scenario_on_top) effect_group_selector() = 2147483647;
        if (effects != nullptr) effects->update_all_effects(info.dt);
        effect_group_selector() = was_group;
    }
    if (effects != nullptr) effects->clear_effect_camera_changed();
}

const char* scene_3d_t::implement_t::line(int index) {
    const SFieldEnvironment& env = scene.working;
    std::ostringstream out;
    if (index == 0) {
        const auto& c = env.camera;
        const auto eye = graphic::camera_eye(camera_of(c));
        out << "At" << point_text(c[0], c[1], c[2]) << "  Axis:" << c[3] * kDegrees
            << " Angle:" << c[4] * kDegrees << " Dis:" << c[5] << "  Orth"
            << point_text(eye[0], eye[1], eye[2]);
    } else if (index == 1) {
        const auto& p = env.projection;
        out << "Fov:" << p[0] * kDegrees << " Aspect:" << p[1] << " Near:" << p[2]
            << " Far:" << p[3];
    } else {
        return nullptr;
    }
    // Kept in a member because the returned pointer must outlive the call; it is good until the
    // same line is asked for again.
    debug_lines[index] = out.str();
    return debug_lines[index].c_str();
}

void scene_3d_t::implement_t::set_world_identity() {
    const gpu::Matrix identity = gpu::MatrixIdentity();
    if (gpu::Device* d = graphic::device()) d->SetTransform(gpu::kTsWorld, &identity);
    if (d3d_app != nullptr) d3d_app->world = identity;
}

void scene_3d_t::implement_t::apply_camera() {
    gpu::Device* d = graphic::device();
    SFieldEnvironment& env = scene.working;
    // The shake draws from its own state so that the program's random
    // sequence stays the same whether the camera shakes or not.
    env.camera_shake = scene.shake_amount;
    if (env.camera_shake != 0.0f) std::swap(global_random_state(), shake_random_);
    SetFieldCameraView(env);
    // Mirrors the first swap: the program's sequence comes back, and the shake's state is kept
    // where it got to for the next frame.
    if (env.camera_shake != 0.0f) std::swap(global_random_state(), shake_random_);
    if (d3d_app != nullptr && d3d_app->device != nullptr)
        D3D_SetPerspective(env.projection[0], env.projection[1], env.projection[2],
                           env.projection[3]);
    set_world_identity();
    if (d != nullptr) d->SetViewport(graphic::default_viewport().get());
    // Sprites drawn into the field project through the application's
    // combined camera.
    if (d3d_app != nullptr) {
        d3d_app->viewport = *graphic::default_viewport();
        D3D_UpdateCamera();
    }
}

void scene_3d_t::implement_t::apply_lights() {
    gpu::Device* d = graphic::device();
    if (d == nullptr) return;
    const SFieldEnvironment& env = scene.working;
    SetFieldLights(env);
    SetFieldAmbient(env);
    d->SetRenderState(gpu::kRsSpecularEnable, env.specular ? 1 : 0);
    SetFieldFog(env);
}

render::layer_record_t scene_3d_t::implement_t::record(int layer) const {
    return {&render::shared_view_record(), layer, frame, fog, false};
}

void scene_3d_t::implement_t::render_nodes(int layer) {
    nodes.call_each_render(record(layer));
}

void scene_3d_t::implement_t::effect_pass(int pass) {
    if (scene_effects_i* effects = scene_effects())
        effects->draw_effect_pass(pass, kEffectGroupAll);
}

// Draws one layer under one blend preset, nodes first and then the effect pass. With capture_first
// the preset is set only if the current blending could be read. Without it nothing is recorded,
// and draw() applies the frame's blending again itself.
void scene_3d_t::implement_t::layer_step(int layer, int preset, int pass, bool capture_first) {
    graphic::blend_guard_t blend;
    if (!capture_first || blend.capture()) graphic::apply_blend_preset(preset);
    set_world_identity();
    render_nodes(layer);
    effect_pass(pass);
}

void scene_3d_t::implement_t::draw_shadows() {
    if (shadows.empty()) return;
    graphic::blend_ex_holder_t blend_ex;
    const bool ex_read = graphic::capture_blend_ex(blend_ex);
    if (ex_read) graphic::apply_blend_ex(*graphic::blend_ex_preset(3));
    graphic::blend_guard_t blend;
    if (blend.capture()) graphic::apply_blend_preset(6);
    {
        graphic::state_stack_t states;
        states.render(gpu::kRsAlphaBlendEnable, 1);
        states.render(gpu::kRsAlphaTestEnable, 0);
        // Shadows are tested against depth but do not write it: nearer objects hide them, and they
        // do not block what is drawn later.
        states.render(gpu::kRsZFunc, gpu::kCmpLessEqual);
        states.render(gpu::kRsZEnable, 1);
        states.render(gpu::kRsZWriteEnable, 0);
        const render::layer_record_t layer = record(0);
        std::erase_if(shadows, [&](const auto& weak) {
            auto shadow = weak.lock();
            if (!shadow) return true;
            shadow->render(layer);
            return false;
        });
    }
    if (ex_read) graphic::apply_blend_ex(*blend_ex);
}

// Draws the scene's layers between the phases of the field renderer, and only for a pass word of
// 0. The world matrix and the 3D flag are put back at the end, because the renderer goes on with
// its own drawing after the call.
void scene_3d_t::implement_t::object_phase(int phase, int argument) {
    if (argument != 0) return;
    gpu::Device* d = graphic::device();
    const bool was_3d = std::exchange(drawing_3d(), true);
    gpu::Matrix world = gpu::MatrixIdentity();
    const bool world_read = d != nullptr && gpu::Succeeded(d->GetTransform(gpu::kTsWorld, &world));
    // The base step runs in phase 1 or 5, whichever base_phase names; with any other base_phase,
    // the shadows, layer 1 and the under callback are not drawn.
    if ((phase == 1 || phase == 5) && phase == base_phase) {
        graphic::state_stack_t states;
        states.render(gpu::kRsAlphaBlendEnable, 1);
        draw_shadows();
        graphic::apply_blend_preset(1);
        set_render(gpu::kRsAlphaBlendEnable, 0);
        set_world_identity();
        render_nodes(1);
        effect_pass(0);
        set_render(gpu::kRsAlphaBlendEnable, 1);
        if (layer_callback) layer_callback(has_3d_t::LAYER_UNDER);
    } else if (phase == 6) {
        graphic::blend_guard_t blend;
        if (blend.capture()) graphic::apply_blend(*blend.record);
        render_nodes(2);
    } else if (phase == 9) {
        // Layer numbers do not follow the phases: phase 9 draws layer 4, phase 13 layer 5 and
        // phase 14 layer 3.
        layer_step(4, 1, 2, true);
    } else if (phase == 13) {
        layer_step(5, 2, 5, true);
    } else if (phase == 14) {
        layer_step(3, 3, 6, true);
    } else if (phase == 15) {
        graphic::apply_blend_preset(1);
        render_nodes(6);
        render_nodes(7);
    }
    if (world_read) d->SetTransform(gpu::kTsWorld, &world);
    drawing_3d() = was_3d;
}

// Draws one frame in a fixed order: camera and lights, the shared view record, the prepare calls,
// the layers, LAYER_OVER and at last effect pass 8. The camera comes first because the view record
// is compared with what apply_camera leaves in d3d_app.
void scene_3d_t::implement_t::draw(const layer_function_t& layer,
                                   const prepare_function_t& prepare) {
    gpu::Device* d = graphic::device();
    const bool was_3d = std::exchange(drawing_3d(), true);
    graphic::scoped_3d_state state3d;
    graphic::blend_guard_t frame_blend;
    frame_blend.capture();

    apply_camera();
    apply_lights();

    // The shared view record takes over a changed camera.
    render::view_record_t& view = render::shared_view_record();
    if (d3d_app != nullptr) {
        const graphic::FLDPERS current{d3d_app->fov, d3d_app->aspect, d3d_app->near_z,
                                       d3d_app->far_z};
        const gpu::Viewport& viewport = d3d_app->viewport;
        const bool viewport_changed =
            viewport.x != view.viewport.x || viewport.y != view.viewport.y ||
            viewport.width != view.viewport.width || viewport.height != view.viewport.height ||
            viewport.min_z != view.viewport.min_z || viewport.max_z != view.viewport.max_z;
        if (std::memcmp(&view.view, &d3d_app->view, sizeof(gpu::Matrix)) != 0 ||
            std::memcmp(&view.projection, &current, sizeof(current)) != 0 || viewport_changed) {
            view.view = d3d_app->view;
            view.projection = current;
            view.viewport = viewport;
            view.view_projection = gpu::MatrixMultiply(d3d_app->view, d3d_app->projection);
            // When the counter wraps round to 0 it moves on to 1, so a filled record never has
            // version 0.
            if (++view.version == 0) view.version = 1;
            const auto& c = scene.working.camera;
            const auto eye = graphic::camera_eye(camera_of(c));
            view.eye = {eye[0], eye[1], eye[2]};
            view.at = {c[0], c[1], c[2]};
            view.direction = gpu::Vec3Normalize(view.at - view.eye);
            graphic::camera_angles(c[0] - eye[0], c[1] - eye[1], c[2] - eye[2], view.yaw,
                                   view.pitch, view.distance);
        }
    }

    // Raised before any node draws, since shadow_t compares this number with its last one to draw
    // once per frame.
    ++frame;
    nodes.call_each_prepare(&view);
    if (prepare) prepare();

    std::uint32_t fog_state = 0;
    fog = d != nullptr && gpu::Succeeded(d->GetRenderState(gpu::kRsFogEnable, &fog_state)) &&
          fog_state != 0;
    if (scene_effects_i* effects = scene_effects()) effects->update_effect_camera();

    if (field) {
        layer_callback = layer;
        const auto& vp = *graphic::default_viewport();
        const gpu::Rect rect{static_cast<std::int32_t>(vp.x), static_cast<std::int32_t>(vp.y),
                             static_cast<std::int32_t>(vp.x + vp.width),
                             static_cast<std::int32_t>(vp.y + vp.height)};
        FieldRenderState& state = field_render_state();
        state.phase_callback = field_phase;
        state.callback_context = field.get();
        RenderFieldScene(nullptr, &scene.working, &rect, field->map.Get());
        // Cleared so that field drawing outside this call does not reach the scene, and so that
        // the raw context pointer does not outlive the field.
        state.phase_callback = nullptr;
        state.callback_context = nullptr;
    } else {
        {
            gpu::Matrix world = gpu::MatrixIdentity();
            const bool world_read =
                d != nullptr && gpu::Succeeded(d->GetTransform(gpu::kTsWorld, &world));
            graphic::blend_guard_t blend;
            blend.capture();
            graphic::state_stack_t states;
            states.render(gpu::kRsAlphaBlendEnable, 1);
            states.render(gpu::kRsZFunc, gpu::kCmpLessEqual);
            states.render(gpu::kRsZEnable, 1);
            // Layer 0 writes no depth, so it does not hide the layers drawn after it.
            states.render(gpu::kRsZWriteEnable, 0);
            states.render(gpu::kRsAlphaTestEnable, 0);
            states.render(gpu::kRsFogEnable, fog ? 1 : 0);
            render_nodes(0);
            states.restore();
            if (world_read) d->SetTransform(gpu::kTsWorld, &world);
        }
        set_render(gpu::kRsAlphaBlendEnable, 0);
        layer_step(1, 1, 0, false);
        set_render(gpu::kRsAlphaBlendEnable, 1);
        if (layer) layer(has_3d_t::LAYER_UNDER);
        // layer_step was told not to record the blending, so the frame's own is applied here
        // before layer 2.
        if (frame_blend.record) graphic::apply_blend(*frame_blend.record);
        set_world_identity();
        render_nodes(2);
        layer_step(3, 3, 6, false);
        layer_step(4, 1, 2, false);
        layer_step(5, 2, 5, false);
        if (frame_blend.record) graphic::apply_blend(*frame_blend.record);
        render_nodes(6);
        render_nodes(7);
    }

    if (layer) layer(has_3d_t::LAYER_OVER);
    {
        graphic::blend_guard_t blend;
        blend.capture();
        graphic::state_stack_t states;
        states.render(gpu::kRsAlphaTestEnable, 0);
        states.render(gpu::kRsAlphaBlendEnable, 1);
        states.render(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
        states.render(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
        states.render(gpu::kRsFogEnable, 0);
        states.render(gpu::kRsLighting, 0);
        states.render(gpu::kRsSpecularEnable, 0);
        // This pass lies on top of the whole scene: without depth test, fog or lighting it is
        // blended over the picture by its alpha.
        states.render(gpu::kRsZEnable, 0);
        states.render(gpu::kRsZWriteEnable, 0);
        set_world_identity();
        effect_pass(8);
    }
    drawing_3d() = was_3d;
}

scene_3d_t::scene_3d_t() : impl_(std::make_shared<implement_t>()) {}

scene_3d_t::~scene_3d_t() {
    // The halt is looked up by the implementation's address, as in scene_halted(this), so it is
    // forgotten before that address can be used again.
    forget_scene_halt(impl_.get());
    const bool was_deferred = std::exchange(deferred_model_loading(), true);
    for (auto& model : impl_->models) {
        if (!model) continue;
        // The hooks are cleared before the models are let go, so that none can call back into a
        // scene that is being destroyed.
        model->draw_hook = nullptr;
        model->draw_hook_user = nullptr;
    }
    impl_->models.clear();
    deferred_model_loading() = was_deferred;
    impl_->field.reset();
    impl_->nodes.clear();
    // Functions still waiting run here, after the models, field and nodes are gone, so they must
    // not rely on those.
    rendered_.reset();
}

void scene_3d_t::attach(core_t& core) {
    impl_->core = &core;
    ptr_container::push_weak(core.advancers(), impl_);
    core.inputters().add(std::static_pointer_cast<inputter::node_t>(impl_));
    core.debug().add_supplier(std::static_pointer_cast<debugdraw::supplier_t>(impl_));
}

void scene_3d_t::draw(const layer_function_t& layer, const prepare_function_t& prepare) {
    impl_->draw(layer, prepare);
    rendered_.reset();  // runs the functions added since the last frame
}

// Replaces the scene's contents with what the loader gives. The steps after the loader also run
// when it fails, so there is a fresh field, camera and projection either way, and draw() takes the
// path with a field from then on.
bool scene_3d_t::load_field(const loader_t& loader) {
    implement_t& im = *impl_;
    const bool was_deferred = std::exchange(deferred_model_loading(), true);
    for (auto& model : im.models) {
        if (!model) continue;
        model->draw_hook = nullptr;
        model->draw_hook_user = nullptr;
    }
    im.models.clear();
    im.field = std::make_shared<scene_field_t>();
    const bool loaded = loader ? loader(im.scene, *im.field, im.models) : false;

    const game_area_t area = shell().game_area();
    const float aspect = static_cast<float>(area.right - area.left) /
                         static_cast<float>(std::max(1, area.bottom - area.top));
    // Areas narrower than 16:9 get a larger field of view: at 4:3 the factor is 1.7778 / 1.3333 =
    // 1.3333, so 0.6 becomes 0.8. Changing the loaded values before the copy below gives the
    // working values and the target the same angle.
    if (aspect < kWideAspect) im.scene.loaded.projection[0] *= kWideAspect / aspect;

    im.scene.working = im.scene.loaded;
    const auto& c = im.scene.working.camera;
    im.scene.camera = graphic::make_camera(c[3], c[4], c[5], {c[0], c[1], c[2]});
    const auto& p = im.scene.working.projection;
    im.scene.projection =
        std::make_shared<graphic::FLDPERS>(graphic::FLDPERS{p[0], p[1], p[2], p[3]});

    std::erase_if(im.models, [](const auto& model) { return !model; });
    for (auto& model : im.models) {
        D3DObject* object = model->object;
        if (object == nullptr || !object->controller) continue;
        const gpu::Hresult result = object->SetAnimation(0, 0.0);
        if (gpu::Failed(result)) {
            log_printf("D3DObject::SetAnimation: %s \"%s:(NULL)\"", DeviceResultText(result),
                       object->name.empty() ? "(no name)" : object->name.c_str());
        }
    }
    // The hook is stored in the field, which the implementation owns. A shared pointer here would
    // close a circle, and neither would ever be freed.
    std::weak_ptr<implement_t> weak = impl_;
    im.field->object_phase_hook = [weak](int phase, int argument) {
        if (auto im = weak.lock()) im->object_phase(phase, argument);
    };
    deferred_model_loading() = was_deferred;
    // Outside a deferred load nothing may still be skinning the new models.
    if (!was_deferred) FlushObjectWorkers();
    return loaded;
}

void scene_3d_t::update_camera(double dt) {
    impl_->update_camera(dt);
}

// The goal eye is worked out once, from the target's present look-at point and the new angles, and
// update_camera then eases the eye to it. A later set_look_at turns the view without moving this
// goal.
void scene_3d_t::move_camera_to(const std::array<float, 3>& angles,
                                const std::array<float, 3>& ease) {
    graphic::raw_camera_t& target = raw_camera();
    target.axis = angles[0];
    target.angle = angles[1];
    target.distance = angles[2];
    camera_ease_t record;
    record.angles = angles;
    const auto eye = graphic::camera_eye(target);
    record.eye = {eye[0], eye[1], eye[2]};
    record.factors = ease;
    impl_->scene.camera_ease = record;
}

void scene_3d_t::add_shake(float start, double duration) {
    impl_->scene.shake.push_back({start, start, 0.0, duration});
}

// Gives the first disabled slot, or -1 when all are in use. Nothing is reserved: the answer stays
// the same until the slot is enabled in the working environment, which set_light does not do.
int scene_3d_t::free_light_slot() const {
    const auto& enabled = impl_->scene.working.light_enabled;
    for (std::size_t i = 0; i < std::size(enabled); ++i)
        if (enabled[i] == 0) return static_cast<int>(i);
    return -1;
}

bool scene_3d_t::set_light(int slot, const gpu::Light& light) {
    auto& lights = impl_->scene.working.lights;
    if (slot < 0 || slot >= static_cast<int>(std::size(lights))) return false;
    lights[slot] = light;
    return true;
}

// Each new element owns the chain of older ones, so resetting rendered_ lets them all go; draw()
// does this once the frame is drawn.
void scene_3d_t::add_rendered(std::function<void()> function) {
    if (!function) return;
    auto element = std::make_shared<rendered_function_t>();
    element->function = std::move(function);
    element->older = std::move(rendered_);
    rendered_ = std::move(element);
}

void scene_3d_t::set_look_at(const std::array<float, 3>& point, const std::array<float, 3>& ease) {
    graphic::raw_camera_t& target = raw_camera();
    target.x = point[0];
    target.y = point[1];
    target.z = point[2];
    for (int i = 0; i < 3; ++i) impl_->scene.working.camera_smoothing[i] = ease[i];
}

void scene_3d_t::set_look_at(const std::array<float, 3>& point, float ease) {
    set_look_at(point, {ease, ease, ease});
}

void scene_3d_t::set_projection_target(std::shared_ptr<graphic::FLDPERS> target,
                                       const std::array<float, 4>& ease) {
    // A null target keeps the present one and changes just the smoothing.
    if (target) impl_->scene.projection = std::move(target);
    impl_->scene.working.projection_smoothing = ease;
}

void scene_3d_t::set_camera_target(std::shared_ptr<graphic::raw_camera_t> target,
                                   const std::array<float, 6>& ease) {
    if (target) impl_->scene.camera = std::move(target);
    // A running move would go on overwriting the angles and write its own into the new target on
    // arrival, so it is cancelled.
    impl_->scene.camera_ease.reset();
    impl_->scene.working.camera_smoothing = ease;
}

graphic::raw_camera_t& scene_3d_t::raw_camera() {
    return graphic::unshare_camera(impl_->scene.camera);
}

graphic::FLDPERS& scene_3d_t::projection() {
    return graphic::unshare_projection(impl_->scene.projection);
}

scene_record_t& scene_3d_t::scene() {
    return impl_->scene;
}
render::container_t& scene_3d_t::nodes() {
    return impl_->nodes;
}
std::vector<std::weak_ptr<ROUND_SHADOW::shadow_t>>& scene_3d_t::shadows() {
    return impl_->shadows;
}
int& scene_3d_t::base_phase() {
    return impl_->base_phase;
}

void reset_scene_3d_for_testing() {
    set_scene_effects(nullptr);
    drawing_3d() = false;
    effect_group_selector() = 0;
    deferred_model_loading() = false;
    render::shared_view_record() = {};
}

}  // namespace vessik::core
