/*
 * Loads a texture on first demand and keeps the outcome: ensure_loaded runs the subclass's load
 * once, the size getters read the texture it stored, and the destructor gives back its reference
 * under D3DLock.
 */
#include "graphics/device/file_texture.h"

#include "app/settings_values.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"

namespace vessik::graphic {

texture_t::~texture_t() {
    if (texture_ == nullptr) return;
    std::lock_guard lock(D3DLock);
    texture_->Release();
}

bool texture_t::ensure_loaded() {
    if (state_ == 0) {
        texture_ = load();
        state_ = texture_ != nullptr ? 1 : -1;
    }
    return state_ == 1;
}

std::uint32_t texture_t::surface_width() const {
    return texture_ != nullptr ? texture_->texture_width : 0;
}
std::uint32_t texture_t::surface_height() const {
    return texture_ != nullptr ? texture_->texture_height : 0;
}
std::uint32_t texture_t::picture_width() const {
    return texture_ != nullptr ? texture_->image_width : 0;
}
std::uint32_t texture_t::picture_height() const {
    return texture_ != nullptr ? texture_->image_height : 0;
}

file_texture_t::file_texture_t(std::string path, std::uint32_t mip_levels)
    : path_(std::move(path)), mip_levels_(mip_levels) {}

D3DTexture* file_texture_t::load() {
    if (path_.empty()) return nullptr;
    std::lock_guard lock(texture_load_lock());
    const std::uint32_t saved = TextureMipLevels;
    // The mip count reaches GetTextureByName through this global. The saved value goes back before
    // the result is checked, so a failed load restores it too.
    TextureMipLevels = settings_values().MipMap != 0 ? mip_levels_ : 1;
    D3DTexture* texture = nullptr;
    const gpu::Hresult hr =
        GetTextureByName(path_.c_str(), &texture, 0, 0, gpu::kFmtUnknown, gpu::Pool::kManaged);
    TextureMipLevels = saved;
    return gpu::Succeeded(hr) ? texture : nullptr;
}

std::recursive_mutex& texture_load_lock() {
    // Recursive, so a thread that already holds the lock can still enter load.
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace vessik::graphic
