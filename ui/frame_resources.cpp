/*
 * Loads the frame pictures and the metrics bytes that the frame styles share. Pictures are cached
 * through weak pointers, so the cache keeps no texture alive and a call after the last release
 * loads the picture again. The metrics are read on first use and then kept, and MetricAt picks
 * single integers out of those bytes.
 */
#include "ui/frame_resources.h"

#include <mutex>
#include <string>

#include "core/log.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "vlib/file_access.h"
#include "vlib/path_table.h"

namespace menu2 {
namespace {

std::array<std::weak_ptr<D3DTexture>, kFrameImages>& FrameImages() {
    static std::array<std::weak_ptr<D3DTexture>, kFrameImages> images;
    return images;
}

struct metrics_state_t {
    bool read = false;
    frame_metrics_t bytes{};
};
metrics_state_t& Metrics() {
    static metrics_state_t state;
    return state;
}

}  // namespace

std::shared_ptr<D3DTexture> GetFrameImage(int index) {
    if (index < 0 || index >= kFrameImages) return nullptr;
    std::lock_guard lock(D3DLock);
    std::weak_ptr<D3DTexture>& slot = FrameImages()[static_cast<std::size_t>(index)];
    if (std::shared_ptr<D3DTexture> held = slot.lock()) return held;
    const std::string name = "frame" + std::to_string(index);
    const std::string path = CPathTable::Get(path_category::kPicture, name.c_str());
    if (path.empty()) return nullptr;
    // Menu pictures load without mip levels.
    const std::uint32_t mip_levels = TextureMipLevels;
    // The mip setting is a global, so it is changed only around this one load and put back before
    // the result is checked; a failed load restores it too. A stored 0 comes back as 1.
    TextureMipLevels = 1;
    D3DTexture* texture = nullptr;
    const gpu::Hresult hr =
        GetTextureByName(path.c_str(), &texture, 0, 0, gpu::kFmtUnknown, gpu::Pool::kManaged);
    TextureMipLevels = mip_levels == 0 ? 1 : mip_levels;
    if (gpu::Failed(hr) || texture == nullptr) return nullptr;
    // The deleter takes D3DLock itself, because the last holder may let go long after this
    // function's own lock has ended.
    std::shared_ptr<D3DTexture> held(texture, [](D3DTexture* t) {
        std::lock_guard lock(D3DLock);
        t->Release();
    });
    slot = held;
    return held;
}

picture_size_t LogicalSize(const D3DTexture* texture) {
    if (texture == nullptr) return {};
    return {static_cast<float>(texture->image_width), static_cast<float>(texture->image_height)};
}

std::optional<std::vector<std::uint8_t>> ReadFrameMetricsFile() {
    const std::string path = CPathTable::Get(path_category::kData, "mainFrame");
    if (path.empty()) return std::nullopt;
    return LoadWholeFile(path.c_str());
}

const frame_metrics_t& FrameMetrics() {
    metrics_state_t& state = Metrics();
    if (state.read) return state.bytes;
    // Set before the read, so a missing or wrong-sized file is tried once and the zero metrics
    // stay.
    state.read = true;
    const std::optional<std::vector<std::uint8_t>> bytes = ReadFrameMetricsFile();
    if (!bytes) return state.bytes;
    if (bytes->size() != kFrameMetricsSize) {
        log_printf("error: mainFrame size error. %d != %d", static_cast<int>(kFrameMetricsSize),
                   static_cast<int>(bytes->size()));
        return state.bytes;
    }
    std::copy(bytes->begin(), bytes->end(), state.bytes.begin());
    return state.bytes;
}

std::int32_t MetricAt(const frame_metrics_t& metrics, std::size_t offset) {
    // The last offset that fits is 60, since 60 + 4 = 64; from 61 on the result is 0 instead of a
    // read past the array.
    if (offset + 4 > metrics.size()) return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(metrics[offset]) |
                                     (static_cast<std::uint32_t>(metrics[offset + 1]) << 8) |
                                     (static_cast<std::uint32_t>(metrics[offset + 2]) << 16) |
                                     (static_cast<std::uint32_t>(metrics[offset + 3]) << 24));
}

void reset_frame_resources_for_testing() {
    Metrics() = {};
    for (std::weak_ptr<D3DTexture>& image : FrameImages()) image.reset();
}

}  // namespace menu2
