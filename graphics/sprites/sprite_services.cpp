// The sprite loader's textures from the texture cache.
#include "graphics/sprites/sprite_services.h"

#include <memory>
#include <string>

#include "graphics/device/d3d_texture.h"

namespace {

// A texture-cache reference held for a sprite file.
class CachedSpriteTexture : public SpriteTexture {
public:
    explicit CachedSpriteTexture(D3DTexture* texture) : texture_(texture) {}
    ~CachedSpriteTexture() override { texture_->Release(); }
    std::uint32_t Width() const override { return texture_->texture_width; }
    std::uint32_t Height() const override { return texture_->texture_height; }
    D3DTexture* DeviceTexture() const override { return texture_; }

private:
    D3DTexture* texture_;
};

class DeviceTextureSource final : public SpriteTextureSource {
public:
    std::shared_ptr<SpriteTexture> LoadTexture(const std::string& path, int mip_levels) override {
        // The loader's mip level count applies to this load only.
        const std::uint32_t saved = TextureMipLevels;
        TextureMipLevels = static_cast<std::uint32_t>(mip_levels);
        D3DTexture* texture = nullptr;
        const gpu::Hresult result =
            GetTextureByName(path.c_str(), &texture, 0, 0, gpu::kFmtUnknown, gpu::Pool::kDefault);
        TextureMipLevels = saved;
        if (result < 0 || texture == nullptr) return nullptr;
        return std::make_shared<CachedSpriteTexture>(texture);
    }
};

}  // namespace

SpriteTextureSource& DeviceSpriteTextureSource() {
    static DeviceTextureSource source;
    return source;
}
