// Sprite loader services over the file layer and the texture cache.
#include "graphics/sprite_services.h"

#include <memory>
#include <string>

#include "app/settings_values.h"
#include "graphics/d3d_texture.h"
#include "vlib/file_access.h"
#include "vlib/path_table.h"

namespace {

// A texture-cache reference held for a sprite file.
class CachedSpriteTexture : public SpriteTexture {
public:
    // Takes over the caller's reference without adding one. The pointer must not be null, as the
    // destructor and the size getters use it unchecked.
    explicit CachedSpriteTexture(D3DTexture* texture) : texture_(texture) {}
    ~CachedSpriteTexture() override { texture_->Release(); }
    std::uint32_t Width() const override { return texture_->texture_width; }
    std::uint32_t Height() const override { return texture_->texture_height; }
    D3DTexture* DeviceTexture() const override { return texture_; }

private:
    D3DTexture* texture_;
};

}  // namespace

SpriteLoaderServices DeviceSpriteLoaderServices() {
    SpriteLoaderServices services;
    services.sprite_path = [](std::string_view name) {
        // A string_view need not end in a zero, so the name is copied before its c_str() is passed
        // on; the result is copied too, so the caller owns its path.
        return std::string(CPathTable::Get(path_category::kSprite, std::string(name).c_str()));
    };
    services.read_file = [](const std::string& path) { return LoadWholeFile(path.c_str()); };
    services.load_texture = [](const std::string& path,
                               int mip_levels) -> std::shared_ptr<SpriteTexture> {
        // The loader's mip level count applies to this load only.
        const std::uint32_t saved = TextureMipLevels;
        // The count travels in a global, so it is set just before the lookup and put back before
        // the result is checked, which restores it on failure as well.
        TextureMipLevels = static_cast<std::uint32_t>(mip_levels);
        D3DTexture* texture = nullptr;
        const gpu::Hresult result =
            GetTextureByName(path.c_str(), &texture, 0, 0, gpu::kFmtUnknown, gpu::Pool::kDefault);
        TextureMipLevels = saved;
        // Either sign of failure yields null, so a wrapper is never built around a null texture.
        if (result < 0 || texture == nullptr) return nullptr;
        return std::make_shared<CachedSpriteTexture>(texture);
    };
    // Read at each call, so a changed setting is seen without building the services again.
    services.mip_map = [] { return settings_values().MipMap != 0; };
    return services;
}
