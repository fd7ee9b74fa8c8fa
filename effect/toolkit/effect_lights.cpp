/*
 * Runs point lights through growing, holding and fading, and gives them device light indices.
 * CreatePointLight builds a pair: a CLight, listed in g_effectLights, and a CAutoLight that keeps
 * a plain pointer to it and switches it to fading at the trigger time. CLight::Update only writes
 * range and attenuation into the light's own record; ApplyAll then sends the listed records to the
 * device, so a change takes effect with the next ApplyAll.
 */
#include "effect/toolkit/effect_lights.h"

#include <algorithm>
#include <limits>

#include "graphics/device/d3d_application.h"
#include "vlib/easing.h"

namespace efEffect {

std::list<CLight*> g_effectLights;

namespace {

constexpr std::int32_t kEffectClassLayer = 16;
constexpr std::int32_t kUpdateGroup = 1;
constexpr std::int32_t kDrawGroup = 1;
constexpr std::int32_t kReuseFreeSlot = 1;
constexpr float kFarthest = std::numeric_limits<float>::max();
// Range and attenuation per unit of reach.
constexpr float kRangePerReach = 9.869605f;         // pi squared
constexpr float kAttenuationPerReach = 6.2831855f;  // 2 pi, over the reach squared

gpu::Device* Device() {
    return d3d_app != nullptr ? d3d_app->device : nullptr;
}

// A bound light in this state keeps its index but lights nothing. Update uses it for a reach of 0,
// which the attenuation formula could not divide by.
void ReachNothing(gpu::Light& light) {
    light.range = 0;
    light.attenuation0 = light.attenuation1 = light.attenuation2 = kFarthest;
}

// Sets and enables the light at `index`; false when either fails.
bool Bind(gpu::Device& device, std::uint32_t index, const gpu::Light& light) {
    return gpu::Succeeded(device.SetLight(index, &light)) &&
           gpu::Succeeded(device.LightEnable(index, 1));
}

}  // namespace

CLight::CLight(const float* position, const float* colour, float reachScale_, double growTime_)
    : CEffect(kEffectClassLayer, kUpdateGroup, kDrawGroup, 0, kReuseFreeSlot),
      reachScale(reachScale_),
      growTime(growTime_),
      curve(&EaseLinear) {
    light.type = gpu::LightType::kPoint;
    light.falloff = 1.0f;
    ReachNothing(light);
    const gpu::ColorValue c{colour[0], colour[1], colour[2], colour[3]};
    light.diffuse = light.specular = light.ambient = c;
    std::copy_n(position, 3, light.position);
    time = strength * growTime;
}

CLight::~CLight() {
    std::erase(g_effectLights, this);
    if (deviceIndex != -1) {
        if (gpu::Device* device = Device())
            device->LightEnable(static_cast<std::uint32_t>(deviceIndex), 0);
        deviceIndex = -1;
    }
}

bool CLight::Update(double) {
    strength = 0;
    // A fade of no time ends at once (it would otherwise fall back to
    // growing and never end).
    if (finishing && fadeTime == 0) return false;
    double b = 0;
    if (fadeTime != 0) {
        if (fadeTime < time) return !finishing;
        b = 1.0 - std::min(1.0, time / fadeTime);
    } else {
        if (growTime == 0) return true;
        b = std::min(1.0, time / growTime);
    }
    strength = static_cast<float>(b);
    const float f = curve(b) * reachScale;
    if (f != 0) {
        light.attenuation0 = 1.0f;
        light.range = f * kRangePerReach;
        // A reach f of 2 gives a range of about 19.7 and an attenuation1 of 6.28 / 4 = 1.57.
        light.attenuation1 = kAttenuationPerReach / (f * f);
        light.attenuation2 = light.attenuation1 * attenuationRatio;
    } else {
        ReachNothing(light);
    }
    return true;
}

void CLight::ApplyAll() {
    gpu::Device* device = Device();
    if (device == nullptr) return;
    gpu::Caps caps;
    // Without caps the limit is 0: lights that have an index are still refreshed, but no new index
    // is handed out.
    const std::uint32_t limit =
        gpu::Succeeded(device->GetDeviceCaps(&caps)) ? caps.max_active_lights : 0;
    for (CLight* each : g_effectLights) {
        if (each->deviceIndex != -1) {
            if (!Bind(*device, static_cast<std::uint32_t>(each->deviceIndex), each->light))
                each->deviceIndex = -1;
            continue;
        }
        for (std::uint32_t i = 1; i < limit; ++i) {
            std::int32_t enabled = 0;
            // A failed query counts as a free index. Only the first free index is tried; if
            // binding fails, the light stays at -1 and tries again at the next call.
            if (gpu::Succeeded(device->GetLightEnable(i, &enabled)) && enabled != 0) continue;
            if (Bind(*device, i, each->light)) each->deviceIndex = static_cast<std::int32_t>(i);
            break;
        }
    }
}

CAutoLight::CAutoLight(double triggerTime_, double fadeTime_)
    : CEffect(kEffectClassLayer, kUpdateGroup, kDrawGroup, 0, kReuseFreeSlot),
      triggerTime(triggerTime_),
      fadeTime(fadeTime_) {}

bool CAutoLight::Update(double) {
    if (triggerTime > time) return true;
    light->fadeTime = fadeTime;
    light->finishing = true;
    // Sets the fade's clock to where it yields the strength already reached, so the light does not
    // jump: strength 0.6 with a fade of 2 seconds starts at 0.8, and 1 - 0.8 / 2 is 0.6 again.
    light->time = (1.0 - light->strength) * fadeTime;
    return false;
}

CAutoLight* CreatePointLight(const float* position, const float* colour, float reachScale,
                             double grow, double hold, double fade) {
    auto* timer = new CAutoLight(grow + hold, fade);
    auto* light = new CLight(position, colour, reachScale, grow);
    g_effectLights.push_back(light);
    // Until the timer sets `finishing`, the light's Update keeps returning true, so it does not
    // end by itself before the trigger.
    timer->light = light;
    return timer;
}

}  // namespace efEffect
