// The sprite loader's textures from the texture cache.
#include "graphics/sprites/sprite_services.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "vlib/pack.h"

namespace {

// A texture-cache reference held for a sprite file, taken when the sprite
// first asks for its picture: many sprites are loaded for the layout their
// file gives (a message window's anchor points) long before they are drawn,
// and decoding their pictures then would hold up the frames before.
class CachedSpriteTexture : public SpriteTexture {
public:
    CachedSpriteTexture(std::string path, int mip_levels)
        : path_(std::move(path)), mip_levels_(mip_levels) {}
    ~CachedSpriteTexture() override {
        if (texture_ != nullptr) texture_->Release();
    }
    std::uint32_t Width() const override {
        const D3DTexture* texture = Loaded();
        return texture != nullptr ? texture->texture_width : 0;
    }
    std::uint32_t Height() const override {
        const D3DTexture* texture = Loaded();
        return texture != nullptr ? texture->texture_height : 0;
    }
    D3DTexture* DeviceTexture() const override { return Loaded(); }

private:
    // The cached texture, made on the first call; null when the picture
    // does not decode or there is no device. The device's lock, which the
    // texture cache takes too, keeps a second caller waiting for the first.
    D3DTexture* Loaded() const {
        std::lock_guard lock(D3DLock);
        if (tried_) return texture_;
        tried_ = true;
        // The loader's mip level count applies to this load only.
        const std::uint32_t saved = TextureMipLevels;
        TextureMipLevels = static_cast<std::uint32_t>(mip_levels_);
        D3DTexture* texture = nullptr;
        const gpu::Hresult result =
            GetTextureByName(path_.c_str(), &texture, 0, 0, gpu::kFmtUnknown, gpu::Pool::kDefault);
        TextureMipLevels = saved;
        if (result >= 0) texture_ = texture;
        return texture_;
    }

    std::string path_;
    int mip_levels_;
    mutable bool tried_ = false;
    mutable D3DTexture* texture_ = nullptr;
};

class DeviceTextureSource final : public SpriteTextureSource {
public:
    std::shared_ptr<SpriteTexture> LoadTexture(const std::string& path, int mip_levels) override {
        auto texture = std::make_shared<CachedSpriteTexture>(path, mip_levels);
        // A picture that is missing or empty, or one without a device, is
        // loaded at once, which fails the sprite and logs why; any other is
        // read when first needed.
        SFileInfoA info;
        bool from_pack = false;
        if (d3d_app != nullptr && d3d_app->device != nullptr &&
            FindFile(path.c_str(), &info, &from_pack) && info.size != 0)
            return texture;
        if (texture->DeviceTexture() == nullptr) return nullptr;
        return texture;
    }
};

}  // namespace

SpriteTextureSource& DeviceSpriteTextureSource() {
    static DeviceTextureSource source;
    return source;
}
