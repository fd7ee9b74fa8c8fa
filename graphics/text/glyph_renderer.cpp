// Glyph rendering into cache cells.
#include "graphics/text/glyph_renderer.h"

#include <algorithm>
#include <cmath>

#include "graphics/text/gdiplus_resources.h"
#include "platform/win/code_page.h"

// Returns an exponent in percent. Heights up to 25 are clamped to 0.6 and give 60; from there it
// rises by 0.04 per pixel until the limit at 35, where the gamma is switched off.
std::int32_t GlyphGammaPercent(bool antialiased, std::int32_t weight, std::int32_t height) {
    if (!antialiased || weight > 599 || height >= 35) return 0;
    const double gamma = std::clamp(std::max(height - 25, 0) / 10.0 * 0.4 + 0.6, 0.6, 1.0);
    const auto percent = static_cast<std::int32_t>(std::floor(100 * gamma));
    return percent < 100 ? percent : 0;
}

std::uint8_t GlyphCoverageToAlpha(std::uint32_t coverage, std::int32_t gamma_percent) {
    // Uncovered pixels must stay fully transparent; the formula below would give them alpha 3.
    if (coverage == 0) return 0;
    if (gamma_percent != 0) {
        // An exponent below 1 raises partial coverage. At 60 percent, coverage 16 becomes 64 *
        // 0.25^0.6 = 27.9, floored to 27, so its alpha is 111 instead of 67.
        const double scaled = 64 * std::pow(coverage / 64.0, gamma_percent / 100.0);
        coverage = std::min<std::uint32_t>(63, static_cast<std::uint32_t>(std::floor(scaled)));
    }
    // Spreads 1 to 63 over 7 to 255. The cap at 63 above keeps the result within a byte.
    return static_cast<std::uint8_t>(4 * coverage + 3);
}

void ConvertGlyphPixels(const text::Bitmap& scratch, std::int32_t width, std::int32_t height,
                        std::int32_t gamma_percent, GlyphCellImage& out) {
    out.width = width;
    out.height = height;
    // Clearing the whole image first means that pixels beyond the scratch bitmap come out
    // transparent and a reused image keeps nothing of its last glyph.
    out.alpha.assign(static_cast<std::size_t>(width) * height, 0);
    for (int y = 0; y < height && y < scratch.height(); ++y) {
        const std::uint8_t* row = scratch.data() + y * scratch.stride();
        for (int px = 0; px < width && px < scratch.width(); ++px) {
            // The pixel is put together low byte first. Green fills bits 5 to 10 and, with six
            // bits, is the finest channel of 5-6-5; a white pixel 0xFFFF gives coverage 63 and
            // alpha 255.
            const std::uint16_t pixel =
                static_cast<std::uint16_t>(row[2 * px] | (row[2 * px + 1] << 8));
            const std::uint32_t green = (pixel >> 5) & 0x3F;
            out.alpha[static_cast<std::size_t>(y) * width + px] =
                GlyphCoverageToAlpha(green, gamma_percent);
        }
    }
}

bool RenderGlyphCell(const text::Font& font, text::TextRenderingHint hint, std::uint32_t code,
                     std::int32_t height, std::int32_t cell_width, std::int32_t cell_height,
                     bool proportional, std::int32_t gamma_percent, GlyphCellImage& out) {
    // The lead byte sits in the low half of the code and has to come first for code page 932. The
    // character with bytes 0x82 0xA0 therefore arrives as 0xA082.
    char bytes[2] = {static_cast<char>(code & 0xFF), static_cast<char>(code >> 8)};
    const int length = code > 0xFF ? 2 : 1;
    wchar_t wide[2] = {};
    const int count = win::MultiByteToWide(932, bytes, length, wide, 2);
    if (count <= 0) return false;
    const std::wstring_view character(wide, static_cast<std::size_t>(count));

    // This bitmap is shared with the other glyphs, so its pixels have to be converted before
    // anything else draws into it.
    const std::shared_ptr<text::Bitmap> scratch = GetScratchBitmap(cell_width, cell_height);
    text::Graphics graphics(*scratch);
    graphics.SetTextRenderingHint(hint);
    graphics.SetPageUnit(text::Unit::kPixel);
    graphics.SetPageScale(1.0f);
    // Only the cell is cleared: the rest of the scratch bitmap is not read.
    for (int y = 0; y < cell_height && y < scratch->height(); ++y) {
        // Rows are cleared one by one because the stride can be wider than the cell; each pixel
        // takes two bytes.
        std::fill_n(scratch->data() + y * scratch->stride(), cell_width * 2, 0);
    }
    const text::StringFormat format;
    // Text layout pads a string by about a sixth of the font height on each side. Starting left of
    // the cell cancels the left pad: height 24 draws at x = -4.
    const float x = -static_cast<float>(height) / 6;
    if (graphics.DrawString(character, font, {x, 0}, &format, kWhiteBrushColor) !=
        text::Status::kOk) {
        // Both failure exits come before the first write to the output, so the caller's image is
        // left as it was.
        return false;
    }
    text::RectF box;
    if (graphics.MeasureString(character, font, {0, 0}, &format, &box) != text::Status::kOk) {
        return false;
    }
    const bool blank = character == L" " || character == L"\x3000";
    if (!blank) {
        // Takes off the padding of both sides, a third of the height. A box 30 wide at height 24
        // gives an advance of 22, capped at the cell width.
        out.advance = std::min<float>(std::floor(box.width - height / 3.0f), cell_width);
    } else if (proportional) {
        out.advance = std::min<float>(std::floor(box.width), cell_width);
    } else {
        // Fixed-pitch blanks ignore the measurement: a one-byte space takes half a cell, rounded
        // down, and a two-byte one a whole cell.
        out.advance = static_cast<float>(length == 1 ? cell_width / 2 : cell_width);
    }

    ConvertGlyphPixels(*scratch, cell_width, cell_height, gamma_percent, out);
    return true;
}

bool RenderAtlasGlyphs(const text::Font& font, text::TextRenderingHint hint,
                       const SingleByteBoxes& boxes, const std::array<ScreenRect, 95>& rects,
                       std::int32_t side, std::int32_t gamma_percent, GlyphCellImage& out) {
    const std::shared_ptr<text::Bitmap> scratch = GetScratchBitmap(side, side);
    text::Graphics graphics(*scratch);
    graphics.SetTextRenderingHint(hint);
    graphics.SetPageUnit(text::Unit::kPixel);
    graphics.SetPageScale(1.0f);
    for (int y = 0; y < side && y < scratch->height(); ++y) {
        std::fill_n(scratch->data() + y * scratch->stride(), side * 2, 0);
    }
    const text::StringFormat format;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        // Index i stands for character 0x20 + i in both the boxes and the rectangles, so 'A'
        // (0x41) uses entry 33.
        const wchar_t character[1] = {static_cast<wchar_t>(0x20 + i)};
        // The measured box starts at the glyph's ink: move it to the
        // rectangle, one pixel in from its left edge.
        const text::PointF at{static_cast<float>(rects[i].left) + 1 - boxes[i].x,
                              static_cast<float>(rects[i].top) - boxes[i].y};
        if (graphics.DrawString(std::wstring_view(character, 1), font, at, &format,
                                kWhiteBrushColor) != text::Status::kOk) {
            return false;
        }
    }
    // All glyphs share one bitmap and are converted together at the end, so a failed draw leaves
    // the output untouched. The advance is not set here.
    ConvertGlyphPixels(*scratch, side, side, gamma_percent, out);
    return true;
}
