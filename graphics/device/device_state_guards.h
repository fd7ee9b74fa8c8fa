// Scope guards that set one device state for the length of a scope and put
// the previous value back at its end. A guard whose read fails still sets the
// new value and restores nothing. Guards of one scope unwind in reverse, so
// the outermost saved value is the one left.
#pragma once

#include <cstdint>

#include "graphics/device/d3d_application.h"
#include "platform/gpu/device.h"
#include "platform/gpu/types.h"

namespace device_guard {

namespace detail {
inline gpu::Device* Dev() {
    return d3d_app ? d3d_app->device : nullptr;
}
}  // namespace detail

// One render state.
template <std::uint32_t State>
class RenderStateGuard {
public:
    explicit RenderStateGuard(std::uint32_t value) {
        gpu::Device* device = detail::Dev();
        if (!device) return;
        valid_ = gpu::Succeeded(device->GetRenderState(State, &saved_));
        device->SetRenderState(State, value);
    }
    ~RenderStateGuard() {
        if (valid_)
            if (gpu::Device* device = detail::Dev()) device->SetRenderState(State, saved_);
    }
    RenderStateGuard(const RenderStateGuard&) = delete;
    RenderStateGuard& operator=(const RenderStateGuard&) = delete;

private:
    std::uint32_t saved_ = 0;
    bool valid_ = false;
};

// One render state that every use sets to the same value.
template <std::uint32_t State, std::uint32_t Value>
class FixedRenderStateGuard : public RenderStateGuard<State> {
public:
    FixedRenderStateGuard() : RenderStateGuard<State>(Value) {}
};

// One sampler state of sampler 0.
template <std::uint32_t State>
class SamplerStateGuard {
public:
    explicit SamplerStateGuard(std::uint32_t value) {
        gpu::Device* device = detail::Dev();
        if (!device) return;
        valid_ = gpu::Succeeded(device->GetSamplerState(0, State, &saved_));
        device->SetSamplerState(0, State, value);
    }
    ~SamplerStateGuard() {
        if (valid_)
            if (gpu::Device* device = detail::Dev()) device->SetSamplerState(0, State, saved_);
    }
    SamplerStateGuard(const SamplerStateGuard&) = delete;
    SamplerStateGuard& operator=(const SamplerStateGuard&) = delete;

private:
    std::uint32_t saved_ = 0;
    bool valid_ = false;
};

// The texture of stage 0; the saved texture's reference is dropped at the end.
class TextureGuard {
public:
    explicit TextureGuard(gpu::BaseTexture* texture);
    ~TextureGuard();
    TextureGuard(const TextureGuard&) = delete;
    TextureGuard& operator=(const TextureGuard&) = delete;

private:
    gpu::BaseTexture* saved_ = nullptr;
    bool valid_ = false;
};

// Stream 0's vertex buffer, offset and stride.
class StreamSourceGuard {
public:
    StreamSourceGuard(gpu::VertexBuffer* buffer, std::uint32_t offset, std::uint32_t stride);
    ~StreamSourceGuard();
    StreamSourceGuard(const StreamSourceGuard&) = delete;
    StreamSourceGuard& operator=(const StreamSourceGuard&) = delete;

private:
    gpu::VertexBuffer* saved_ = nullptr;
    std::uint32_t offset_ = 0, stride_ = 0;
    bool valid_ = false;
};

using MagFilterGuard = SamplerStateGuard<gpu::kSampMagFilter>;
using MinFilterGuard = SamplerStateGuard<gpu::kSampMinFilter>;
using AddressUGuard = SamplerStateGuard<gpu::kSampAddressU>;
using AddressVGuard = SamplerStateGuard<gpu::kSampAddressV>;
using StencilEnableGuard = RenderStateGuard<gpu::kRsStencilEnable>;
using StencilFailGuard = FixedRenderStateGuard<gpu::kRsStencilFail, gpu::kStencilOpKeep>;
using StencilZFailGuard = RenderStateGuard<gpu::kRsStencilZFail>;
using StencilPassGuard = FixedRenderStateGuard<gpu::kRsStencilPass, gpu::kStencilOpKeep>;
using StencilFuncGuard = FixedRenderStateGuard<gpu::kRsStencilFunc, gpu::kCmpAlways>;
using StencilRefGuard = RenderStateGuard<gpu::kRsStencilRef>;
using StencilMaskGuard = FixedRenderStateGuard<gpu::kRsStencilMask, 0xFFFFFFFFu>;
using StencilWriteMaskGuard = FixedRenderStateGuard<gpu::kRsStencilWriteMask, 0xFFFFFFFFu>;
using ScissorTestGuard = RenderStateGuard<gpu::kRsScissorTestEnable>;
using AlphaTestGuard = RenderStateGuard<gpu::kRsAlphaTestEnable>;
using AlphaRefGuard = RenderStateGuard<gpu::kRsAlphaRef>;
using AlphaFuncGuard = RenderStateGuard<gpu::kRsAlphaFunc>;
using AlphaBlendGuard = FixedRenderStateGuard<gpu::kRsAlphaBlendEnable, 1>;
using BlendOpGuard = FixedRenderStateGuard<gpu::kRsBlendOp, gpu::kBlendOpAdd>;
using SrcBlendGuard = FixedRenderStateGuard<gpu::kRsSrcBlend, gpu::kBlendSrcAlpha>;
using DestBlendGuard = RenderStateGuard<gpu::kRsDestBlend>;
using ZEnableGuard = RenderStateGuard<gpu::kRsZEnable>;
using ZWriteEnableGuard = FixedRenderStateGuard<gpu::kRsZWriteEnable, 0>;
using ZFuncGuard = RenderStateGuard<gpu::kRsZFunc>;
using LightingGuard = FixedRenderStateGuard<gpu::kRsLighting, 0>;
using CullModeGuard = RenderStateGuard<gpu::kRsCullMode>;

}  // namespace device_guard
