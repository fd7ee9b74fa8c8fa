// The camp's growth effect and its effect loop.
#include "camp/effects/growth_effect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/frame_hooks.h"
#include "audio_input/sound_by_name.h"
#include "camp/core/system.h"
#include "camp/effects/solid_flash.h"
#include "core/advance_info.h"
#include "core/pre_shared.h"
#include "data/data_io.h"
#include "data/rules/config.h"
#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/effect_pass.h"
#include "effect/hits/upper_pillar.h"
#include "effect/toolkit/effect_lights.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/device_state_records.h"
#include "graphics/device/graphic_presets.h"
#include "graphics/sprites/scene_3d_layer.h"

namespace vessik::camp {
namespace {

// Plays the growth effect: a flash, then sounds in battle or light pillars in the camp. With a 3D
// view the pillars are only placed into that view. Without one, camp_effects_t joins the system's
// advance and draw lists and runs the global effect list itself, seen through a fixed camera.
// with_effect_camera lends that camera to spawning and drawing alike, so both must go through it
// for the pillars to land where they were placed. Scale and camera points are computed once and
// then kept.
constexpr double kEffectSeconds = 10.0;
// Once the time has run out, living effects are given further steps of this length until none is
// left.
constexpr double kRecheckSeconds = 1.0;
// The screen point of the pillars on the 1280 x 720 layout.
constexpr float kPointX = 1184, kPointY = 684;
// Where the pillars stand on screen in depth when a 3D view is shown.
constexpr float kHolderDepth = 0.9f;
// Applied on top of growth_scale() only when a 3D view is shown: a scale of 2.0 becomes 0.3 there.
constexpr float kHolderScale = 0.15f;
// One pillar is made per entry, so adding a colour adds a pillar.
constexpr std::uint32_t kColours[] = {0xC8C83232u, 0xC8C85032u};
constexpr std::int32_t kParticleLayer = 5;
constexpr const char* kSounds[] = {"ef064", "ef109", "ef802"};
constexpr float kFieldOfView = std::numbers::pi_v<float> / 16;
constexpr float kWideAspect = 16.0f / 9.0f;

// Values kept for the rest of the program once made. Later changes of the configuration, the
// window's shape or the application's camera do not reach them.
struct computed_t {
    bool scale_made = false;
    float scale = 0;
    bool camera_made = false;
    effect_camera_points_t camera;
};
computed_t& computed() {
    static computed_t values;
    return values;
}

gpu::Device* device() {
    return d3d_app != nullptr ? d3d_app->device : nullptr;
}

float screen_aspect() {
    const auto& bb = d3d_app != nullptr ? d3d_app->present_parameters : gpu::PresentParameters{};
    // A missing application or an empty back buffer falls back to 16:9, which also avoids a
    // division by zero.
    if (bb.back_buffer_width == 0 || bb.back_buffer_height == 0) return kWideAspect;
    return static_cast<float>(bb.back_buffer_width) / static_cast<float>(bb.back_buffer_height);
}

// The camera points, computed on first use from the application's camera.
// Before any 3D view was set the camera has no distance: the default camera
// stands in, so that the view never collapses into a point.
const effect_camera_points_t& camera_points() {
    computed_t& values = computed();
    if (!values.camera_made) {
        const SEffectCamera& record = EffectCamera();
        gpu::Vector3 target = d3d_app != nullptr ? d3d_app->at : gpu::Vector3{};
        float yaw = record.yaw;
        float distance = record.viewDistance;
        // Written as a negation so that a distance that is not a number takes the fallback as
        // well.
        if (!(distance > 0)) {
            const graphic::raw_camera_t& fallback = *graphic::default_camera();
            target = {fallback.x, fallback.y, fallback.z};
            yaw = fallback.axis;
            distance = fallback.distance;
        }
        values.camera = compute_effect_camera(target, yaw, distance, screen_aspect());
        values.camera_made = true;
    }
    return values.camera;
}

// The application's copy of the camera, which the effect camera record is
// refreshed from.
struct app_camera_t {
    gpu::Vector3 eye, at, up;
    gpu::Matrix view, projection;
    float fov, aspect, near_z, far_z;
    gpu::Viewport viewport;

