#include "app/frame_hooks.h"

namespace app {
namespace {

frame_device_i* g_device = nullptr;
win::Hwnd g_main_window = nullptr;

}  // namespace

void set_frame_device(frame_device_i* device) {
    g_device = device;
}
frame_device_i* frame_device() {
    return g_device;
}

frame_layers_t& frame_layers() {
    static frame_layers_t layers;
    return layers;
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

void reset_frame_hooks_for_testing() {
    g_device = nullptr;
    g_main_window = nullptr;
    frame_layers() = {};
    content_rect() = {};
}

}  // namespace app
