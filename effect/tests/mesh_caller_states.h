// The states a caller holds before an effect mesh draws: the draw sets its
// own cull mode, depth test, lighting, clip plane, texture addressing and
// texture transform, and must give the caller's back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "platform/gpu/device.h"
#include "platform/gpu/math.h"

namespace effect_testing {

inline void SetMeshCallerStates(gpu::Device& device) {
    device.SetRenderState(gpu::kRsCullMode, gpu::kCullCw);
    device.SetRenderState(gpu::kRsZEnable, 1);
    device.SetRenderState(gpu::kRsLighting, 1);
    device.SetRenderState(gpu::kRsClipPlaneEnable, 0);
    device.SetSamplerState(0, gpu::kSampAddressU, 3);
    device.SetTextureStageState(0, gpu::kTssTextureTransformFlags, 0);
}

inline void ExpectMeshCallerStatesGivenBack(gpu::Device& device) {
    std::uint32_t value = 0;
    const std::pair<std::uint32_t, std::uint32_t> render_states[] = {
        {gpu::kRsCullMode, gpu::kCullCw},
        {gpu::kRsZEnable, 1},
        {gpu::kRsLighting, 1},
        {gpu::kRsClipPlaneEnable, 0}};
    for (const auto& [state, expected] : render_states) {
        device.GetRenderState(state, &value);
        EXPECT_EQ(value, expected) << "render state " << state;
    }
    device.GetSamplerState(0, gpu::kSampAddressU, &value);
    EXPECT_EQ(value, 3u);
    device.GetTextureStageState(0, gpu::kTssTextureTransformFlags, &value);
    EXPECT_EQ(value, 0u);
    gpu::Matrix texture;
    device.GetTransform(gpu::kTsTexture0, &texture);
    EXPECT_TRUE(gpu::MatrixIsIdentity(texture));
}

}  // namespace effect_testing
