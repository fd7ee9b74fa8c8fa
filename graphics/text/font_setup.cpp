// Device-free font setup steps.
#include "graphics/text/font_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

FontDescription AdjustFontDescription(const FontDescription& description, bool variable_pitch) {
    FontDescription adjusted = description;
    text::LogFontA& font = adjusted.log_font;
    // The sign of a LOGFONT height only selects cell or character height. Dropping it lets the
    // sizing steps work with a plain pixel count.
    font.height = std::abs(font.height);
    // Must follow the line above, since it halves the positive height: -25 becomes 25 and gives
    // width 12, while height 1 gives 1 and not 0.
    if (font.width == 0) font.width = std::max(1, font.height / 2);
    if (font.quality != text::kQualityNonAntialiased) font.quality = text::kQualityAntialiased;
    if ((adjusted.flags & kFontPitchFromFace) && !(adjusted.flags & kFontProportional) &&
        variable_pitch) {
        adjusted.flags |= kFontNoAtlas | kFontProportional;
    }
    return adjusted;
}

std::uint32_t GlyphCacheTextureSize(const FontDescription& adjusted, std::uint32_t requested) {
    if (requested != 0) return requested;
    // Expects an adjusted description; a negative height would always end at the smallest size.
    const double h = adjusted.log_font.height;
    if (adjusted.flags & (kFontNoAtlas | kFontProportional)) {
        // Sides run from 512 to 2048 here. Height 40 gives floor(1.6 + 0.5) = 2, so 1024.
        return 512 * static_cast<std::uint32_t>(std::clamp(std::floor(h / 25 + 0.5), 1.0, 4.0));
    }
    // Sides run from 256 to 2048. Height 40 gives floor(2.0 + 0.6) = 2, so 512.
    return 256 * static_cast<std::uint32_t>(std::clamp(std::floor(h / 20 + 0.6), 1.0, 8.0));
}

bool MeasureSingleByteCharacters(const text::Font& font, text::TextRenderingHint hint,
                                 SingleByteBoxes& boxes) {
    // Nothing is drawn; the one-pixel bitmap only supplies a graphics object to measure with.
    text::Bitmap bitmap(1, 1, text::PixelFormat::kRgb565);
    text::Graphics graphics(bitmap);
    graphics.SetTextRenderingHint(hint);
    graphics.SetPageUnit(text::Unit::kPixel);
    graphics.SetPageScale(1.0f);
    text::StringFormat format;
    format.SetMeasurableCharacterRanges({{0, 1}});
    for (int c = 0x20; c <= 0x7E; ++c) {
        const wchar_t character[1] = {static_cast<wchar_t>(c)};
        const std::wstring_view view(character, 1);
        std::vector<text::RectF> regions;
        if (graphics.MeasureCharacterRanges(view, font, {0, 0, 4096, 4096}, format, &regions) !=
            text::Status::kOk) {
            // Boxes before the failing character are already written, so the array is complete
            // only after a true result.
            return false;
        }
        text::RectF box = regions.empty() ? text::RectF{} : regions[0];
        // A blank has no inked area and so an empty range. Its string box is used instead, rounded
        // up to whole pixels.
        if (box.width <= 0 || box.height <= 0) {
            if (graphics.MeasureString(view, font, {0, 0}, &format, &box) != text::Status::kOk) {
                return false;
            }
            box.width = std::ceil(box.width);
            box.height = std::ceil(box.height);
        }
        boxes[c - 0x20] = {box.x, box.y, box.width, box.height};
    }
    return true;
}

void GlyphCellSize(const FontDescription& adjusted, float largest_height, float two_blanks_width,
                   std::int32_t* cell_width, std::int32_t* cell_height) {
    const text::LogFontA& font = adjusted.log_font;
    std::int32_t width = font.width != 0 ? font.width * 2 : font.height;
    const std::int32_t height =
        std::max(static_cast<std::int32_t>(std::ceil(largest_height)), font.height);
    if (font.weight > 599) width += 1;
    // The quarter is truncated: two blanks of 14 pixels add 3.
    if (font.italic) width += static_cast<std::int32_t>(two_blanks_width / 4);
    *cell_width = width;
    *cell_height = height;
}

std::optional<std::array<ScreenRect, 95>> LayoutAsciiAtlas(const SingleByteBoxes& boxes,
                                                           std::int32_t glyph_width,
                                                           std::int32_t side) {
    std::array<ScreenRect, 95> rects{};
    const std::int32_t gap = side / 40 + 2;
    // One row height is used for all rows, so a tall character cannot reach into the row below.
    std::int32_t largest = 0;
    for (const CharacterBox& box : boxes) {
        largest = std::max(largest, static_cast<std::int32_t>(std::ceil(box.height)));
    }
    std::int32_t x = 0, y = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const std::int32_t w = glyph_width != 0
                                   ? glyph_width
                                   : static_cast<std::int32_t>(std::ceil(boxes[i].width)) + 2;
        const std::int32_t h = static_cast<std::int32_t>(std::ceil(boxes[i].height));
        // The gap is not counted at the right edge: a glyph that ends exactly at `side` still
        // fits.
        if (x + w > side) {
            x = 0;
            y += largest;
        }
        // Wrapping cannot help a glyph wider than the whole side, so the width is tested as well
        // as the height.
        if (y + h > side || w > side) return std::nullopt;
        rects[i] = {x, y, x + w, y + h};
        x += w + gap;
    }
    return rects;
}

std::optional<std::int32_t> AsciiAtlasSide(const SingleByteBoxes& boxes, std::int32_t glyph_width) {
    // Each side gets a full trial layout, because the gap grows with the side: 5 pixels at 128, 8
    // at 256.
    for (std::int32_t side = 128; side <= 4096; side *= 2) {
        if (LayoutAsciiAtlas(boxes, glyph_width, side)) return side;
    }
    return std::nullopt;
}
