/*
 * Shows cells of a cursor sheet as the mouse cursor, either through the device's own cursor or as
 * a quad drawn by the frame. load_sheet must succeed first; set_hardware_cursor or
 * set_software_cursor then copies one cell into a plane made on first use, and
 * draw_software_cursor draws the software one. The sheet and planes are raw counted pointers, so
 * release() has to drop them before the device goes. Methods that touch the device or change these
 * pointers hold D3DLock.
 */
#include "graphics/sprites/cursor_graphics.h"

#include <array>
#include <mutex>
#include <string>

#include "app/mouse_cursor.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_plane.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_log.h"
#include "vlib/path_table.h"

namespace vessik::graphic {
namespace {

constexpr gpu::Color kWhite = 0xFFFFFFFFu;

gpu::Device* Device() {
    return d3d_app != nullptr ? d3d_app->device : nullptr;
}

// The top level of a texture's surfaces (null without one).
gpu::Surface* TopLevel(const D3DTexture* texture) {
    if (texture == nullptr || !texture->texture) return nullptr;
    const auto levels = texture->texture->surfaces();
    return levels.empty() ? nullptr : levels.front();
}

class cursor_planes_t final : public app::cursor_graphics_i {
public:
    // The sheet stays in system memory: the cursor planes copy cells from it.
    bool load_sheet(const std::string& picture, bool argb) override {
        std::lock_guard lock(D3DLock);
        // The old sheet goes first, so after a failed load there is no sheet and sheet_loaded()
        // answers false.
        ReleaseSheet();
        const std::string path = CPathTable::Get(path_category::kPicture, picture.c_str());
        D3DTexture* loaded = nullptr;
        // The format follows argb: eight alpha bits with it, a single alpha bit without. The
        // cursor planes are later made in the sheet's format, since UpdateSurface copies between
        // surfaces of equal format.
        if (gpu::Failed(GetTextureByName(path.c_str(), &loaded, D3DTexture::kPrivate, /*usage=*/0,
                                         argb ? gpu::kFmtA8R8G8B8 : gpu::kFmtA1R5G5B5,
                                         gpu::Pool::kSystemMem)))
            return false;
        // A file that is no picture leaves a texture without pixels.
        if (TopLevel(loaded) == nullptr) {
            loaded->Release();
            return false;
        }
        sheet_ = loaded;
        return true;
    }

    bool sheet_loaded() override { return sheet_ != nullptr; }

    bool set_hardware_cursor(int x, int y, int w, int h, int hot_x, int hot_y) override {
        std::lock_guard lock(D3DLock);
        gpu::Device* device = Device();
        if (device == nullptr || sheet_ == nullptr) return false;
        // The plane is made once with this w and h and the sheet's format and is then reused, so
        // cells must keep that size and format until release() drops the plane.
        if (hardware_ == nullptr) {
            hardware_ = NewPlane("HW Cursor");
            const gpu::Hresult made = hardware_->CreateSurface(
                static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), sheet_->format,
                gpu::Pool::kDefault, hardware_->name.c_str());
            if (gpu::Failed(made)) return false;
        }
        if (!CopyCell(x, y, w, h, hardware_->surface.Get())) return false;
        const gpu::Hresult set = device->SetCursorProperties(static_cast<std::uint32_t>(hot_x),
                                                             static_cast<std::uint32_t>(hot_y),
                                                             hardware_->surface.Get());
        if (gpu::Failed(set)) {
            LogDeviceResult("D3DDevice::SetCursorProperties", set);
            return false;
        }
        return true;
    }

    bool set_software_cursor(int x, int y, int w, int h) override {
        std::lock_guard lock(D3DLock);
        if (Device() == nullptr || sheet_ == nullptr) return false;
        if (software_ == nullptr) {
            software_ = NewPlane("SW Cursor");
            const gpu::Hresult made = software_->CreateTexture(
                static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), /*usage=*/0,
                sheet_->format, /*adopt_size=*/true);
            if (gpu::Failed(made)) return false;
        }
        return CopyCell(x, y, w, h, TopLevel(software_->texture));
    }

    bool software_plane_exists() override { return software_ != nullptr; }

    void draw_software_cursor(int x, int y) override {
        std::lock_guard lock(D3DLock);
        if (software_ == nullptr || software_->texture == nullptr) return;
        // x and y are the top left corner, with no hot spot taken off here. A 32 by 32 plane at
        // (100, 50) reaches to (132, 82).
        const gpu::Rect dest{x, y, x + software_->width, y + software_->height};
        const gpu::Rect source{0, 0, software_->width, software_->height};
        software_->texture->DrawQuadRect(dest, &source, kWhite, /*rotation=*/0);
    }

    void release() override {
        std::lock_guard lock(D3DLock);
        if (software_ != nullptr) software_->Release();
        software_ = nullptr;
        if (hardware_ != nullptr) {
            // The device's cursor showed this plane's picture: it goes with it.
            if (gpu::Device* device = Device()) device->ShowCursor(0);
            hardware_->Release();
        }
        hardware_ = nullptr;
        ReleaseSheet();
    }

private:
    static D3DPlane* NewPlane(const char* name) {
        auto* plane = new D3DPlane();
        plane->SetName(name);
        return plane;
    }

    void ReleaseSheet() {
        if (sheet_ != nullptr) sheet_->Release();
        sheet_ = nullptr;
    }

    // Copies the sheet's cell (x, y, w, h) to the top left of `target`.
    bool CopyCell(int x, int y, int w, int h, gpu::Surface* target) {
        // Right and bottom are exclusive: the cell at x 32, y 0 of size 32 by 32 becomes (32, 0,
        // 64, 32). The callers hold the lock and have checked the device and the sheet, so neither
        // is tested again.
        const gpu::Rect cell{x, y, x + w, y + h};
        const std::array<std::int32_t, 2> origin{0, 0};
        // A null target counts as an invalid call, so a plane without a surface is logged and
        // refused like a failed copy.
        const gpu::Hresult copied =
            target != nullptr ? Device()->UpdateSurface(TopLevel(sheet_), &cell, target, &origin)
                              : gpu::kErrInvalidCall;
        if (gpu::Failed(copied)) {
            LogDeviceResult("D3DDevice::UpdateSurface", copied);
            return false;
        }
        return true;
    }

    D3DTexture* sheet_ = nullptr;
    D3DPlane* hardware_ = nullptr;
    D3DPlane* software_ = nullptr;
};

cursor_planes_t planes;

}  // namespace

void register_cursor_graphics() {
    app::set_cursor_graphics(&planes);
}

void unregister_cursor_graphics() {
    // Runs while the device still exists, because release() hides the device's cursor; only then
    // does the shell lose the pointer.
    planes.release();
    app::set_cursor_graphics(nullptr);
}

}  // namespace vessik::graphic
