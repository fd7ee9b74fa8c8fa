/*
 * Wraps a texture cache lookup in a shared pointer whose deleter gives the reference back, with
 * the device lock held at both ends.
 */
#include "figure/shared_texture.h"

#include <mutex>

#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"

namespace vessik::puppet {

std::shared_ptr<D3DTexture> load_shared_texture(const std::string& path) {
    if (path.empty()) return nullptr;
    std::lock_guard lock(D3DLock);
    D3DTexture* texture = nullptr;
    if (gpu::Failed(GetTextureByName(path.c_str(), &texture, 0, /*usage=*/0, gpu::kFmtUnknown,
                                     gpu::Pool::kManaged)) ||
        texture == nullptr)
        return nullptr;
    return std::shared_ptr<D3DTexture>(texture, [](D3DTexture* t) {
        // The last holder lets go outside the load's lock, so the deleter locks again.
        std::lock_guard release_lock(D3DLock);
        t->Release();
    });
}

}  // namespace vessik::puppet
