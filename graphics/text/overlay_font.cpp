/*
 * Draws the overlay's text with one device font held in a static record. A request for the same
 * height reuses it, while another height releases it and makes a new one.
 */
#include "graphics/text/overlay_font.h"

#include <cstring>

#include "graphics/text/d3d_font.h"
#include "graphics/text/font_preset.h"

namespace {

struct OverlayFont {
    D3DFont* font = nullptr;
    int height = 0;
};

OverlayFont& Overlay() {
    static OverlayFont overlay;
    return overlay;
}

D3DFont* FontOfHeight(int height) {
    OverlayFont& overlay = Overlay();
    if (overlay.font != nullptr && overlay.height == height) return overlay.font;
    // The old font goes first, so after a failed creation the record is empty and the next call
    // tries again.
    ReleaseOverlayFont();
    FontDescription description = DefaultFontPreset().regular;
    description.log_font.height = height;
    D3DFont* font = nullptr;
    if (gpu::Failed(CreateD3DFont(description, &font, 0))) {
        if (font != nullptr) font->Release();
        return nullptr;
    }
    overlay.font = font;
    overlay.height = height;
    return font;
}

}  // namespace

bool DrawOverlayFontText(int height, int x, int y, const char* text, std::uint32_t colour) {
    if (text == nullptr) return false;
    D3DFont* font = FontOfHeight(height);
    if (font == nullptr) return false;
    font->Draw(static_cast<float>(x), static_cast<float>(y), nullptr, 0, text,
               text + std::strlen(text), 1, 1, 0, 0, colour, nullptr, nullptr, nullptr);
    return true;
}

void ReleaseOverlayFont() {
    OverlayFont& overlay = Overlay();
    if (overlay.font != nullptr) overlay.font->Release();
    // Clearing the pointer along with the height lets a second release do nothing and makes the
    // next draw create a font.
    overlay = {};
}
