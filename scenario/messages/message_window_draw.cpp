// The message windows' drawing.
#include "scenario/messages/message_window_draw.h"

#include <algorithm>
#include <array>

#include "app/settings_values.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_plane.h"
#include "graphics/device/device_state_records.h"
#include "graphics/sprites/sprite_player.h"
#include "scenario/messages/backlog.h"
#include "scenario/messages/button_bar.h"
#include "scenario/messages/message_face.h"
#include "scenario/messages/message_fade.h"
#include "scenario/messages/message_text_layer.h"
#include "scenario/messages/message_window.h"
#include "scenario/player/screen_draw_state.h"
#include "scenario/player/system_flags.h"
#include "script/script_hooks.h"
#include "vlib/path_table.h"

namespace {

constexpr int kMultiMessageFlag = 19;
constexpr std::int32_t kShowing = 2;
constexpr std::int32_t kDrawPointUnset = 2147483647;
constexpr const char* kDefaultBackground = "MsgBack.png";
// The background plane's update kind: the window colour at the fade.
constexpr std::uintptr_t kFrameColourKind = 5;

gpu::Device* Device() {
    return d3d_app != nullptr ? d3d_app->device : nullptr;
}

// The window's fade share: 0 in place, 1 gone.
float FadeShare() {
    // A timer of 0 means that no fade is running: a showing window then gives 0 and one in another
    // state 1. With the timer at a quarter of the fade time the answers are 0.25 and 0.75.
    const float f = message_fade_timer() / kMessageFadeSeconds;
    return message_window(current_message_window()).state == kShowing ? f : 1.0f - f;
}

void ReleasePlane(D3DPlane*& plane) {
    if (plane != nullptr) plane->Release();
    plane = nullptr;
}

// Makes the current window's background picture plane when it has none;
// a picture that cannot be loaded is not asked for again.
void EnsureBackground(int index) {
    message_window_t& window = message_window(index);
    D3DPlane*& plane = message_text_layer(index).planes[kFramePlane];
    const std::string name =
        window.background_name.empty() ? kDefaultBackground : window.background_name;
    // The default name has replaced an empty one, so there is a first character to read. A plane
    // left from an earlier name is dropped here.
    if (name.front() == '*') {
        ReleasePlane(plane);
        return;
    }
    // `index` must be the current window, since EnsureMessageFrame works on that one. It also
    // supplies the layout used below, and a window without a frame gets no new background picture.
    if (plane != nullptr || name == window.missing_background || !EnsureMessageFrame()) return;
    if (gpu::Failed(CreatePlaneFromFile(CPathTable::Get(path_category::kSprite, name.c_str()),
                                        &plane, /*as_texture=*/true, 0, 0, gpu::kFmtUnknown,
                                        gpu::Pool::kManaged))) {
        ReleasePlane(plane);
        // Remembering the name rather than a flag lets a changed background name be tried again.
        window.missing_background = name;
        return;
    }
    const message_geometry_t geometry = CurrentMessageGeometry();
    const auto scale = static_cast<float>(geometry.scale);
    plane->scale[0] = plane->scale[1] = scale;
    if (geometry.scale != 1.0) plane->filter = gpu::kTexFLinear;
    // A single negative coordinate still counts as a real position. By default the picture's
    // bottom edge rests on the window's base: a height of 200 at scale 0.8 on a base of 768 gives
    // y 608.
    if (window.frame_plane.x < 0 && window.frame_plane.y < 0) {
        plane->position[0] = static_cast<float>(geometry.left);
        plane->position[1] = static_cast<float>(MessageWindowBase(index, geometry)) -
                             static_cast<float>(plane->height) * scale;
    } else {
        plane->position[0] = static_cast<float>(window.frame_plane.x);
        plane->position[1] = static_cast<float>(window.frame_plane.y);
    }
    plane->update = MessagePlaneUpdate;
    plane->update_data = reinterpret_cast<void*>(kFrameColourKind);
    plane->flags |= D3DPlane::kTransformPending;
    plane->Update(0);
}

// Draws a plane at `at` (x, y) when given, putting its place back after.
void DrawPlaneAt(D3DPlane* plane, const float* at) {
    if (plane == nullptr) return;
    const float x = plane->position[0];
    const float y = plane->position[1];
    const float z = plane->position[2];
    if (at != nullptr) {
        plane->position[0] = at[0];
        plane->position[1] = at[1];
        plane->position[2] = 0;
        // Raised for the borrowed place and again for the plane's own, because a changed position
        // has to reach the transform both times.
        plane->flags |= D3DPlane::kTransformPending;
    }
    plane->Draw(/*set_blending=*/true);
    if (at != nullptr) {
        plane->position[0] = x;
        plane->position[1] = y;
        plane->position[2] = z;
        plane->flags |= D3DPlane::kTransformPending;
    }
}

// The text planes of a drawn window: the window that is not current is
// dimmed; the scripts' draw point moves the text there.
void DrawText(int index, int current) {
    gpu::Device* device = Device();
    message_text_layer_t& layer = message_text_layer(index);
    if (device == nullptr || layer.texture == nullptr) return;
    // During a fade the planes are shifted by an offset that need not be whole pixels, so sampling
    // is linear; at rest, point sampling keeps the glyph pixels sharp.
    const std::uint32_t filter = message_fade_timer() != 0 ? gpu::kTexFLinear : gpu::kTexFPoint;
    device->SetSamplerState(0, gpu::kSampMinFilter, filter);
    device->SetSamplerState(0, gpu::kSampMagFilter, filter);
    D3DPlane* word = layer.planes[kWordPlane];
    const std::uint32_t colour = word != nullptr ? word->colour : 0;
    if (word != nullptr && index != current) {
        // Halves each colour channel and keeps alpha; the 7F mask removes the bit that the shift
        // pushes into the next channel down. 0xFFC08040 becomes 0xFF604020.
        word->colour = (colour & 0xFF000000u) | (colour >> 1 & 0x007F7F7Fu);
        word->flags |= D3DPlane::kColourPending;
    }
    const script_hooks::text_settings_t& settings = script_hooks::text_settings();
    if (settings.draw_x != kDrawPointUnset) {
        const message_geometry_t geometry = CurrentMessageGeometry();
        const double s = geometry.scale;
        const std::int32_t f = geometry.font_size();
        const auto quarter = static_cast<std::int32_t>(0.25 * s);
        // At scale 1 with font size 27 and a content rectangle starting at 0, 0, a draw point of
        // 100, 200 puts the text at x 100 and y 200 - 108 / 9 = 188, and the shadow at 102, 190.
        // `quarter` is cut to 0 below a scale of 4.
        const float at[2] = {
            static_cast<float>(static_cast<std::int32_t>(settings.draw_x * s + geometry.left) -
                               quarter),
            static_cast<float>(static_cast<std::int32_t>(settings.draw_y * s + geometry.top) -
                               (4 * f) / 9 - quarter)};
        const float shadow[2] = {at[0] + 2, at[1] + 2};
        DrawPlaneAt(layer.planes[kShadowPlane], shadow);
        DrawPlaneAt(layer.planes[kMaskPlane], at);
        DrawPlaneAt(word, at);
    } else {
        // The word plane goes last: drawn later, the mask would darken the glyphs already added.
        for (const int slot : {kShadowPlane, kMaskPlane, kWordPlane})
            DrawPlaneAt(layer.planes[static_cast<std::size_t>(slot)], nullptr);
    }
    // Without this the halved colour would remain in the plane, and another draw before the next
    // update would halve it again.
    if (word != nullptr) {
        word->colour = colour;
        word->flags |= D3DPlane::kColourPending;
    }
}

// The speaker's face beside a window whose lines show, its picture edges
// clamped.
void DrawFace(int index) {
    D3DPlane* face = message_face(index).plane;
    if (Device() == nullptr || face == nullptr) return;
    vessik::graphic::state_stack_t states;
    states.sampler(0, gpu::kSampAddressU, gpu::kTAddressClamp);
    states.sampler(0, gpu::kSampAddressV, gpu::kTAddressClamp);
    face->Draw(/*set_blending=*/true);
}

void SetWindowStates(gpu::Device& device) {
    device.SetSamplerState(0, gpu::kSampAddressU, gpu::kTAddressClamp);
    device.SetSamplerState(0, gpu::kSampAddressV, gpu::kTAddressClamp);
    device.SetSamplerState(0, gpu::kSampMinFilter, gpu::kTexFPoint);
    device.SetSamplerState(0, gpu::kSampMagFilter, gpu::kTexFPoint);
    SetModulatingStage(device);
    device.SetRenderState(gpu::kRsAlphaTestEnable, 0);
    device.SetRenderState(gpu::kRsAlphaBlendEnable, 1);
    device.SetRenderState(gpu::kRsFogEnable, 0);
    device.SetRenderState(gpu::kRsLighting, 0);
    device.SetRenderState(gpu::kRsZEnable, 1);
    device.SetRenderState(gpu::kRsZFunc, gpu::kCmpLessEqual);
    // Depth is tested but not written, so the overlapping layers of a window do not hide one
    // another.
    device.SetRenderState(gpu::kRsZWriteEnable, 0);
}

}  // namespace

