// The radar of a floor: a picture of the whole raster (floor cells filled,
// walls outlined) and the open-map mask of what the party explored, both
// A4R4G4B4 textures drawn with colour fills only, backed up so that they
// survive a device reset, and remade from the marks after one.
#include <algorithm>
#include <climits>

#include "app/frame_hooks.h"
#include "dungeon/rogue_map.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_log.h"

namespace vessik::ROGUE {

namespace {

// Paints the floor's raster into one texture and what the party has explored into a second of the
// same size, then draws the first modulated by the second. CreateRadar builds both and fixes the
// pixels per cell that the other methods use; MarkVisited and RedrawOpenMap paint the mask from
// the marks in the cells. Those marks are the lasting record: the textures are dropped when the
// device goes, and OnDeviceLost builds them again from cells and marks. A null open_map_ means no
// mask is kept, and the picture is then drawn whole.
constexpr std::int32_t kDefaultCellSize = 8;
constexpr gpu::Color kClear = 0x00000000;
constexpr gpu::Color kGrey = 0xFF606060;
constexpr gpu::Color kWhite = 0xFFFFFFFF;
constexpr gpu::Color kFloor = 0xFF4040FF;
// Opaque but nearly black, and black once stored in four bits a channel. Under the modulate in
// DrawRadar a visited cell thus darkens the picture, kWhite lets it through unchanged and kClear
// brings its alpha to zero.
constexpr gpu::Color kVisited = 0xFF010101;
constexpr gpu::Color kRadarTint = 0x9CFFFFFF;

// The right and bottom edges are exclusive, so cell x at s pixels a cell covers x * s up to (x +
// 1) * s and neighbouring cells do not overlap.
void fill(D3DTexture* texture, std::int32_t left, std::int32_t top, std::int32_t right,
          std::int32_t bottom, gpu::Color colour) {
    const gpu::Rect rect{left, top, right, bottom};
    texture->ColorFill(&rect, colour);
}

// A new texture has no defined contents, so it is cleared before anyone paints on it. Default-pool
// resources must be released before a Direct3D device reset, which is why OnDeviceLost drops and
// remakes them.
gpu::Hresult make_texture(D3DTexture** out, std::int32_t width, std::int32_t height) {
    const gpu::Hresult hr = CreateEmptyTexture(out, static_cast<std::uint32_t>(width),
                                               static_cast<std::uint32_t>(height), 0,
                                               gpu::kFmtA4R4G4B4, gpu::Pool::kDefault);
    if (gpu::Succeeded(hr)) (*out)->ColorFill(nullptr, kClear);
    return hr;
}

}  // namespace

// Nulling the pointers makes a second call harmless and lets the other methods test for a missing
// texture. radar_cell_size and open_map_wanted are left alone, because OnDeviceLost needs them to
// rebuild the same pair.
void CRogueMap::ReleaseTextures() {
    if (radar_) radar_->Release();
    if (open_map_) open_map_->Release();
    radar_ = nullptr;
    open_map_ = nullptr;
}

// Calling it again replaces the earlier textures. The open map comes out blank even if cells
// already carry marks; RedrawOpenMap must follow to show them.
bool CRogueMap::CreateRadar(std::int32_t cell_size, bool wanted) {
    ReleaseTextures();
    // Both settings are stored before anything can fail, so a later device reset can retry with
    // the same values.
    open_map_wanted = wanted;
    radar_cell_size = cell_size <= 0 ? kDefaultCellSize : cell_size;
    const std::int32_t s = radar_cell_size;
    if (gpu::Failed(make_texture(&radar_, width * s, height * s))) return false;
    if (wanted && gpu::Failed(make_texture(&open_map_, width * s, height * s))) return false;

    const auto wall = [this](std::int32_t x, std::int32_t y) {
        return cells[std::size_t(x + y * width)].kind == stratum::kWall;
    };
    // The bands of a wall cell facing its floor neighbours, `depth` pixels
    // deep: a whole side along an edge neighbour, a corner square towards a
    // diagonal one.
    const auto outline = [&](std::int32_t x, std::int32_t y, std::int32_t depth,
                             gpu::Color colour) {
        const std::int32_t l = x * s, t = y * s, r = l + s, b = t + s;
        for (std::int32_t dy = -1; dy <= 1; ++dy) {
            for (std::int32_t dx = -1; dx <= 1; ++dx) {
                const std::int32_t nx = x + dx, ny = y + dy;
                // Neighbours outside the raster count as no floor, so walls on the rim get no line
                // along the outer edge.
                if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= width || ny >= height ||
                    wall(nx, ny))
                    continue;
                // With s = 8, cell (2, 1) spans x 16 to 24 and y 8 to 16. A floor cell to its east
                // at depth 3 gives x 21 to 24 over the full height; one to the north-east gives
                // only the square x 21 to 24, y 8 to 11.
                const std::int32_t x0 = dx < 0 ? l : dx > 0 ? r - depth : l;
                const std::int32_t x1 = dx < 0 ? l + depth : dx > 0 ? r : r;
                const std::int32_t y0 = dy < 0 ? t : dy > 0 ? b - depth : t;
                const std::int32_t y1 = dy < 0 ? t + depth : dy > 0 ? b : b;
                fill(radar_, x0, y0, x1, y1, colour);
            }
        }
    };
    // The grey bands must be down before the white ones, or the grey of one side would cover the
    // white of another in the same cell. White is one pixel shallower, so at s = 8 an east side
    // keeps grey at pixel 5 of the cell and white at 6 and 7. The rest of the wall stays clear.
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            if (wall(x, y)) outline(x, y, 3, kGrey);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            if (wall(x, y))
                outline(x, y, 2, kWhite);
            else
                fill(radar_, x * s, y * s, (x + 1) * s, (y + 1) * s, kFloor);
        }
    }
    radar_->SetName("RadarMap");
    if (open_map_) open_map_->SetName("OpenMap");
    // The backup comes after the last fill so that it takes the finished picture.
    radar_->Backup();
    if (open_map_) open_map_->Backup();
    return true;
}

