/*
 * Builds a ring-shaped wave as a cylinder mesh that widens over its life, coloured from `inner` to
 * `outer`. Both public functions call SpawnWave and differ just in its last argument, which sets
 * whether the model faces the camera and whether depth is used.
 */
#include "effect/toolkit/wave_models.h"

#include <algorithm>

#include "effect/engine/effect_resources.h"
#include "effect/toolkit/particle_recipe.h"

namespace {

using namespace particle_recipe;

constexpr std::int32_t kLayer = 5;
constexpr std::uint32_t kSegments = 32;

CEffectModel* SpawnWave(const float* position, std::uint32_t inner, float size, std::uint32_t outer,
                        float repeat, double life, bool onTop) {
    SEffectModelParam param;
    std::copy_n(position, 3, param.position.begin());
    param.topColour = inner;
    param.bottomColour = outer;
    param.uvRect = {0, 0, 8, repeat};
    auto* model = new CEffectModel(life, param, kLayer);
    // If the mesh cannot be made, the model is deleted here and the caller gets null, so callers
    // must test the result.
    if (!model->mesh.CreateCylinder(kSegments, 0.5f, 1.0f)) {
        delete model;
        return nullptr;
    }
    GetEffectTexture(model->texture, "effect06");
    // The height's target is 0, so the wave ends flat while it spreads to `size` in x and z.
    SetChannel(model->scaleChannel, TweenVec3To, EaseSqrt, {size, 0, size});
    const std::array<float, 4> from = ColourFractions(inner);
    const std::array<float, 4> to = ColourFractions(outer);
    // The gradient is applied to the mesh, so it has to come after CreateCylinder.
    model->mesh.SetColourGradient(from.data(), to.data(), EaseLinear);
    SetChannel(model->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0}, {0.7f});
    model->faceCamera = onTop ? 1 : 0;
    model->zEnable = onTop ? 0 : 1;
    return model;
}

}  // namespace

CEffectModel* SpawnWaveModelOnTop(const float* position, std::uint32_t inner, float size,
                                  std::uint32_t outer, float repeat, double life) {
    return SpawnWave(position, inner, size, outer, repeat, life, true);
}

CEffectModel* SpawnWaveModel(const float* position, std::uint32_t inner, float size,
                             std::uint32_t outer, float repeat, double life) {
    return SpawnWave(position, inner, size, outer, repeat, life, false);
}
