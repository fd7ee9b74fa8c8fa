// Device states the scenario's screen drawing shares.
#include "scenario/player/screen_draw_state.h"

#include "app/frame_hooks.h"
#include "platform/gpu/device.h"

// Sets up fixed-function device state for drawing textured quads. The modulating stage multiplies
// the texture by the vertex colour, so vertex alpha can fade a picture; the full setup adds
// filtering and blending, then applies that same stage.
void SetModulatingStage(gpu::Device& device) {
    device.SetTextureStageState(0, gpu::kTssColorOp, gpu::kTopModulate);
    device.SetTextureStageState(0, gpu::kTssColorArg1, gpu::kTaTexture);
    device.SetTextureStageState(0, gpu::kTssColorArg2, gpu::kTaDiffuse);
    device.SetTextureStageState(0, gpu::kTssAlphaOp, gpu::kTopModulate);
    device.SetTextureStageState(0, gpu::kTssAlphaArg1, gpu::kTaTexture);
    device.SetTextureStageState(0, gpu::kTssAlphaArg2, gpu::kTaDiffuse);
}

void SetScreenDrawState(gpu::Device& device) {
    // The comparison is exact, so even a scale of 0.99 filters linearly.
    const std::uint32_t filter = app::screen_scale() == 1.0 ? gpu::kTexFPoint : gpu::kTexFLinear;
    device.SetSamplerState(0, gpu::kSampMinFilter, filter);
    device.SetSamplerState(0, gpu::kSampMagFilter, filter);
    device.SetRenderState(gpu::kRsAlphaBlendEnable, 1);
    // A source alpha of 0.25 gives a quarter of the picture over three quarters of the target.
    device.SetRenderState(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
    device.SetRenderState(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
    SetModulatingStage(device);
}