// Only ever adds white, so the caller has to lay down kVisited or clear first, and must have
// checked that open_map_ exists. A cell turns white if it was stepped on, or if it is a wall with
// a marked cell among its eight neighbours; a floor cell merely visited keeps its dark fill.
void CRogueMap::PaintOpenMapCell(std::int32_t x, std::int32_t y) {
    const std::int32_t s = radar_cell_size;
    const stratum::cell_t& cell = cells[std::size_t(x + y * width)];
    bool white = (cell.marks & stratum::kMarkStepped) != 0;
    if (!white && cell.kind == stratum::kWall) {
        for (std::int32_t dy = -1; dy <= 1 && !white; ++dy) {
            for (std::int32_t dx = -1; dx <= 1 && !white; ++dx) {
                const std::int32_t nx = x + dx, ny = y + dy;
                if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= width || ny >= height)
                    continue;
                white = cells[std::size_t(nx + ny * width)].marks != 0;
            }
        }
    }
    if (white) fill(open_map_, x * s, y * s, (x + 1) * s, (y + 1) * s, kWhite);
}

void CRogueMap::RedrawOpenMap() {
    if (!open_map_) return;
    const std::int32_t s = radar_cell_size;
    open_map_->ColorFill(nullptr, kClear);
    // The dark fill goes over the whole raster before any white, since it would otherwise blot out
    // the stepped cells and lit walls.
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            if (cells[std::size_t(x + y * width)].marks &
                (stratum::kMarkVisited | stratum::kMarkRevealed))
                fill(open_map_, x * s, y * s, (x + 1) * s, (y + 1) * s, kVisited);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) PaintOpenMapCell(x, y);
}

// The marks in the cells stay, so RedrawOpenMap can bring the mask back.
void CRogueMap::ClearOpenMap() {
    if (open_map_) open_map_->ColorFill(nullptr, kClear);
}