bool TwoWindowMode() {
    return _GetSystemFlag(kMultiMessageFlag);
}

// Works in passes so that the layers stack across both windows: backgrounds with frames, faces,
// the button bar, then text. In each pass over the windows the current one comes last and lies on
// top. The current index is switched during the first and last of these passes and restored after,
// as helpers such as FadeShare and EnsureMessageFrame read it.
void DrawMessageWindows() {
    if (gpu::Device* device = Device()) SetWindowStates(*device);
    const int current = current_message_window();
    // Taken before the loop switches windows, so the button bar follows the window that was
    // current on entry.
    const float start_fade = FadeShare();
    const bool both = TwoWindowMode();
    // Windows whose lines show, and those whose frame was drawn.
    std::array<bool, 2> shown{};
    std::array<bool, 2> drawn{};
    for (const int index : {1 - current, current}) {
        current_message_window() = index;
        EnsureBackground(index);
        message_window_t& window = message_window(index);
        message_text_layer_t& layer = message_text_layer(index);
        // Two-window mode shows a window even with no pending lines, but a text layer is needed
        // either way.
        if (!(both || window.pending_lines > 0) || layer.texture == nullptr) continue;
        shown[static_cast<std::size_t>(index)] = true;
        if (D3DPlane* background = layer.planes[kFramePlane])
            background->Draw(/*set_blending=*/true);
        if (!EnsureMessageFrame() || window.frame_sprite == nullptr) continue;
        const auto alpha =
            static_cast<std::uint32_t>(std::clamp((1.0f - FadeShare()) * 255.0f, 0.0f, 255.0f));
        // In two-window mode a fully faded frame does not count as drawn, so it does not bring up
        // the button bar. In the other mode the bar gets its own alpha from the fade.
        if (alpha == 0 && both) continue;
        window.frame_sprite->color = (window.frame_sprite->color & 0x00FFFFFFu) | alpha << 24;
        window.frame_sprite->Draw(/*set_blend=*/true);
        drawn[static_cast<std::size_t>(index)] = true;
    }
    current_message_window() = current;
    for (const int index : {1 - current, current})
        if (shown[static_cast<std::size_t>(index)]) DrawFace(index);
    if (drawn[0] || drawn[1]) {
        // With no fade and a visibility of 0.5 this is 127.5, cut to 127.
        const double alpha = (1.0 - start_fade) * button_bar().visibility * 255.0;
        DrawButtonBar(static_cast<std::uint32_t>(std::clamp(alpha, 0.0, 255.0)));
    }
    // A window without a frame still shows its text.
    for (const int index : {1 - current, current}) {
        if (!shown[static_cast<std::size_t>(index)]) continue;
        current_message_window() = index;
        DrawText(index, current);
        if (message_window(index).state == kShowing) GetBacklog().CommitBacklogRecord();
    }
    current_message_window() = current;
    if (gpu::Device* device = Device()) {
        // The text planes blend with their own zero and one factors, so ordinary alpha blending is
        // put back for what is drawn next.
        device->SetRenderState(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
        device->SetRenderState(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
    }
}
