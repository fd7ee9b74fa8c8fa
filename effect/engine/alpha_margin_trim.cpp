#include "effect/engine/alpha_margin_trim.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "effect/engine/zero_alpha_cull.h"
#include "graphics/device/d3d_texture.h"
#include "platform/gpu/fvf.h"

namespace {

// A run of floats in a vertex: byte offset and count.
struct FloatRun {
    std::uint32_t offset = 0, count = 0;
};

// The float runs of a vertex format: position and blend weights, normal,
// point size and the texture sets.
struct FloatRuns {
    std::array<FloatRun, 11> run{};
    std::size_t count = 0;

    void Add(std::uint32_t offset, std::uint32_t floats) { run[count++] = {offset, floats}; }
    const FloatRun* begin() const { return run.data(); }
    const FloatRun* end() const { return run.data() + count; }
};

// The layout of `fvf`, decoded once for the quads of a batch, which share
// their format (the billboard draws are on the main thread only).
const gpu::FvfLayout& LayoutOf(std::uint32_t fvf) {
    static std::uint32_t decoded = 0;
    static gpu::FvfLayout layout;
    if (fvf != decoded || !layout.valid) {
        layout = gpu::DecodeFvf(fvf);
        decoded = fvf;
    }
    return layout;
}

float ReadFloat(const std::uint8_t* vertex, std::uint32_t offset) {
    float value;
    std::memcpy(&value, vertex + offset, sizeof value);
    return value;
}

std::uint32_t ReadWord(const std::uint8_t* vertex, std::int32_t offset) {
    std::uint32_t value;
    std::memcpy(&value, vertex + offset, sizeof value);
    return value;
}

// Whether corner 3 closes the parallelogram of corners 0, 1 and 2 for the
// float at `offset` (up to rounding of the corners' own sums).
bool Closes(const std::array<const std::uint8_t*, 4>& corner, std::uint32_t offset) {
    const float a = ReadFloat(corner[0], offset), b = ReadFloat(corner[1], offset);
    const float c = ReadFloat(corner[2], offset), d = ReadFloat(corner[3], offset);
    const float expected = b + c - a;
    const float scale = std::max({std::fabs(a), std::fabs(b), std::fabs(c), std::fabs(d), 1.0f});
    return std::fabs(d - expected) <= 1e-5f * scale;
}

// The part [low, high] of 0..1 along a side whose coordinate runs from
// `from` to `to` where the coordinate lies within [bound_low, bound_high];
// false when the side may not be trimmed (coordinates beyond 0..1, which
// repeat the texture).
bool SideRange(float from, float to, float bound_low, float bound_high, float& low, float& high) {
    low = 0, high = 1;
    if (std::min(from, to) < 0 || std::max(from, to) > 1) return false;
    if (!std::isfinite(bound_low) || !std::isfinite(bound_high)) return true;
    if (from == to) {
        if (from < bound_low || from > bound_high) high = 0;
        return true;
    }
    const float a = (bound_low - from) / (to - from), b = (bound_high - from) / (to - from);
    low = std::max(0.0f, std::min(a, b));
    high = std::min(1.0f, std::max(a, b));
    return true;
}

float Lerp(float a, float b, float t) {
    // Exact at both ends, so that a side left in place keeps its corners.
    return a * (1 - t) + b * t;
}

}  // namespace

const TextureAlphaBounds* AlphaTrimBounds(const D3DTexture* texture, const ZeroAlphaCull& cull,
                                          std::uint32_t z_enable) {
    if (texture == nullptr || !cull.TransparentTexelsUnseen(z_enable)) return nullptr;
    const TextureAlphaBounds* bounds = AlphaBoundsOf(*texture, cull.Mipmapped());
    // Bounds over the whole plane on both axes leave every quad as it is.
    if (bounds != nullptr && bounds->any && std::isinf(bounds->u0) && std::isinf(bounds->u1) &&
        std::isinf(bounds->v0) && std::isinf(bounds->v1))
        return nullptr;
    return bounds;
}

