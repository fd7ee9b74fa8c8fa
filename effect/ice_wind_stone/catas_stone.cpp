/*
 * Places one loaded mesh by a matrix worked out afresh from time / life at each update, so no
 * error builds up over uneven frames. The constructor loads the mesh and picks a random starting
 * yaw, and Update gives up as soon as it finds no mesh.
 */
#include "effect/ice_wind_stone/catas_stone.h"

#include <algorithm>

#include "effect/toolkit/particle_recipe.h"
#include "graphics/field/field_model.h"

namespace efEffect {

namespace {

CModel* ModelOf(const SEffectFieldModel& holder) {
    return holder.fieldMap ? holder.fieldMap->model : nullptr;
}

}  // namespace

CCatasStone::CCatasStone(const char* name, const float* scale_, const float* start_, float fall_,
                         float spin_, double life_)
    : CEffect(16, /*updateMask=*/1, /*drawMask=*/1, 0, 1), life(life_), fall(fall_), spin(spin_) {
    std::copy_n(start_, 3, start.begin());
    current = start;
    std::copy_n(scale_, 3, scale.begin());
    startYaw = yaw = particle_recipe::U() * particle_recipe::kTwoPi;
    model.gradientAxis = 1;
    CreateEffectFieldMap(model, name, path_category::kMesh, true);
    if (CModel* loaded = ModelOf(model))
        loaded->SetWorldMatrix(gpu::MatrixTranslation(start[0], start[1], start[2]));
}

CCatasStone::~CCatasStone() {
    model.fieldMap.Reset();
}

bool CCatasStone::Update(double) {
    CModel* loaded = ModelOf(model);
    if (loaded == nullptr) return false;
    const auto f = static_cast<float>(time / life);
    if (!(f < 1)) return false;
    current = start;
    // The square makes the speed grow: with fall = -40 the stone is 10 down at half its life and
    // nears 40 at the end.
    current[1] = start[1] + f * f * fall;
    yaw = f * spin + startYaw;
    // Scale, then yaw, then translation, so the stone turns about its own axis; translating first
    // would swing it round the world origin.
    const gpu::Matrix world =
        gpu::MatrixMultiply(gpu::MatrixMultiply(gpu::MatrixScaling(scale[0], scale[1], scale[2]),
                                                gpu::MatrixRotationY(yaw)),
                            gpu::MatrixTranslation(current[0], current[1], current[2]));
    loaded->SetWorldMatrix(world);
    return true;
}

}  // namespace efEffect
