// Drawing one layer's effects as a frame's effect pass does, for tests that
// read the draws the recording back end kept.
#pragma once

#include <cstdint>

#include "effect/engine/effect_list.h"
#include "graphics/device/d3d_application.h"
#include "platform/gpu/recording_backend.h"

namespace effect_testing {

// Runs the effects once, then draws `layer` in a scene; the back end's
// records hold that scene's draws alone.
inline void DrawLayerPass(std::int32_t layer, gpu::RecordingBackend& backend) {
    UpdateAllEffects(0);
    backend.ClearRecords();
    gpu::Device* device = d3d_app->device;
    device->BeginScene();
    g_drawLayer = layer;
    DrawEffectsOfPass(static_cast<std::uint32_t>(g_effects.size()));
    g_drawLayer = 16;
    device->EndScene();
}

}  // namespace effect_testing
