// The device-free steps of making a font: adjusting its description,
// choosing the glyph-cache texture size and cell size, measuring the
// printable single-byte characters, and laying them out in the atlas.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "graphics/device/screen_rect.h"
#include "graphics/text/font_preset.h"
#include "platform/text/gdiplus.h"

// Height made positive, width 0 made half the height (at least 1), quality
// other than non-antialiased made antialiased, and flag 0x4 resolved: a face
// that is not fixed-pitch gets 0x1 and 0x2 unless 0x2 was given.
// `variable_pitch` is the face's pitch (from its outline metrics).
FontDescription AdjustFontDescription(const FontDescription& description, bool variable_pitch);

// The glyph-cache texture side for a requested size (0: chosen from the
// height and flags).
std::uint32_t GlyphCacheTextureSize(const FontDescription& adjusted, std::uint32_t requested);

// Measured box of each character 0x20 to 0x7E: width and height in pixels.
struct CharacterBox {
    float x = 0, y = 0, width = 0, height = 0;
};
using SingleByteBoxes = std::array<CharacterBox, 95>;

// Measures the printable single-byte characters: the character-range bounds,
// or the measured string box when the range is empty (a blank).
bool MeasureSingleByteCharacters(const text::Font& font, text::TextRenderingHint hint,
                                 SingleByteBoxes& boxes);

// Cell size of the glyph cache: twice the description's width (the height
// when the width is 0) and the larger of the largest measured height and the
// height; bold adds 1 to the width, italic a quarter of the width of two
// blanks.
void GlyphCellSize(const FontDescription& adjusted, float largest_height, float two_blanks_width,
                   std::int32_t* cell_width, std::int32_t* cell_height);

// Atlas rectangles of the 95 characters in a square of `side` pixels, or
// nothing when they do not fit. Glyphs are `glyph_width` wide (each box's
// width + 2 when `glyph_width` is 0) and their box's height high, laid left
// to right with a gap of side / 40 + 2, wrapping to a new row one largest
// height lower.
std::optional<std::array<ScreenRect, 95>> LayoutAsciiAtlas(const SingleByteBoxes& boxes,
                                                           std::int32_t glyph_width,
                                                           std::int32_t side);

// The smallest square side from 128 up, doubling, that holds the atlas
// (up to 4096); nothing when none does.
std::optional<std::int32_t> AsciiAtlasSide(const SingleByteBoxes& boxes, std::int32_t glyph_width);
