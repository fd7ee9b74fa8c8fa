#include "graphics/device/texture_alpha_bounds.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "graphics/device/d3d_texture.h"
#include "platform/gpu/resource.h"

namespace {

// The alpha of the texel at `at` in `format`, or nothing for a format this
// scan does not read.
std::optional<std::uint32_t> AlphaAt(gpu::Format format, const std::uint8_t* at) {
    std::uint16_t half = 0;
    std::uint32_t word = 0;
    switch (format) {
        case gpu::kFmtA8R8G8B8:
            std::memcpy(&word, at, sizeof word);
            return word >> 24;
        case gpu::kFmtA4R4G4B4:
            std::memcpy(&half, at, sizeof half);
            return std::uint32_t(half >> 12);
        case gpu::kFmtA1R5G5B5:
            std::memcpy(&half, at, sizeof half);
            return std::uint32_t(half >> 15);
        case gpu::kFmtA8L8:
            std::memcpy(&half, at, sizeof half);
            return std::uint32_t(half >> 8);
        case gpu::kFmtA8:
            return *at;
        default:
            return std::nullopt;
    }
}

std::uint32_t BytesPerTexel(gpu::Format format) {
    switch (format) {
        case gpu::kFmtA8R8G8B8:
            return 4;
        case gpu::kFmtA8:
            return 1;
        default:
            return 2;
    }
}

// One axis of the bounds: the interval of texture space where a bilinear
// sample may reach a texel of index first..last (inclusive) of `size`. A
// sample at s reads texels floor(s * size - 0.5) and the next; a texel
// row at an edge is read across the wrap from the other edge too.
void Widen(float& low, float& high, std::uint32_t first, std::uint32_t last, std::uint32_t size) {
    if (first == 0 || last + 1 >= size) {
        low = -std::numeric_limits<float>::infinity();
        high = std::numeric_limits<float>::infinity();
        return;
    }
    // A whole texel beyond the half a sample reaches keeps rounding on the
    // safe side.
    low = std::min(low, (float(first) - 1.0f) / float(size));
    high = std::max(high, (float(last) + 2.0f) / float(size));
}

struct Entry {
    bool scanned = false;
    TextureAlphaBounds first_level, all_levels;
};

struct Table {
    std::mutex lock;
    std::unordered_map<const D3DTexture*, Entry> entries;
};

// Never destroyed: textures held by other statics may go during exit,
// after a table of static storage would have.
Table& TheTable() {
    static Table& table = *new Table;
    return table;
}

}  // namespace

TextureAlphaBounds ScanTextureAlphaBounds(const gpu::Texture& texture, std::uint32_t levels) {
    const TextureAlphaBounds whole;
    TextureAlphaBounds bounds;
    bounds.any = false;
    bounds.u0 = bounds.v0 = std::numeric_limits<float>::infinity();
    bounds.u1 = bounds.v1 = -std::numeric_limits<float>::infinity();
    for (std::uint32_t level = 0; level < std::min(levels, texture.GetLevelCount()); ++level) {
        gpu::Surface* surface = texture.level(level);
        if (surface == nullptr || surface->gpu_dirty) return whole;
        const gpu::SurfaceDesc& desc = surface->desc();
        const std::uint32_t bytes = BytesPerTexel(desc.format);
        const gpu::SurfacePixels& pixels = surface->pixels();
        const auto pitch = std::size_t(surface->pitch());
        if (desc.width == 0 || desc.height == 0 || pitch < std::size_t{desc.width} * bytes ||
            pixels.size() < pitch * desc.height)
            return whole;
        std::uint32_t left = desc.width, right = 0, top = desc.height, bottom = 0;
        for (std::uint32_t y = 0; y < desc.height; ++y) {
            const std::uint8_t* row = pixels.data() + pitch * y;
            for (std::uint32_t x = 0; x < desc.width; ++x) {
                const std::optional<std::uint32_t> alpha = AlphaAt(desc.format, row + x * bytes);
                if (!alpha) return whole;
                if (*alpha == 0) continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
        if (left > right) continue;
        bounds.any = true;
        Widen(bounds.u0, bounds.u1, left, right, desc.width);
        Widen(bounds.v0, bounds.v1, top, bottom, desc.height);
    }
    return bounds;
}

void MarkTexturePictureLoaded(const D3DTexture* texture) {
    Table& table = TheTable();
    std::lock_guard guard(table.lock);
    table.entries[texture] = Entry{};
}

void ForgetTextureAlphaBounds(const D3DTexture* texture) {
    Table& table = TheTable();
    std::lock_guard guard(table.lock);
    table.entries.erase(texture);
}

const TextureAlphaBounds* AlphaBoundsOf(const D3DTexture& texture, bool mipmapped) {
    Table& table = TheTable();
    std::lock_guard guard(table.lock);
    const auto found = table.entries.find(&texture);
    if (found == table.entries.end()) return nullptr;
    Entry& entry = found->second;
    if (!entry.scanned) {
        const gpu::BaseTexture* base = texture.texture.Get();
        if (base == nullptr || base->GetType() != gpu::ResourceType::kTexture) {
            table.entries.erase(found);
            return nullptr;
        }
        const auto& plain = static_cast<const gpu::Texture&>(*base);
        entry.first_level = ScanTextureAlphaBounds(plain, /*levels=*/1);
        entry.all_levels = ScanTextureAlphaBounds(plain, plain.GetLevelCount());
        entry.scanned = true;
    }
    return mipmapped ? &entry.all_levels : &entry.first_level;
}
