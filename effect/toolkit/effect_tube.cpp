/*
 * Builds a registered effect model around a cylinder mesh and turns it onto an axis; the second
 * function then recolours the rings of such a model and the alphas of its start colours.
 */
#include "effect/toolkit/effect_tube.h"

#include "effect/engine/effect_resources.h"
#include "effect/toolkit/particle_recipe.h"

CEffectModel* NewEffectTube(double life, const SEffectModelParam& param, std::int32_t layer,
                            std::uint32_t segments, float topRadius, float bottomRadius,
                            const char* texture, const std::array<float, 3>& axis) {
    auto* model = new CEffectModel(life, param, layer);
    if (!model->mesh.CreateCylinder(segments, topRadius, bottomRadius)) {
        delete model;
        return nullptr;
    }
    GetEffectTexture(model->texture, texture);
    model->axis = axis;
    model->lieAcrossAxis = 1;
    return model;
}

void SetTubeRings(CEffectModel& model, const std::array<float, 4>& from,
                  const std::array<float, 4>& to, std::uint32_t topAlpha,
                  std::uint32_t bottomAlpha) {
    model.mesh.SetColourGradient(from.data(), to.data(), EaseLinear);
    // Only the start values in `param` change here; the model's own topColour and bottomColour
    // members keep what they held.
    model.param.topColour = particle_recipe::WithAlpha(model.param.topColour, topAlpha);
    model.param.bottomColour = particle_recipe::WithAlpha(model.param.bottomColour, bottomAlpha);
}
