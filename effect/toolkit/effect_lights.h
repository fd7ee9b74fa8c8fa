// Effect lights: a coloured point light that swells at a spell's position,
// holds and fades. CLight owns one device light and animates its reach;
// CAutoLight tells it when to start fading. CLight::ApplyAll hands every
// live effect light to the device once per frame, with the effect camera's
// refresh, before the 3D geometry. Main thread only.
#pragma once

#include <cstdint>
#include <list>

#include "effect/engine/effect_list.h"
#include "platform/gpu/types.h"

namespace efEffect {

class CLight final : public CEffect {
public:
    CLight(const float* position, const float* colour, float reachScale, double growTime);
    // Leaves g_effectLights and disables its device light, if it has one.
    ~CLight() override;

    bool Update(double dt) override;

    // Binds every live effect light to a device light index (1 up to the
    // device's maximum; 0 is the scene's own light), keeping the index it
    // has while setting and enabling it succeed.
    static void ApplyAll();

    gpu::Light light;
    std::int32_t deviceIndex = -1;
    float reachScale;
    float attenuationRatio = 1.0f;
    float strength = 0;
    double growTime;
    double fadeTime = 0;
    bool finishing = false;
    float (*curve)(double);
};

class CAutoLight final : public CEffect {
public:
    CAutoLight(double triggerTime, double fadeTime);
    // At the trigger time the light starts fading from the strength it has
    // reached and this effect ends.
    bool Update(double dt) override;

    CLight* light = nullptr;
    double triggerTime;
    double fadeTime;
};

// The live effect lights in creation order.
extern std::list<CLight*> g_effectLights;

// A point light at `position` of `colour` (red, green, blue, alpha, 0 to 1)
// whose reach grows to `reachScale` over `grow` seconds, holds `hold`
// seconds and fades over `fade`; returns its timer.
CAutoLight* CreatePointLight(const float* position, const float* colour, float reachScale,
                             double grow, double hold, double fade);

}  // namespace efEffect
