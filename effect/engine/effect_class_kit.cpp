/*
 * Gives effects shared steps for timing emissions, loading pictures, orienting and drawing a
 * particle of their own, plus a base class that copies its position from the caller's three
 * floats.
 */
#include "effect/engine/effect_class_kit.h"

#include <algorithm>
#include <cmath>

#include "effect/engine/billboard.h"
#include "graphics/device/device_state_records.h"
#include "graphics/device/model_geometry.h"

// Counting whole intervals before and after the frame keeps the total right at uneven frame times:
// interval 0.5, time 1.2 and dt 0.8 give 2 - 0 = 2.
std::int64_t EmissionTicks(double time, double dt, double interval) {
    if (!(interval > 0)) return 0;
    return static_cast<std::int64_t>(std::trunc(time / interval) -
                                     std::trunc((time - dt) / interval));
}

void LoadTextureList(SEffectResources& list, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        gpu::Ref<D3DTexture> texture;
        // Detach hands the counted reference to the list; otherwise the local one would release it
        // at the end of the pass.
        if (GetEffectTexture(texture, name)) list.textures.push_back(texture.Detach());
    }
}

gpu::Matrix TurnUpOnto(const gpu::Vector3& direction) {
    gpu::Vector3 axis;
    float angle = 0;
    AxisAngleBetween(&axis, &angle, {0, 1, 0}, direction);
    return gpu::MatrixRotationAxis(axis, angle);
}

void DrawOwnedParticle(CBillboard* particle) {
    vessik::graphic::state_stack_t states;
    states.render(gpu::kRsLighting, 0);
    const vessik::graphic::world_transform_saver_t world;
    if (particle != nullptr) particle->DrawAlone();
}

namespace efEffect {

CPointEffect::CPointEffect(const float* point, std::int32_t layer, std::int32_t updateMask,
                           std::int32_t drawMask, double startTime, std::int32_t mode)
    : CEffect(layer, updateMask, drawMask, startTime, mode) {
    std::copy_n(point, 3, position.begin());
}

void CPointEffect::SetPosition(const float* point) {
    std::copy_n(point, 3, position.begin());
}

}  // namespace efEffect
