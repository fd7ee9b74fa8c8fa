#include "effect/engine/zero_alpha_cull.h"

#include <cstring>

#include "platform/gpu/fvf.h"

namespace {

std::uint32_t Render(const gpu::DeviceState& s, std::uint32_t state) {
    return s.render[state];
}

// An argument that reads the diffuse alpha unchanged: stage 0's current
// value is the diffuse colour.
bool CarriesDiffuse(std::uint32_t argument, bool first_stage) {
    if ((argument & gpu::kTaComplement) != 0) return false;
    const std::uint32_t source = argument & gpu::kTaSelectMask;
    return source == gpu::kTaCurrent || (first_stage && source == gpu::kTaDiffuse);
}

// Whether the stage's alpha is 0 whenever the alpha it is handed is.
bool KeepsZeroAlpha(const gpu::DeviceState& s, std::uint32_t stage) {
    const auto& st = s.stage[stage];
    const bool first = stage == 0;
    const std::uint32_t arg1 = st[gpu::kTssAlphaArg1], arg2 = st[gpu::kTssAlphaArg2];
    switch (st[gpu::kTssAlphaOp]) {
        case gpu::kTopDisable:
            // A disabled alpha operation passes the current alpha on; on
            // stage 0 that is the diffuse alpha.
            return true;
        case gpu::kTopSelectArg1:
            return CarriesDiffuse(arg1, first);
        case gpu::kTopSelectArg2:
            return CarriesDiffuse(arg2, first);
        case gpu::kTopModulate:
        case gpu::kTopModulate2x:
        case gpu::kTopModulate4x:
            return CarriesDiffuse(arg1, first) || CarriesDiffuse(arg2, first);
        default:
            return false;
    }
}

// Whether every stage that runs leaves a zero diffuse alpha at 0. The
// stages run up to the first whose colour operation is disabled; with none
// running the fragment is the diffuse colour.
bool FragmentAlphaFollowsDiffuse(const gpu::DeviceState& s) {
    for (std::uint32_t stage = 0; stage < s.stage.size(); ++stage) {
        if (s.stage[stage][gpu::kTssColorOp] == gpu::kTopDisable) return true;
        if (!KeepsZeroAlpha(s, stage)) return false;
    }
    return true;
}

// An argument that reads the texture's alpha unchanged.
bool ReadsTexture(std::uint32_t argument) {
    return (argument & gpu::kTaComplement) == 0 &&
           (argument & gpu::kTaSelectMask) == gpu::kTaTexture;
}

// Whether a texel of alpha 0 gives a fragment of alpha 0: stage 0 samples
// the texture with its first coordinates untransformed and takes its alpha
// alone or times another, and every later stage that runs keeps a zero.
bool FragmentAlphaFollowsTexture(const gpu::DeviceState& s) {
    const auto& first = s.stage[0];
    if (first[gpu::kTssColorOp] == gpu::kTopDisable || first[gpu::kTssTexCoordIndex] != 0 ||
        first[gpu::kTssTextureTransformFlags] != 0)
        return false;
    const std::uint32_t arg1 = first[gpu::kTssAlphaArg1], arg2 = first[gpu::kTssAlphaArg2];
    switch (first[gpu::kTssAlphaOp]) {
        case gpu::kTopSelectArg1:
            if (!ReadsTexture(arg1)) return false;
            break;
        case gpu::kTopSelectArg2:
            if (!ReadsTexture(arg2)) return false;
            break;
        case gpu::kTopModulate:
        case gpu::kTopModulate2x:
        case gpu::kTopModulate4x:
            if (!ReadsTexture(arg1) && !ReadsTexture(arg2)) return false;
            break;
        default:
            return false;
    }
    for (std::uint32_t stage = 1; stage < s.stage.size(); ++stage) {
        if (s.stage[stage][gpu::kTssColorOp] == gpu::kTopDisable) return true;
        if (!KeepsZeroAlpha(s, stage)) return false;
    }
    return true;
}

// Whether stage 0's sampler reads a texel's alpha only near it: bilinear
// or point filtering, and outside the texture the texture itself (no
// border colour).
bool SamplerStaysNear(const gpu::DeviceState& s) {
    const auto& sampler = s.sampler[0];
    return sampler[gpu::kSampMinFilter] != gpu::kTexFAnisotropic &&
           sampler[gpu::kSampMagFilter] != gpu::kTexFAnisotropic &&
           sampler[gpu::kSampAddressU] != gpu::kTAddressBorder &&
           sampler[gpu::kSampAddressV] != gpu::kTAddressBorder;
}

// Whether the alpha test throws away a fragment of alpha 0.
bool AlphaTestDropsZero(const gpu::DeviceState& s) {
    if (Render(s, gpu::kRsAlphaTestEnable) == 0) return false;
    const std::uint32_t ref = Render(s, gpu::kRsAlphaRef);
    switch (Render(s, gpu::kRsAlphaFunc)) {
        case gpu::kCmpNever:
        case gpu::kCmpGreater:
            return true;
        case gpu::kCmpGreaterEqual:
        case gpu::kCmpEqual:
            return ref != 0;
        case gpu::kCmpNotEqual:
            return ref == 0;
        default:
            return false;
    }
}

// Whether a blend of source alpha 0 keeps the destination: the source
// factor is then 0 and the destination factor 1, added or subtracted from.
bool BlendKeepsDestination(std::uint32_t source, std::uint32_t destination, std::uint32_t op) {
    const bool no_source = source == gpu::kBlendSrcAlpha || source == gpu::kBlendZero;
    const bool whole_destination =
        destination == gpu::kBlendOne || destination == gpu::kBlendInvSrcAlpha;
    const bool keeps = op == gpu::kBlendOpAdd || op == gpu::kBlendOpRevSubtract;
    return no_source && whole_destination && keeps;
}

// Whether a blended transparent fragment leaves the colour and stencil as
// they were (depth is the caller's).
bool BlendLeavesTarget(const gpu::DeviceState& s) {
    if (Render(s, gpu::kRsAlphaBlendEnable) == 0 || Render(s, gpu::kRsStencilEnable) != 0)
        return false;
    if (!BlendKeepsDestination(Render(s, gpu::kRsSrcBlend), Render(s, gpu::kRsDestBlend),
                               Render(s, gpu::kRsBlendOp)))
        return false;
    // The alpha channel's own factors: its source term is 0 whatever the
    // source factor, since the source alpha is.
    if (Render(s, gpu::kRsSeparateAlphaBlendEnable) == 0) return true;
    const std::uint32_t destination = Render(s, gpu::kRsDestBlendAlpha);
    const std::uint32_t op = Render(s, gpu::kRsBlendOpAlpha);
    return (destination == gpu::kBlendOne || destination == gpu::kBlendInvSrcAlpha) &&
           (op == gpu::kBlendOpAdd || op == gpu::kBlendOpRevSubtract);
}

}  // namespace