std::uint32_t TrimQuadToAlphaBounds(std::uint32_t fvf, std::uint8_t* vertices, std::uint32_t count,
                                    std::uint32_t stride, const TextureAlphaBounds& bounds) {
    if (count != 4 || vertices == nullptr) return count;
    if (!bounds.any) return 0;
    const gpu::FvfLayout& layout = LayoutOf(fvf);
    if (!layout.valid || layout.tex_count == 0 || layout.tex_size[0] != 2 || stride < layout.stride)
        return count;
    const std::array<const std::uint8_t*, 4> corner = {
        vertices, vertices + stride, vertices + 2 * stride, vertices + 3 * stride};

    // Every float the corners carry is carried to the new corners; the
    // colours are not interpolated, so they must agree.
    FloatRuns runs;
    runs.Add(0, layout.position_size + layout.blend_weights);
    if (layout.normal >= 0) runs.Add(std::uint32_t(layout.normal), 3);
    if (layout.point_size >= 0) runs.Add(std::uint32_t(layout.point_size), 1);
    for (std::uint32_t set = 0; set < layout.tex_count; ++set)
        runs.Add(std::uint32_t(layout.tex_offset[set]), layout.tex_size[set]);
    for (const std::int32_t colour : {layout.diffuse, layout.specular}) {
        if (colour < 0) continue;
        for (int i = 1; i < 4; ++i)
            if (ReadWord(corner[i], colour) != ReadWord(corner[0], colour)) return count;
    }
    if (layout.pretransformed) {
        // One 1/w keeps the screen-space interpolation straight.
        const float rhw = ReadFloat(corner[0], 12);
        for (int i = 1; i < 4; ++i)
            if (ReadFloat(corner[i], 12) != rhw) return count;
    }
    for (const FloatRun& run : runs)
        for (std::uint32_t f = 0; f < run.count; ++f)
            if (!Closes(corner, run.offset + 4 * f)) return count;

    // u runs along side 0-1 and v along side 0-2.
    const auto uv = std::uint32_t(layout.tex_offset[0]);
    const float u0 = ReadFloat(corner[0], uv), v0 = ReadFloat(corner[0], uv + 4);
    const float u1 = ReadFloat(corner[1], uv), v1 = ReadFloat(corner[1], uv + 4);
    const float u2 = ReadFloat(corner[2], uv), v2 = ReadFloat(corner[2], uv + 4);
    if (v1 != v0 || u2 != u0) return count;
    float s_low, s_high, t_low, t_high;
    const bool trim_s = SideRange(u0, u1, bounds.u0, bounds.u1, s_low, s_high);
    const bool trim_t = SideRange(v0, v2, bounds.v0, bounds.v1, t_low, t_high);
    if (!trim_s) s_low = 0, s_high = 1;
    if (!trim_t) t_low = 0, t_high = 1;
    if (s_low >= s_high || t_low >= t_high) return 0;
    if (s_low == 0 && s_high == 1 && t_low == 0 && t_high == 1) return count;

    std::array<std::uint8_t, 4 * 64> original{};
    if (stride > 64) return count;
    for (int i = 0; i < 4; ++i) std::memcpy(original.data() + 64 * i, corner[i], stride);
    const auto at = [&](int i) { return original.data() + 64 * i; };
    const std::array<std::array<float, 2>, 4> place = {
        {{s_low, t_low}, {s_high, t_low}, {s_low, t_high}, {s_high, t_high}}};
    for (int i = 0; i < 4; ++i) {
        std::uint8_t* out = vertices + std::size_t(i) * stride;
        const float s = place[std::size_t(i)][0], t = place[std::size_t(i)][1];
        for (const FloatRun& run : runs) {
            for (std::uint32_t f = 0; f < run.count; ++f) {
                const std::uint32_t offset = run.offset + 4 * f;
                const float top = Lerp(ReadFloat(at(0), offset), ReadFloat(at(1), offset), s);
                const float bottom = Lerp(ReadFloat(at(2), offset), ReadFloat(at(3), offset), s);
                const float value = Lerp(top, bottom, t);
                std::memcpy(out + offset, &value, sizeof value);
            }
        }
    }
    return count;
}
