/*
 * Loads a picture as a shared texture and describes it as a square grid of icons that a font can
 * use in place of the global set.
 */
#include "graphics/text/font_user_icon.h"

#include <algorithm>
#include <mutex>

#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"

CellTexture LoadCellTexture(const char* path, std::int32_t n) {
    D3DTexture* texture = nullptr;
    if (path == nullptr || *path == '\0' ||
        gpu::Failed(
            GetTextureByName(path, &texture, 0, 0, gpu::kFmtUnknown, gpu::Pool::kManaged)) ||
        texture == nullptr)
        return {};
    // The last owner may let go anywhere, so the deleter takes the device lock itself before
    // releasing.
    std::shared_ptr<D3DTexture> held(texture, [](D3DTexture* t) {
        std::lock_guard lock(D3DLock);
        t->Release();
    });
    return {std::move(held), std::max<std::int32_t>(n, 1)};
}

D3DFont_UserIcon::D3DFont_UserIcon(CellTexture sheet) : sheet_(std::move(sheet)) {
    const std::int32_t cells = std::max<std::int32_t>(sheet_.cells, 1);
    const std::int32_t width =
        sheet_.texture ? static_cast<std::int32_t>(sheet_.texture->image_width) : 0;
    icons_.columns = icons_.rows = cells;
    // `cells` is at least 1, so the division is defined. A 256-pixel sheet with 16 cells gives 16.
    icons_.cell_size = width / cells;
    icons_.loaded = sheet_.texture != nullptr;
    // The plain pointer stays valid because sheet_ shares ownership.
    icons_.texture = sheet_.texture.get();
}
