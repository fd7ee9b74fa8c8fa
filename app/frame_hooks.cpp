#include "app/frame_hooks.h"

#include <array>

namespace app {
namespace {

class empty_layer_t final : public frame_layer_i {
public:
    void advance(double) override {}
    void draw() override {}
};

empty_layer_t empty_layer;
vessik::core::seam_t<frame_device_i> device_seam{"frame device"};
// Indexed by the value of frame_layer_kind, so the order here must match the enum: planes is 1 and
// finds the plane layer. A new kind needs an entry here and a larger kFrameLayerKinds.
std::array<vessik::core::seam_t<frame_layer_i>, kFrameLayerKinds> layer_seams{{
    vessik::core::seam_t<frame_layer_i>{"sprite layer", &empty_layer},
    vessik::core::seam_t<frame_layer_i>{"plane layer", &empty_layer},
    vessik::core::seam_t<frame_layer_i>{"menu layer", &empty_layer},
    vessik::core::seam_t<frame_layer_i>{"balloon layer", &empty_layer},
}};
win::Hwnd g_main_window = nullptr;

}  // namespace

void set_frame_device(frame_device_i* device) {
    device_seam.set(device);
}
frame_device_i* frame_device() {
    return device_seam.get();
}
const vessik::core::seam_base_t& frame_device_seam() {
    return device_seam;
}

void set_frame_layer(frame_layer_kind kind, frame_layer_i* layer) {
    layer_seams[static_cast<std::size_t>(kind)].set(layer);
}
frame_layer_i& frame_layer(frame_layer_kind kind) {
    return *layer_seams[static_cast<std::size_t>(kind)].get();
}
const vessik::core::seam_base_t& frame_layer_seam(frame_layer_kind kind) {
    return layer_seams[static_cast<std::size_t>(kind)];
}

void set_main_window(win::Hwnd window) {
    g_main_window = window;
}
win::Hwnd main_window() {
    return g_main_window;
}

content_rect_t& content_rect() {
    static content_rect_t rect;
    return rect;
}

double& screen_scale() {
    static double scale = 1.0;
    return scale;
}

void reset_frame_hooks_for_testing() {
    device_seam.set(nullptr);
    for (auto& seam : layer_seams) seam.set(nullptr);
    g_main_window = nullptr;
    content_rect() = {};
    screen_scale() = 1.0;
}

}  // namespace app