// The bounds are cells and inclusive at both ends. Marks are set even when there is no open map,
// so a mask made later can still be painted from them.
void CRogueMap::MarkVisited(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    for (std::int32_t y = std::max(y0, 0); y <= std::min(y1, height - 1); ++y)
        for (std::int32_t x = std::max(x0, 0); x <= std::min(x1, width - 1); ++x)
            cells[std::size_t(x + y * width)].marks |= stratum::kMarkVisited;
    if (!open_map_) return;
    // The unclipped rectangle in pixels, held inside the texture.
    const auto pixel = [this](std::int32_t c) {
        // The product is taken in 64 bits because a rectangle reaching far past the floor could
        // overflow 32; the clamp makes the cast back fit.
        const std::int64_t p = std::int64_t{c} * radar_cell_size;
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(p, -1, INT32_MAX / 2));
    };
    fill(open_map_, pixel(x0), pixel(y0), pixel(std::int64_t{x1} + 1 > INT32_MAX ? x1 : x1 + 1),
         pixel(std::int64_t{y1} + 1 > INT32_MAX ? y1 : y1 + 1), kVisited);
    // The fill has just darkened stepped cells inside the rectangle, so they are whitened again.
    // The area is one cell wider on each side because walls there may now have a marked neighbour:
    // visiting columns 4 to 6 repaints 3 to 7.
    for (std::int32_t y = std::max(y0 - 1, 0); y <= std::min(y1 + 1, height - 1); ++y)
        for (std::int32_t x = std::max(x0 - 1, 0); x <= std::min(x1 + 1, width - 1); ++x)
            PaintOpenMapCell(x, y);
}

void CRogueMap::DrawRadar(float cell_pixels, std::uint8_t where) {
    if (!radar_) return;
    placement = where;
    // Converts texture pixels to screen pixels. The divisor cannot be zero here, as CreateRadar
    // sets a positive cell size before radar_ exists.
    scale =
        cell_pixels * static_cast<float>(app::screen_scale()) / static_cast<float>(radar_cell_size);
    drawn_width = static_cast<float>(radar_->texture_width) * scale;
    drawn_height = static_cast<float>(radar_->texture_height) * scale;
    const app::content_rect_t& area = app::content_rect();
    // The free space is divided by where + 1. In an area 800 wide with a radar of 200, 0 gives
    // left = 600 (flush right), 1 gives 300 (centred) and 2 gives 200. The same rule places it
    // vertically.
    const float divisor = static_cast<float>(where) + 1.0f;
    const float left = static_cast<float>(area.left) +
                       (static_cast<float>(area.right - area.left) - drawn_width) / divisor;
    const float top = static_cast<float>(area.top) +
                      (static_cast<float>(area.bottom - area.top) - drawn_height) / divisor;
    gpu::Device* device = d3d_app ? d3d_app->device : nullptr;
    const bool masked = open_map_ != nullptr && device != nullptr;
    // Stage 1 multiplies the mask into the radar's colour and alpha. It reads coordinate set 0,
    // the radar's own, and the two line up because both textures have the same size.
    if (masked) {
        device->SetTextureStageState(1, gpu::kTssColorOp, gpu::kTopModulate);
        device->SetTextureStageState(1, gpu::kTssAlphaOp, gpu::kTopModulate);
        device->SetTextureStageState(1, gpu::kTssTexCoordIndex, 0);
        const gpu::Hresult hr = device->SetTexture(1, open_map_->texture.Get());
        if (gpu::Failed(hr)) LogDeviceResult("D3D_SetTexture", hr);
    }
    radar_->DrawQuad({left, top, left + drawn_width, top + drawn_height}, nullptr, kRadarTint,
                     0.0f);
    // Stage 1 is shared device state: left on, the mask would also be multiplied into whatever is
    // drawn next.
    if (masked) {
        device->SetTextureStageState(1, gpu::kTssColorOp, gpu::kTopDisable);
        device->SetTextureStageState(1, gpu::kTssAlphaOp, gpu::kTopDisable);
        device->SetTextureStageState(1, gpu::kTssTexCoordIndex, 1);
        const gpu::Hresult hr = device->SetTexture(1, nullptr);
        if (gpu::Failed(hr)) LogDeviceResult("D3D_SetTexture", hr);
    }
}

// Phase 0 releases the textures and any other phase rebuilds them. data must be the map itself,
// and it has to outlive the callback's registration. A map with no positive radar_cell_size is
// left without textures.
void CRogueMap::OnDeviceLost(int phase, int /*success*/, void* data) {
    auto* map = static_cast<CRogueMap*>(data);
    if (phase == 0) {
        map->ReleaseTextures();
        return;
    }
    if (map->radar_cell_size > 0 && map->CreateRadar(map->radar_cell_size, map->open_map_wanted))
        map->RedrawOpenMap();
}

}  // namespace vessik::ROGUE
