// The order-free blend test shared by the effect batches.
#include "effect/engine/blend_order.h"

#include <cstdint>

namespace {

std::uint32_t RenderState(gpu::Device* device, std::uint32_t state) {
    std::uint32_t value = 0;
    device->GetRenderState(state, &value);
    return value;
}

// Whether a blend factor reads only the incoming colour.
bool SourceOnly(std::uint32_t factor) {
    // A factor that reads the target would make a draw's share depend on the draws before it.
    switch (factor) {
        case gpu::kBlendZero:
        case gpu::kBlendOne:
        case gpu::kBlendSrcColor:
        case gpu::kBlendInvSrcColor:
        case gpu::kBlendSrcAlpha:
        case gpu::kBlendInvSrcAlpha:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool BlendOrderFree(gpu::Device* device) {
    if (RenderState(device, gpu::kRsAlphaBlendEnable) == 0 ||
        RenderState(device, gpu::kRsZWriteEnable) != 0 ||
        RenderState(device, gpu::kRsStencilEnable) != 0)
        return false;
    // Sums that saturate stay order-free as well, because the shares are not negative: 200 + 40 +
    // 30 ends at 255 in either order.
    const auto adds = [&](std::uint32_t source, std::uint32_t dest, std::uint32_t op) {
        return SourceOnly(RenderState(device, source)) &&
               RenderState(device, dest) == gpu::kBlendOne &&
               RenderState(device, op) == gpu::kBlendOpAdd;
    };
    if (!adds(gpu::kRsSrcBlend, gpu::kRsDestBlend, gpu::kRsBlendOp)) return false;
    // With separate alpha blending off, alpha uses the colour states already tested; with it on,
    // alpha has its own three states and must pass the same test.
    return RenderState(device, gpu::kRsSeparateAlphaBlendEnable) == 0 ||
           adds(gpu::kRsSrcBlendAlpha, gpu::kRsDestBlendAlpha, gpu::kRsBlendOpAlpha);
}
