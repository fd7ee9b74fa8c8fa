// Rendering characters of a font into a glyph-cache cell or the
// single-byte atlas: drawn white on
// black into the shared scratch bitmap through the text layer, its advance
// measured, and its coverage converted to 8-bit alpha with the font's gamma.
// The device side copies the alpha into the cache texture.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/device/screen_rect.h"
#include "graphics/text/font_setup.h"
#include "platform/text/gdiplus.h"

struct GlyphCellImage {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint8_t> alpha;  // row-major, width x height
    float advance = 0;
};

// The glyph gamma percentage of a font: for antialiased fonts of weight up to
// 599 and height below 35, the percentage that thins small glyphs; 0 for
// none.
std::int32_t GlyphGammaPercent(bool antialiased, std::int32_t weight, std::int32_t height);

// The alpha of an 8-bit alpha texel for a 6-bit coverage (0 to 63) under a
// gamma percentage (0: none).
std::uint8_t GlyphCoverageToAlpha(std::uint32_t coverage, std::int32_t gamma_percent);

// Renders `code` (a byte, or two code page 932 bytes with the lead byte low)
// into a cell. `height` is the font's pixel height. False when the text
// layer fails.
bool RenderGlyphCell(const text::Font& font, text::TextRenderingHint hint, std::uint32_t code,
                     std::int32_t height, std::int32_t cell_width, std::int32_t cell_height,
                     bool proportional, std::int32_t gamma_percent, GlyphCellImage& out);

// Converts the top-left `width` x `height` pixels of a 5-6-5 scratch bitmap
// (green is the coverage) into 8-bit alpha under a gamma percentage.
void ConvertGlyphPixels(const text::Bitmap& scratch, std::int32_t width, std::int32_t height,
                        std::int32_t gamma_percent, GlyphCellImage& out);

// Renders the characters 0x20 to 0x7E white on black at their atlas
// rectangles in a square of `side` pixels. False when the text layer fails.
bool RenderAtlasGlyphs(const text::Font& font, text::TextRenderingHint hint,
                       const SingleByteBoxes& boxes, const std::array<ScreenRect, 95>& rects,
                       std::int32_t side, std::int32_t gamma_percent, GlyphCellImage& out);
