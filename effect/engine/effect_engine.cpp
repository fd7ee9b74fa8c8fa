// The effect engine behind the 3D scene layer's seam.
#include "effect/engine/effect_engine.h"

#include <cstdint>

#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/effect_pass.h"
#include "effect/toolkit/effect_lights.h"

void effect_engine_t::draw_effect_pass(int pass, int group) {
    // The cast keeps the bits, so group -1 becomes 0xFFFFFFFF and matches every effect with a
    // non-zero draw mask.
    DrawEffectPass(pass, static_cast<std::uint32_t>(group));
}

void effect_engine_t::update_effect_camera() {
    UpdateEffectCamera();
    efEffect::CLight::ApplyAll();
}

void effect_engine_t::update_all_effects(double dt) {
    UpdateAllEffects(dt);
}

void effect_engine_t::clear_effect_camera_changed() {
    // The same two flags that DrawEffectPass clears after drawing a pass; both places must stay in
    // step.
    EffectCamera().cameraValid = false;
    EffectCamera().secondFlag = false;
}

void effect_engine_t::clear_all_effects() {
    ClearAllEffects();
}

effect_engine_t& effect_engine() {
    static effect_engine_t engine;
    return engine;
}
