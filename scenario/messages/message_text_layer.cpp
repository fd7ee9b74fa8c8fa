// Message windows' text layers and their planes.
#include "scenario/messages/message_text_layer.h"

#include <algorithm>

#include "app/screen_mode.h"
#include "app/settings_values.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_plane.h"
#include "graphics/device/d3d_texture.h"
#include "scenario/messages/message_fade.h"
#include "scenario/messages/message_font.h"
#include "scenario/messages/message_window.h"

namespace {

// Texture capability bits of the device: sizes must be powers of two, and
// textures must be square. Our device stand-in reports neither today.
constexpr std::uint32_t kCapsPowerOfTwo = 0x2;
constexpr std::uint32_t kCapsSquareOnly = 0x20;

// Black is the neutral fill for the three text planes: shadow and mask multiply the screen by one
// minus the layer's colour and the word plane adds it, so a black texel leaves the background as
// it was.
constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;
constexpr std::int32_t kShownState = 2;

// The planes' kinds, passed as their update data.
constexpr std::uintptr_t kShadowKind = 0;
constexpr std::uintptr_t kMaskKind = 1;
constexpr std::uintptr_t kWordKind = 2;
constexpr std::uintptr_t kBackgroundStripKind = 3;
constexpr std::uintptr_t kFrameColourKind = 5;

// The raw pointers in here are counted references, so a record must go through ReleaseLayer before
// it is overwritten.
std::array<message_text_layer_t, 2> g_layers;
// The layer opened a scene of its own: text laid out outside the frame's
// scene would otherwise be dropped by the device.
bool g_own_scene = false;

gpu::Device* Device() {
    return d3d_app != nullptr ? d3d_app->device : nullptr;
}

std::int32_t ScreenHeight() {
    return app::base_screen_size().height;
}

// Takes the frame plane along with the three text planes, although CreateLayer does not make it.
// The pointers are nulled because later code tests them to decide what to build again.
void ReleaseLayer(message_text_layer_t& layer) {
    for (D3DPlane*& plane : layer.planes) {
        if (plane != nullptr) plane->Release();
        plane = nullptr;
    }
    if (layer.texture != nullptr) layer.texture->Release();
    layer.texture = nullptr;
}

message_window_t& CurrentWindow() {
    return message_window(current_message_window());
}

// Computes the current window's layout (with its frame's anchor points) when
// it has not been yet.
void EnsureLayout() {
    // A text y of 0 marks a layout not yet computed. The answer of EnsureMessageFrame can be
    // ignored here, since it writes the default layout before the checks that make it answer
    // false.
    if (CurrentWindow().text.y == 0) EnsureMessageFrame();
}

// Fills the texture, which stays the render target.
gpu::Hresult FillTexture(D3DTexture* texture, std::uint32_t colour) {
    if (gpu::Failed(D3D_SetRenderTarget(texture))) return gpu::kErrFail;
    return Device()->Clear(0, nullptr, gpu::kClearTarget, colour, 1.0f, 0);
}

// One plane over `source` of the layer texture at (x, y).
D3DPlane* MakePlane(D3DTexture* texture, const gpu::Rect& source, const char* name, float x,
                    float y, std::uint32_t source_blend, std::uint32_t destination_blend,
                    std::uintptr_t kind) {
    D3DPlane* plane = nullptr;
    if (gpu::Failed(CreateQuadPlane(texture, &plane, &source))) {
        if (plane != nullptr) plane->Release();
        return nullptr;
    }
    plane->SetName(name);
    plane->update = MessagePlaneUpdate;
    plane->update_data = reinterpret_cast<void*>(kind);
    plane->position[0] = x;
    plane->position[1] = y;
    plane->source_blend = source_blend;
    plane->destination_blend = destination_blend;
    // The frame draws the window's planes itself.
    plane->flags |= D3DPlane::kTransformPending;
    // Run once here so that colour and offset already match the running fade when the plane is
    // first drawn.
    plane->Update(0);
    return plane;
}

// Builds the texture and its three planes as one unit: if a piece fails, ReleaseLayer drops what
// was made and the next BeginMessageTextLayer tries again. The window's layout must be known
// beforehand, because its name and text lines fix the layer's top.
bool CreateLayer(message_text_layer_t& layer, int index) {
    const message_window_t& window = message_window(index);
    const message_geometry_t geometry = CurrentMessageGeometry();
    const std::int32_t height = ScreenHeight();
    // The higher of the two lines wins. In window 0's default layout on a 1280 by 720 screen, with
    // a content rectangle of the same size, the name stands at 558 and the text at 584, so top is
    // 558.
    layer.top = std::min(window.name.y, window.text.y);
    const std::uint32_t caps = d3d_app != nullptr ? d3d_app->caps.texture_caps : 0;
    const message_layer_size_t size =
        MessageLayerSize(geometry.right - geometry.left, height, layer.top,
                         (caps & kCapsPowerOfTwo) != 0, (caps & kCapsSquareOnly) != 0);
    const char* base = index == 0 ? "MSG" : "UpperMSG";
    const std::string prefix = std::string(base) + " ";
    gpu::Hresult hr =
        CreateEmptyTexture(&layer.texture, size.width, size.height, gpu::kUsageRenderTarget,
                           gpu::kFmtR5G6B5, gpu::Pool::kDefault);
    if (gpu::Failed(hr))
        hr = CreateEmptyTexture(&layer.texture, size.width, size.height, gpu::kUsageRenderTarget,
                                gpu::kFmtUnknown, gpu::Pool::kDefault);
    const bool filled = gpu::Succeeded(hr) && layer.texture != nullptr &&
                        gpu::Succeeded(FillTexture(layer.texture, kOpaqueBlack));
    // FillTexture leaves the layer bound, so the back buffer is put back on both outcomes, before
    // a failed texture is released.
    D3D_SetRenderTarget(nullptr);
    if (!filled) {
        ReleaseLayer(layer);
        return false;
    }
    layer.texture->SetName(base);
    // Continuing that example, half is 720 - 558 = 162: the mask image fills rows 0 to 161 and the
    // glyph image rows 162 to 323, and both are shown at the same place on screen.
    const std::int32_t half = height - layer.top;
    const gpu::Rect upper{0, 0, app::base_screen_size().width, half};
    const gpu::Rect lower{0, half, upper.right, 2 * half};
    const auto left = static_cast<float>(geometry.left);
    const auto top = static_cast<float>(layer.top);
    // A source factor of zero with one minus source colour for the destination darkens the
    // background by the mask image. The shadow reuses the mask's half of the texture, two pixels
    // further right and down.
    layer.planes[kShadowPlane] =
        MakePlane(layer.texture, upper, (prefix + "SHADOW").c_str(), left + 2, top + 2,
                  gpu::kBlendZero, gpu::kBlendInvSrcColor, kShadowKind);
    layer.planes[kMaskPlane] = MakePlane(layer.texture, upper, (prefix + "MASK").c_str(), left, top,
                                         gpu::kBlendZero, gpu::kBlendInvSrcColor, kMaskKind);
    // One plus one adds the glyph colours to the area the mask has darkened, so this plane relies
    // on the mask being drawn before it.
    layer.planes[kWordPlane] = MakePlane(layer.texture, lower, (prefix + "WORD").c_str(), left, top,
                                         gpu::kBlendOne, gpu::kBlendOne, kWordKind);
    if (layer.planes[kShadowPlane] == nullptr || layer.planes[kMaskPlane] == nullptr ||
        layer.planes[kWordPlane] == nullptr) {
        ReleaseLayer(layer);
        return false;
    }
    return true;
}

}  // namespace

