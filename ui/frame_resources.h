// What every frame style shares: the six frame pictures "frame0" to "frame5",
// held only while some style uses them, and the 64-byte frame metrics of
// "mainFrame", read once.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class D3DTexture;

namespace menu2 {

inline constexpr int kFrameImages = 6;

// Frame picture i (0..5), loaded from the pictures when no style holds it
// any more; empty when it cannot be loaded. The last holder's release drops
// the texture.
std::shared_ptr<D3DTexture> GetFrameImage(int index);

// The logical size of a picture (0 x 0 for none).
struct picture_size_t {
    float width = 0, height = 0;
};
picture_size_t LogicalSize(const D3DTexture* texture);

inline constexpr std::size_t kFrameMetricsSize = 64;
using frame_metrics_t = std::array<std::uint8_t, kFrameMetricsSize>;

// The bytes of the "mainFrame" data file (its size as read), or nothing when
// there is none. The two menu systems apply their own size rule to it.
std::optional<std::vector<std::uint8_t>> ReadFrameMetricsFile();

// The metrics of the menu styles, read once: a file of any size but 64 is
// logged as "error: mainFrame size error. 64 != <size>" and, like a missing
// one, leaves every metric 0.
const frame_metrics_t& FrameMetrics();
// The little-endian 32-bit integer at a byte offset of the metrics.
std::int32_t MetricAt(const frame_metrics_t& metrics, std::size_t offset);

void reset_frame_resources_for_testing();

}  // namespace menu2
