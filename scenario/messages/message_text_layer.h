// The text layer of a message window: one render-target texture whose upper
// half holds the mask image (glyph shapes with a one-pixel outline) and whose
// lower half holds the coloured glyphs, shown through three planes (a drop
// shadow and a mask that darken the background, and the glyphs added on
// top) that follow the window's fade. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

class D3DPlane;
class D3DTexture;
class message_font_i;
struct message_geometry_t;

// Plane slots of a window, in this order.
enum message_plane_slot_t { kFramePlane = 0, kShadowPlane, kMaskPlane, kWordPlane };

struct message_text_layer_t {
    D3DTexture* texture = nullptr;  // one reference held
    std::array<D3DPlane*, 4> planes{};
    std::int32_t top = 0;  // screen y of the layer's top
};
message_text_layer_t& message_text_layer(int window);

// Makes sure the current window's text layer exists and makes it the render
// target with the states for drawing text; false when it cannot be made (the
// caller skips drawing). The caller puts the back buffer back afterwards.
bool BeginMessageTextLayer();
// Puts the back buffer back as the render target.
void EndMessageTextLayer();
// Fills the current window's text layer (when it exists) with `colour`; the
// layer stays the render target.
void ClearMessageTextLayer(std::uint32_t colour);

// Draws a text run into the current window's layer: the mask in the upper
// half, the coloured glyphs in the lower half. Nothing without a font or
// before the layer exists.
void DrawMessageChunk(std::int32_t x, std::int32_t y, message_font_i* font, std::uint32_t colour,
                      std::uint32_t* colour_state, std::string_view text);

// The per-frame update of the window planes; `kind` is the plane's kind as
// its data (0 shadow, 1 mask, 2 word, 3 background strip, 5 frame colour).
bool MessagePlaneUpdate(D3DPlane* plane, double elapsed, void* kind);
// Kind 3 only: rebuilds the current window's frame plane (made when missing)
// as a background strip in `colour` from 32 pixels above its text layer to
// the window's bottom. Other kinds do nothing.
void FillMessageBackground(std::uint32_t colour, int kind);
// One transformed, coloured vertex of the strip (texture coordinates 0).
struct message_strip_vertex_t {
    float x, y, z, rhw;
    std::uint32_t colour;
    float u, v;
};
// The six vertices of a window's background strip, in strip order; the two
// at the top are transparent.
std::array<message_strip_vertex_t, 6> MessageBackgroundStrip(int window,
                                                             const message_geometry_t& geometry,
                                                             float top, std::uint32_t colour);
// Gives the frame planes of both windows the window colour at the current
// fade (after the window colour changes).
void SetMessageFrameAlpha();
// Runs the update of the shadow, mask, word and frame planes of both windows
// now; a failing update is logged and the others still run.
void UpdateMessagePlanes();

// Releases both windows' layers and planes (the presentation reset).
void ReleaseMessageTextLayers();
