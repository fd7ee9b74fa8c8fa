// The effect engine as the 3D scene layer reaches it: the camera refresh,
// the per-frame update, the draw passes and the reset, registered at
// start-up.
#pragma once

#include "graphics/sprites/scene_3d_layer.h"

class effect_engine_t final : public vessik::core::scene_effects_i {
public:
    void draw_effect_pass(int pass, int group) override;
    // Refreshes the effect camera record and binds the live effect lights
    // to the device, before the pass's 3D geometry.
    void update_effect_camera() override;
    void update_all_effects(double dt) override;
    void clear_effect_camera_changed() override;
    void clear_all_effects() override;
};

// The one engine, for the start-up wiring.
effect_engine_t& effect_engine();