    static app_camera_t read(const D3DApplication& a) {
        // The values fill the struct by position, so this order must match the order in which the
        // members are declared.
        return {a.eye, a.at,     a.up,     a.view,  a.projection,
                a.fov, a.aspect, a.near_z, a.far_z, a.viewport};
    }
    void write(D3DApplication& a) const {
        a.eye = eye;
        a.at = at;
        a.up = up;
        a.view = view;
        a.projection = projection;
        a.fov = fov;
        a.aspect = aspect;
        a.near_z = near_z;
        a.far_z = far_z;
        a.viewport = viewport;
    }
};

// Draws through the fixed camera and puts the device's camera back.
template <class Draw>
void with_effect_camera(Draw&& draw) {
    gpu::Device* d = device();
    // Without a device the callback is not run at all, so callers must not count on its effects.
    // Past this line d3d_app is known to be non-null, since device() reads it.
    if (d == nullptr) return;
    const app_camera_t saved_app = app_camera_t::read(*d3d_app);
    gpu::Viewport viewport;
    // Each read notes whether it succeeded, and only what was really read is put back later;
    // otherwise an unfilled matrix or viewport would reach the device.
    const bool viewport_read = gpu::Succeeded(d->GetViewport(&viewport));
    gpu::Matrix view, projection;
    const bool view_read = gpu::Succeeded(d->GetTransform(gpu::kTsView, &view));
    const bool projection_read = gpu::Succeeded(d->GetTransform(gpu::kTsProjection, &projection));
    {
        // The inner block ends the saver's life before the application's camera is written back.
        // The drawing replaces the world matrix, so it needs this guard.
        const graphic::world_transform_saver_t world;
        const effect_camera_points_t& points = camera_points();
        D3D_SetView(points.eye, points.target, gpu::Vector3{0, 1, 0});
        float near_z = saved_app.near_z, far_z = saved_app.far_z;
        // Before a perspective was set the planes can be unusable, for example both 0; the field's
        // planes then stand in. The test also rejects a near plane of 0, which would break the
        // projection.
        if (!(far_z > near_z && near_z > 0)) {
            near_z = graphic::field_perspective()->near_z;
            far_z = graphic::field_perspective()->far_z;
        }
        D3D_SetPerspective(kFieldOfView, screen_aspect(), near_z, far_z);
        D3D_SetViewport(graphic::default_viewport().get());
        D3D_UpdateCamera();
        draw();
        if (view_read) d->SetTransform(gpu::kTsView, &view);
        if (projection_read) d->SetTransform(gpu::kTsProjection, &projection);
        if (viewport_read) d->SetViewport(&viewport);
    }
    // The device and the application hold separate copies of the camera. The device's was put back
    // above; this restores the application's, and the update then refreshes the effect camera
    // record from it.
    saved_app.write(*d3d_app);
    D3D_UpdateCamera();
}

void clear_camera_changed() {
    SEffectCamera& record = EffectCamera();
    // The second flag is lowered only together with the first; if the first is already down, the
    // second is left as it is.
    if (record.cameraValid) {
        record.cameraValid = false;
        record.secondFlag = false;
    }
}

bool any_effect_alive() {
    // The list is global and may hold null slots, so its size does not tell whether an effect
    // lives. Effects started elsewhere count too.
    return std::any_of(g_effects.begin(), g_effects.end(),
                       [](const CEffect* effect) { return effect != nullptr; });
}

void spawn_pillars(const gpu::Vector3& point, float scale) {
    const float position[3] = {point.x, point.y, point.z};
    for (const std::uint32_t colour : kColours)
        new efEffect::CUpper(position, scale, colour, 1.0f, true, kParticleLayer);
}

// The layout point of the pillars in device pixels.
gpu::Vector3 screen_point(float depth) {
    // With a screen scale of 1.5 and a content area starting at 0, 0, the point 1184, 684 becomes
    // 1776, 1026.
    const double s = app::screen_scale();
    return {static_cast<float>(kPointX * s + app::content_rect().left),
            static_cast<float>(kPointY * s + app::content_rect().top), depth};
}

}  // namespace

float growth_scale() {
    computed_t& values = computed();
    if (!values.scale_made) {
        // A configured value of 5 gives a scale of 2.0.
        values.scale = battle_config().get_float(72, 5.0f) * 0.4f;
        values.scale_made = true;
    }
    return values.scale;
}

effect_camera_points_t compute_effect_camera(const gpu::Vector3& target, float yaw, float distance,
                                             float aspect) {
    // The field of view is fixed vertically, so a narrower screen would show less at the sides;
    // the camera steps back to make up for it. At 4:3 the factor is 1.778 / 1.333 = 1.333, and a
    // distance of 30 becomes 40. Wider screens keep the distance, and an aspect of 0 is not
    // divided by.
    if (kWideAspect > aspect && aspect > 0) distance *= kWideAspect / aspect;
    const float pitch = battle_config().get_float(71, 25.0f) * std::numbers::pi_v<float> / 180;
    // The pitch is applied first and the yaw second, so the tilt stays the same whichever way the
    // camera is turned. With yaw 0, pitch 25 degrees and distance 10 the offset is about 0, 4.2,
    // -9.1.
    const gpu::Matrix turn =
        gpu::MatrixMultiply(gpu::MatrixRotationX(pitch), gpu::MatrixRotationY(yaw));
    const gpu::Vector3 offset = gpu::Vec3TransformCoord(gpu::Vector3{0, 0, -distance}, turn);
    return {target + offset, target};
}

std::weak_ptr<camp_effects_t>& current_effects() {
    static std::weak_ptr<camp_effects_t> effects;
    return effects;
}

void reset_growth_effect_for_testing() {
    current_effects().reset();
    computed() = {};
}

// The factory passes in self so that the object can enter the system's lists while it is still
// being constructed.
camp_effects_t::camp_effects_t(const std::shared_ptr<camp_effects_t>& self, system_t& system) {
    set_priority_id(kDrawOrder);
    set_depth(1.0f);
    ptr_container::push_weak(system.advancers(), self);
    system.draw_tree().add(self);
    suicider::attach(system.suicide_list(), self);
}

std::shared_ptr<camp_effects_t> camp_effects_t::ensure(system_t& system, double seconds) {
    std::shared_ptr<camp_effects_t> effects = current_effects().lock();
    // An object that lost its owner is no longer run by a system, even if something still holds
    // it, so a new one is made for the present camp.
    if (!effects || effects->owner() == nullptr) {
        effects = pre_shared::make<camp_effects_t>(system);
        current_effects() = effects;
    }
    // The destructor of system_t reads this and clears the effects, which would otherwise outlive
    // the loop that advances them.
    system.clear_effects_on_exit = true;
    // Times are not added up: with 3 seconds left a request for 10 gives 10, and a shorter request
    // never cuts the running time.
    effects->remaining = std::max(effects->remaining, seconds);
    return effects;
}

void camp_effects_t::advance(const advance_info_t& info) {
    // The countdown stands still while the frame is not advancing, but the effects below are
    // updated all the same.
    if (info.advancing) remaining -= info.dt;
    if (remaining > 0) {
        UpdateEffectCamera();
        efEffect::CLight::ApplyAll();
        UpdateAllEffects(info.dt);
    }
    clear_camera_changed();
    // With 0.01 seconds left and a step of 0.016 the rest falls below 0, so this frame updates no
    // effect. If one still lives, the loop gets another second and goes on next frame; if none
    // does, the node removes itself.
    if (remaining <= 0) {
        if (any_effect_alive())
            remaining = kRecheckSeconds;
        else
            node_suicide(this);
    }
}

void camp_effects_t::draw(draw::context_t&) {
    gpu::Device* d = device();
    if (d == nullptr) return;
    with_effect_camera([d] {
        graphic::blend_guard_t blend;
        blend.capture();
        graphic::state_stack_t states;
        states.render(gpu::kRsFogEnable, 0);
        states.render(gpu::kRsLighting, 0);
        states.render(gpu::kRsSpecularEnable, 0);
        states.render(gpu::kRsAlphaRef, 8);
        states.render(gpu::kRsAlphaBlendEnable, 1);
        UpdateEffectCamera();
        efEffect::CLight::ApplyAll();

        // The first pass goes out unblended with depth test and depth writes on. The blended
        // passes follow with both off, so their order alone decides what covers what: 6, then 2,
        // then 5.
        states.render(gpu::kRsZEnable, 1);
        states.render(gpu::kRsZWriteEnable, 1);
        states.render(gpu::kRsAlphaBlendEnable, 0);
        graphic::apply_blend_preset(1);
        // The world matrix may still hold what was drawn before, so it is reset for the passes.
        const gpu::Matrix identity = gpu::MatrixIdentity();
        d->SetTransform(gpu::kTsWorld, &identity);
        DrawEffectPass(0, 0xFFFFFFFFu);

        states.render(gpu::kRsZEnable, 0);
        states.render(gpu::kRsZWriteEnable, 0);
        states.render(gpu::kRsAlphaBlendEnable, 1);
        graphic::apply_blend_preset(3);
        DrawEffectPass(6, 0xFFFFFFFFu);
        graphic::apply_blend_preset(1);
        DrawEffectPass(2, 0xFFFFFFFFu);
        graphic::apply_blend_preset(2);
        DrawEffectPass(5, 0xFFFFFFFFu);

        // This still runs inside the callback, before with_effect_camera writes the application's
        // camera back.
        clear_camera_changed();
    });
}

void play_growth_effect(system_t& system) {
    // The flash is made in every case; what follows depends on where the camp was opened.
    make_solid_flash(system);
    // In a battle the sounds take the place of the pillars; outside a battle these sounds are not
    // played here.
    if (system.io_raw != nullptr && system.io_raw->in_battle()) {
        for (const char* sound : kSounds) PlaySoundByName(sound);
        return;
    }
    const float scale = growth_scale();
    if (system.io_raw != nullptr && system.io_raw->holder3d() != nullptr) {
        const render::view_record_t& view = render::shared_view_record();
        const gpu::Matrix identity = gpu::MatrixIdentity();
        // The view record holds view and projection already multiplied, so the product goes in as
        // the projection and the view and world matrices are identity.
        const gpu::Vector3 point = gpu::Vec3Unproject(screen_point(kHolderDepth), view.viewport,
                                                      view.view_projection, identity, identity);
        spawn_pillars(point, scale * kHolderScale);
        return;
    }
    camp_effects_t::ensure(system, kEffectSeconds);
    // The pillars are placed under the same camera that draw() uses later. Reading the device's
    // matrices outside this callback would give a point that appears elsewhere on screen.
    with_effect_camera([scale] {
        gpu::Device* d = device();
        gpu::Viewport viewport;
        gpu::Matrix view, projection;
        if (d == nullptr || gpu::Failed(d->GetViewport(&viewport)) ||
            gpu::Failed(d->GetTransform(gpu::kTsView, &view)) ||
            gpu::Failed(d->GetTransform(gpu::kTsProjection, &projection)))
            return;
        const gpu::Matrix identity = gpu::MatrixIdentity();
        // The origin is projected only to learn its screen depth. Turning the layout point back
        // into the world at that depth puts the pillars as deep in the view as the origin, so
        // their size on screen follows from the scale.
        const gpu::Vector3 origin =
            gpu::Vec3Project(gpu::Vector3{0, 0, 0}, viewport, projection, view, identity);
        const gpu::Vector3 point =
            gpu::Vec3Unproject(screen_point(origin.z), viewport, projection, view, identity);
        spawn_pillars(point, scale);
    });
}

}  // namespace vessik::camp