message_text_layer_t& message_text_layer(int window) {
    return g_layers[window == 0 ? 0 : 1];
}

// The order matters: the layout, the layer sized from it, the render target, then the scene. Call
// EndMessageTextLayer after a true answer, because a scene opened here is remembered in
// g_own_scene and closed there.
bool BeginMessageTextLayer() {
    gpu::Device* device = Device();
    if (device == nullptr) return false;
    EnsureLayout();
    const int index = current_message_window();
    message_text_layer_t& layer = message_text_layer(index);
    if (layer.texture == nullptr && !CreateLayer(layer, index)) return false;
    if (gpu::Failed(D3D_SetRenderTarget(layer.texture))) return false;
    if (!device->in_scene()) g_own_scene = gpu::Succeeded(device->BeginScene());
    device->SetSamplerState(0, gpu::kSampMinFilter, gpu::kTexFPoint);
    device->SetSamplerState(0, gpu::kSampMagFilter, gpu::kTexFPoint);
    // Ordinary alpha blending over the black fill stores glyph colours already scaled by their
    // coverage: a half-covered white texel becomes a grey of about 128. That is why the word plane
    // can simply add the layer.
    device->SetRenderState(gpu::kRsAlphaBlendEnable, 1);
    device->SetRenderState(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
    device->SetRenderState(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
    device->SetRenderState(gpu::kRsAlphaTestEnable, 0);
    device->SetRenderState(gpu::kRsZWriteEnable, 0);
    device->SetRenderState(gpu::kRsZEnable, 0);
    return true;
}

// Ends just a scene that BeginMessageTextLayer opened, so a scene already running for the frame
// stays open. The flag is cleared even when the device is gone.
void EndMessageTextLayer() {
    if (g_own_scene && Device() != nullptr) Device()->EndScene();
    g_own_scene = false;
    D3D_SetRenderTarget(nullptr);
}

void ClearMessageTextLayer(std::uint32_t colour) {
    message_text_layer_t& layer = message_text_layer(current_message_window());
    if (layer.texture != nullptr && Device() != nullptr) FillTexture(layer.texture, colour);
}

// x and y are relative to the layer, since the planes place its row 0 at layer.top on screen. The
// run is drawn twice, outline first, and the alpha reference found on entry is put back at the
// end.
void DrawMessageChunk(std::int32_t x, std::int32_t y, message_font_i* font, std::uint32_t colour,
                      std::uint32_t* colour_state, std::string_view text) {
    gpu::Device* device = Device();
    if (font == nullptr || device == nullptr) return;
    EnsureLayout();
    const message_text_layer_t& layer = message_text_layer(current_message_window());
    // Without its layer the text would land on the screen.
    if (layer.texture == nullptr) return;
    std::uint32_t alpha_reference = 0;
    device->GetRenderState(gpu::kRsAlphaRef, &alpha_reference);
    device->SetRenderState(gpu::kRsAlphaRef, 1);

    // The glyph shapes with a one-pixel outline, light grey, in the upper half.
    const std::uint32_t entry_flags = font->DrawFlags();
    font->SetDrawFlags((entry_flags & ~0x7u) | 0x300u);
    // Pairs of x and y offsets: the glyph itself, then copies up-left, left and up. The outline
    // therefore grows to the left and top, while the shadow plane falls on the other two sides.
    static constexpr float kOutline[] = {0, 0, -1, -1, -1, 0, 0, -1};
    // A throwaway colour state: what the outline pass writes to it must not reach the caller,
    // because the coloured pass has to start from the caller's own state.
    std::uint32_t no_colour = 0;
    font->Draw(static_cast<float>(x), static_cast<float>(y), kOutline, 4, 0xFFC0C0C0u, &no_colour,
               text);

    // The coloured glyphs in the lower half.
    font->SetDrawFlags(entry_flags & ~0x7u);
    std::uint32_t carried = colour_state != nullptr ? *colour_state : 0;
    static constexpr float kOnce[] = {0, 0};
    // In the example above, a text line at screen y 584 has layer y 26, so its coloured glyphs go
    // to row 26 + 720 - 558 = 188.
    const auto lower = static_cast<float>(y + ScreenHeight() - layer.top);
    font->Draw(static_cast<float>(x), lower, kOnce, 1, colour, &carried, text);
    if (colour_state != nullptr) *colour_state = carried;

    device->SetRenderState(gpu::kRsAlphaRef, alpha_reference);
}

// Reads the fade timer and the current window's state, not the elapsed time or the window that
// owns the plane, so the planes of both windows follow one fade.
bool MessagePlaneUpdate(D3DPlane* plane, double, void* kind) {
    const bool shown = message_window(current_message_window()).state == kShownState;
    const message_plane_fade_t fade = MessagePlaneFade(message_fade_timer(), shown);
    const auto grey = static_cast<std::uint32_t>(fade.grey);
    switch (reinterpret_cast<std::uintptr_t>(kind)) {
        case kShadowKind:
        case kMaskKind:
        case kWordKind: {
            const float offset =
                reinterpret_cast<std::uintptr_t>(kind) == kShadowKind ? -fade.offset : fade.offset;
            plane->pivot[0] = offset;
            plane->pivot[1] = offset;
            // Grey does the work of transparency, as these blend factors ignore alpha: at grey 0
            // shadow and mask darken nothing and the word plane adds nothing. A grey of 128 gives
            // 0xFF808080; a value above one byte would spill into the neighbouring channel.
            plane->colour = 0xFF000000u | grey << 16 | grey << 8 | grey;
            plane->flags |= D3DPlane::kTransformPending | D3DPlane::kColourPending;
            break;
        }
        // The strip's colour lives in its vertices, so a new fade value means new vertices; a
        // picture plane just takes a new plane colour.
        case kBackgroundStripKind:
            FillMessageBackground(
                FadedWindowColour(static_cast<std::uint32_t>(settings_values().WndColor),
                                  fade.grey),
                static_cast<int>(kBackgroundStripKind));
            break;
        case kFrameColourKind:
            plane->colour = FadedWindowColour(
                static_cast<std::uint32_t>(settings_values().WndColor), fade.grey);
            plane->flags |= D3DPlane::kColourPending;
            break;
        default:
            break;
    }
    return true;
}

void FillMessageBackground(std::uint32_t colour, int kind) {
    if (kind != static_cast<int>(kBackgroundStripKind) || Device() == nullptr) return;
    const int index = current_message_window();
    message_text_layer_t& layer = g_layers[static_cast<std::size_t>(index)];
    const message_geometry_t geometry = CurrentMessageGeometry();
    const std::array<message_strip_vertex_t, 6> strip =
        MessageBackgroundStrip(index, geometry, static_cast<float>(layer.top), colour);
    D3DPlane*& plane = layer.planes[kFramePlane];
    const bool made_now = plane == nullptr;
    if (made_now) {
        plane = new D3DPlane();
        plane->update = MessagePlaneUpdate;
        plane->update_data = reinterpret_cast<void*>(kBackgroundStripKind);
    }
    const gpu::Hresult hr =
        plane->CreateVB(gpu::PrimitiveType::kTriangleStrip, D3DPlane::kFvfTex1, strip.data(),
                        static_cast<std::uint32_t>(strip.size()), 0, gpu::Pool::kSystemMem);
    // A plane made for nothing is not left behind to fail every draw.
    if (gpu::Failed(hr) && made_now) {
        plane->Release();
        plane = nullptr;
    }
}

std::array<message_strip_vertex_t, 6> MessageBackgroundStrip(int window,
                                                             const message_geometry_t& geometry,
                                                             float top, std::uint32_t colour) {
    const auto l = static_cast<float>(geometry.left);
    const auto r = static_cast<float>(geometry.right);
    // The upper window's bottom below repeats the formula of MessageWindowBase, and the two must
    // change together. With font size 27, line pitch 39 and a top of 0 it is 156 + 19 - 13 + 81 =
    // 243.
    const std::int32_t i = geometry.font_size();
    const std::int32_t t = geometry.line_pitch();
    // The upper window's strip ends below its four and a half lines.
    const auto b = static_cast<float>(window == 0 ? geometry.bottom
                                                  : geometry.top + 4 * t + t / 2 - i / 2 + 3 * i);
    // Dropping alpha but keeping red, green and blue lets the band change in opacity alone,
    // without a shift in hue: 0x80402010 becomes 0x00402010.
    const std::uint32_t clear = colour & 0x00FFFFFFu;
    auto vertex = [](float x, float y, std::uint32_t c) {
        return message_strip_vertex_t{x, y, 0.0f, 1.0f, c, 0.0f, 0.0f};
    };
    // A 32-pixel band above the layer fades in from transparent; the rest is solid.
    return {vertex(l, top - 32, clear),           vertex(r - 0.5f, top - 32.5f, clear),
            vertex(l - 0.5f, top - 0.5f, colour), vertex(r - 0.5f, top - 0.5f, colour),
            vertex(l - 0.5f, b - 0.5f, colour),   vertex(r, b, colour)};
}

void SetMessageFrameAlpha() {
    const bool shown = message_window(current_message_window()).state == kShownState;
    const message_plane_fade_t fade = MessagePlaneFade(message_fade_timer(), shown);
    const std::uint32_t colour =
        FadedWindowColour(static_cast<std::uint32_t>(settings_values().WndColor), fade.grey);
    for (message_text_layer_t& layer : g_layers) {
        D3DPlane* plane = layer.planes[kFramePlane];
        if (plane == nullptr) continue;
        plane->colour = colour;
        plane->flags |= D3DPlane::kColourPending;
    }
}

void UpdateMessagePlanes() {
    for (message_text_layer_t& layer : g_layers) {
        for (const int slot : {kShadowPlane, kMaskPlane, kWordPlane, kFramePlane}) {
            D3DPlane* plane = layer.planes[slot];
            // Zero elapsed time is enough, as MessagePlaneUpdate takes the fade from its timer.
            if (plane != nullptr && plane->has_update()) plane->Update(0);
        }
    }
}

void ReleaseMessageTextLayers() {
    for (message_text_layer_t& layer : g_layers) {
        ReleaseLayer(layer);
        layer = {};
    }
}
