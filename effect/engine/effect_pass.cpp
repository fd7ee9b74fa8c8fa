// The effect draw passes.
#include "effect/engine/effect_pass.h"

#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_list.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/device_state_records.h"

namespace {

constexpr std::int32_t kPairedLayer = 3;  // drawn by passes 2 and 5 as well

std::int32_t LiveCount(std::int32_t layer) {
    return g_layerLiveCount[static_cast<std::size_t>(layer)];
}

// Draws layer `layer` over the whole list, then goes back to the pass's.
void DrawLayer(std::int32_t layer, std::int32_t pass) {
    g_drawLayer = layer;
    DrawEffectsOfPass(static_cast<std::uint32_t>(g_effects.size()));
    g_drawLayer = pass;
}

// The first draw of the pass under MODULATE2X on stage 0, the second with
// the colour operation it had.
void DrawBrightThenPlain(std::int32_t first, std::int32_t second, std::int32_t pass) {
    {
        vessik::graphic::state_stack_t states;
        states.stage(0, gpu::kTssColorOp, gpu::kTopModulate2x);
        DrawLayer(first, pass);
    }
    DrawLayer(second, pass);
}

void DrawByPass(std::int32_t pass) {
    vessik::graphic::state_stack_t states;
    switch (pass) {
        case 0:
            states.render(gpu::kRsAlphaRef, 8);
            states.render(gpu::kRsAlphaFunc, gpu::kCmpGreaterEqual);
            states.render(gpu::kRsAlphaTestEnable, 1);
            states.render(gpu::kRsAlphaBlendEnable, 1);
            states.render(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
            states.render(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
            DrawLayer(0, pass);
            break;
        case 1:
            DrawLayer(1, pass);
            DrawLayer(1, pass);
            break;
        case 2:
            DrawLayer(2, pass);
            DrawLayer(kPairedLayer, pass);
            break;
        case 4:
            DrawBrightThenPlain(4, 4, pass);
            break;
        case 5:
            DrawBrightThenPlain(5, kPairedLayer, pass);
            break;
        case 7:
            states.render(gpu::kRsSpecularEnable, 0);
            states.render(gpu::kRsFogEnable, 0);
            states.render(gpu::kRsLighting, 0);
            DrawLayer(7, pass);
            break;
        default:  // 3, 6 and 8 and above: the layer alone
            DrawLayer(pass, pass);
            break;
    }
}

}  // namespace

bool DrawEffectPass(std::int32_t pass, std::uint32_t drawMask) {
    // Layers beyond the live counts have no effects to draw.
    if (pass < 0 || pass >= kEffectLayerCount) return true;
    const bool paired = (pass == 2 || pass == 5) && LiveCount(kPairedLayer) != 0;
    if (LiveCount(pass) == 0 && !paired) return true;
    if (g_effects.size() == g_freeEffectSlots.size()) return true;
    gpu::Device* device = d3d_app != nullptr ? d3d_app->device : nullptr;
    if (device == nullptr) return true;

    UpdateEffectCamera();
    gpu::Matrix world = gpu::MatrixIdentity();
    const bool worldRead = gpu::Succeeded(device->GetTransform(gpu::kTsWorld, &world));
    g_drawLayer = pass;
    g_drawMask = drawMask;
    DrawByPass(pass);
    if (worldRead) {
        device->SetTransform(gpu::kTsWorld, &world);
        d3d_app->world = world;
    }
    EffectCamera().cameraValid = false;
    EffectCamera().secondFlag = false;
    return true;
}
