// Handing effects to the effect engine.
#include "interface/aura/effect_starts.h"

#include <algorithm>
#include <cmath>

#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_list.h"
#include "effect/toolkit/effect_lights.h"
#include "graphics/sprites/scene_3d_layer.h"

namespace vessik::Interface {

namespace {

constexpr float kNearest = 5.0f;

}  // namespace

bool pull_toward_eye(gpu::Vector3& point, float& size, float distance) {
    const gpu::Vector3 eye = render::shared_view_record().eye;
    const gpu::Vector3 away = point - eye;
    const float d = gpu::Vec3Length(away);
    if (distance == 0.0f || d == 0.0f) return false;
    const float length = std::max(d - distance, std::min(d, kNearest));
    if (!(length > 0.0f)) return false;
    const float ratio = length / d;
    point = eye + away * ratio;
    size *= ratio;
    return true;
}

effect_hold_t::effect_hold_t(bool on) : saved_(g_effectHold) {
    g_effectHold = on ? 1 : 0;
}

effect_hold_t::~effect_hold_t() {
    g_effectHold = saved_;
}

bool startable(const EffectRequest& request) {
    return std::isfinite(request.position[0]) && std::isfinite(request.position[1]) &&
           std::isfinite(request.position[2]) && std::isfinite(request.scale);
}

void start_held(const EffectRequest& request) {
    if (!startable(request)) return;
    const effect_hold_t hold(true);
    CEffect* effect = CreateEffectById(request);
    // Some effects are made for a holder (the energy ball an aura carries)
    // and stay out of the list; started here, nobody would update, draw or
    // delete one.
    if (effect != nullptr && (effect->flags & CEffect::kRegistered) == 0) delete effect;
}

void settle_started_effects() {
    UpdateEffectCamera();
    efEffect::CLight::ApplyAll();
    UpdateAllEffects(0.0);
    EffectCamera().cameraValid = false;
    EffectCamera().secondFlag = false;
}

}  // namespace vessik::Interface