ZeroAlphaCull::ZeroAlphaCull(const gpu::DeviceState& state)
    : lighting_(Render(state, gpu::kRsLighting) != 0) {
    if (state.program.program != nullptr) return;
    follows_diffuse_ = FragmentAlphaFollowsDiffuse(state);
    follows_texture_ = FragmentAlphaFollowsTexture(state) && SamplerStaysNear(state);
    mipmapped_ = state.sampler[0][gpu::kSampMipFilter] != gpu::kTexFNone ||
                 state.sampler[0][gpu::kSampMaxMipLevel] != 0;
    dropped_ = AlphaTestDropsZero(state);
    blended_away_ = BlendLeavesTarget(state);
    writes_depth_ = Render(state, gpu::kRsZWriteEnable) != 0;
}

bool ZeroAlphaCull::ZeroAlphaUnseen(std::uint32_t z_enable) const {
    return dropped_ || (blended_away_ && (!writes_depth_ || z_enable == 0));
}

bool ZeroAlphaCull::TransparentTexelsUnseen(std::uint32_t z_enable) const {
    return follows_texture_ && ZeroAlphaUnseen(z_enable);
}

bool ZeroAlphaCull::LeavesTargetAsIs(std::uint32_t fvf, const void* vertices, std::uint32_t count,
                                     std::uint32_t stride, std::uint32_t z_enable) const {
    if (!follows_diffuse_ || !ZeroAlphaUnseen(z_enable) || vertices == nullptr || count == 0)
        return false;
    const gpu::FvfLayout layout = gpu::DecodeFvf(fvf);
    // Lit vertices take their alpha from the material, not the vertex.
    if (!layout.valid || layout.diffuse < 0 || (lighting_ && !layout.pretransformed)) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(vertices);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t colour;
        std::memcpy(&colour, bytes + std::size_t{i} * stride + std::size_t(layout.diffuse),
                    sizeof colour);
        if ((colour >> 24) != 0) return false;
    }
    return true;
}
