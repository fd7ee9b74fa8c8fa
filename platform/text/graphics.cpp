// Text layout and glyph rasterising into bitmaps.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/text/font_face.h"
#include "platform/text/gdiplus.h"

namespace text {
namespace {

// The generic default string format pads each line by a sixth of the em
// height on both sides.
float Padding(const Font& font) {
    // An em of 24 pixels gives 4 pixels. Drawing and both measuring calls take the padding from
    // here, which keeps drawn glyphs in line with measured bounds.
    return font.size() / 6.0f;
}

bool IsLineBreak(wchar_t c) {
    return c == L'\r' || c == L'\n';
}

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\u3000';
}

// Loads one glyph at a time into the face's single glyph slot and holds the face's mutex for its
// whole life. Call Load first, then Advance or Render, which read whatever the last Load left in
// the slot. The mutex is not recursive, so a thread must not create a second loader for the same
// face while one is alive.
class GlyphLoader {
public:
    GlyphLoader(const Font& font, bool grid_fit)
        : font_(font), face_(font.face()), lock_(face_.mutex()), grid_fit_(grid_fit) {
        // The size goes in as 26.6 fixed point, so 24 pixels become 1536. At 72 dpi a point equals
        // a pixel, and the width of 0 means the same as the height. The size is state of the
        // shared face, so it is set again for each loader, under the lock.
        FT_Set_Char_Size(face_.ft(), 0, static_cast<FT_F26Dot6>(std::lround(font.size() * 64.0f)),
                         72, 72);
        // Bold and slant are synthesised only when the face does not bring the style itself;
        // otherwise the effect would be applied twice.
        embolden_ = font.bold() && !face_.has_bold_style();
        oblique_ = font.italic() && (face_.ft()->style_flags & FT_STYLE_FLAG_ITALIC) == 0;
    }

    // Loads the glyph of `c`; false when the face cannot load it.
    bool Load(wchar_t c) {
        // A character the face lacks gives index 0, the face's missing-glyph shape. It still
        // loads, draws and advances, so false means a load error and not an unmapped character.
        const FT_UInt index = FT_Get_Char_Index(face_.ft(), static_cast<FT_ULong>(c));
        const FT_Int32 flags =
            grid_fit_ ? (FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) : FT_LOAD_NO_HINTING;
        if (FT_Load_Glyph(face_.ft(), index, flags) != 0) return false;
        FT_GlyphSlot slot = face_.ft()->glyph;
        // Cleared for each glyph, because a glyph that is not an outline skips the emboldening
        // below and must not inherit the previous glyph's extra width.
        extra_advance_ = 0.0f;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            if (embolden_) {
                // The strength is 1/24 of the em in 26.6 units: 64, or one pixel, at 24 pixels. It
                // is applied horizontally only, so line heights stay as they are, and the advance
                // grows by the same amount to keep widened glyphs apart.
                const FT_Pos strength =
                    static_cast<FT_Pos>(std::lround(font_.size() * 64.0f / 24.0f));
                FT_Outline_EmboldenXY(&slot->outline, strength, 0);
                extra_advance_ = static_cast<float>(strength) / 64.0f;
            }
            if (oblique_) {
                // In 16.16 fixed point 0x0366A is about 0.2126, the tangent of 12 degrees. Each
                // point moves right by that fraction of its height above the baseline; the advance
                // is left alone.
                FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
                FT_Outline_Transform(&slot->outline, &shear);
            }
        }
        return true;
    }

    // Advance of the loaded glyph in pixels: whole pixels when grid-fitted.
    float Advance() const {
        FT_GlyphSlot slot = face_.ft()->glyph;
        // The two fields differ in scale: advance.x is the hinted advance in 26.6,
        // linearHoriAdvance the unhinted one in 16.16. Unfitted text keeps its fractions, so
        // rounding errors do not add up along a line.
        if (grid_fit_)
            return std::round(static_cast<float>(slot->advance.x) / 64.0f + extra_advance_);
        return static_cast<float>(slot->linearHoriAdvance) / 65536.0f + extra_advance_;
    }

    // Turns the loaded outline into a bitmap inside the slot itself. The returned slot belongs to
    // the face and holds this glyph only until the next Load. Null when FreeType cannot render it.
    FT_GlyphSlot Render() {
        FT_GlyphSlot slot = face_.ft()->glyph;
        if (FT_Render_Glyph(slot, grid_fit_ ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
            return nullptr;
        return slot;
    }

private:
    const Font& font_;
    const FontFace& face_;
    // Declared after face_ because members are initialised in declaration order and the lock takes
    // its mutex from face_.
    std::lock_guard<std::mutex> lock_;
    bool grid_fit_;
    bool embolden_ = false;
    bool oblique_ = false;
    float extra_advance_ = 0.0f;
};

// One answer decides hinting, advance rounding and render mode together. Measuring and drawing
// match only when they run under the same hint; kSystemDefault counts as not grid-fitted.
bool GridFit(TextRenderingHint hint) {
    return hint == TextRenderingHint::kSingleBitPerPixelGridFit ||
           hint == TextRenderingHint::kSingleBitPerPixel;
}

// Advances of every character, line breaks 0.
std::vector<float> Advances(std::wstring_view text, const Font& font, bool grid_fit) {
    // The face stays locked until this function returns. The result has one entry per character,
    // so text indexes work on it directly; a glyph that fails to load keeps 0, just as DrawString
    // leaves the pen where it is.
    GlyphLoader loader(font, grid_fit);
    std::vector<float> advances(text.size(), 0.0f);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsLineBreak(text[i])) continue;
        if (loader.Load(text[i])) advances[i] = loader.Advance();
    }
    return advances;
}

// Width of text[begin, end) without trailing blanks.
float LineWidth(std::wstring_view text, const std::vector<float>& advances, std::size_t begin,
                std::size_t end) {
    while (end > begin && IsBlank(text[end - 1])) --end;
    // An empty or all-blank span gives 0. Blanks at the start or in the middle still count.
    float width = 0.0f;
    for (std::size_t i = begin; i < end; ++i) width += advances[i];
    return width;
}

// Calls `line(begin, end, index)` for each line of the text.
template <typename Fn>
void ForEachLine(std::wstring_view text, Fn line) {
    std::size_t begin = 0;
    int index = 0;
    // The loop runs one step past the last character so that the end of the text closes the final
    // line. Empty text therefore gives one empty line, and "A\n" gives two lines.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !IsLineBreak(text[i])) continue;
        line(begin, i, index++);
        // CR LF counts as one break. In "A\r\nB" the first line is [0, 1), i moves on to the LF,
        // and the next line begins at 3.
        if (i < text.size() && text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
        begin = i + 1;
    }
}

void BlendPixel(Bitmap& target, int x, int y, std::uint32_t argb, unsigned coverage) {
    // Clipping happens here for each pixel, so callers may pass glyph positions partly or wholly
    // outside the bitmap.
    if (x < 0 || y < 0 || x >= target.width() || y >= target.height() || coverage == 0) return;
    // Glyph coverage scales the colour's own alpha: alpha 128 at coverage 128 gives 64.
    const unsigned alpha = ((argb >> 24) & 0xFF) * coverage / 255;
    if (alpha == 0) return;
    const unsigned sr = (argb >> 16) & 0xFF;
    const unsigned sg = (argb >> 8) & 0xFF;
    const unsigned sb = argb & 0xFF;
    std::uint8_t* row = target.data() + static_cast<std::size_t>(y) * target.stride();
    // Adding 127 before the division rounds to nearest. Alpha 255 returns src exactly, and alpha
    // 128 of white over black gives 128.
    auto mix = [alpha](unsigned src, unsigned dst) {
        return (src * alpha + dst * (255 - alpha) + 127) / 255;
    };
    if (target.format() == PixelFormat::kArgb32) {
        std::uint32_t dst;
        // Pixels are copied through memcpy because the buffer is plain bytes, which may not be
        // read directly as wider integers.
        std::memcpy(&dst, row + x * 4, 4);
        const unsigned da = (dst >> 24) & 0xFF;
        const unsigned out_a = alpha + da * (255 - alpha) / 255;
        const std::uint32_t out = (out_a << 24) | (mix(sr, (dst >> 16) & 0xFF) << 16) |
                                  (mix(sg, (dst >> 8) & 0xFF) << 8) | mix(sb, dst & 0xFF);
        std::memcpy(row + x * 4, &out, 4);
        return;
    }
    std::uint16_t dst;
    std::memcpy(&dst, row + x * 2, 2);
    // Channels are widened to 0..255 for mixing and rounded back afterwards. A channel the mix
    // leaves unchanged returns to its old value: 5-bit 1 widens to 8, and (8 * 31 + 127) / 255 is
    // 1 again.
    const unsigned dr = ((dst >> 11) & 0x1F) * 255 / 31;
    const unsigned dg = ((dst >> 5) & 0x3F) * 255 / 63;
    const unsigned db = (dst & 0x1F) * 255 / 31;
    const auto out = static_cast<std::uint16_t>(((mix(sr, dr) * 31 + 127) / 255) << 11 |
                                                ((mix(sg, dg) * 63 + 127) / 255) << 5 |
                                                ((mix(sb, db) * 31 + 127) / 255));
    std::memcpy(row + x * 2, &out, 2);
}

void BlitGlyph(Bitmap& target, FT_GlyphSlot slot, int left, int top, std::uint32_t argb) {
    const FT_Bitmap& bitmap = slot->bitmap;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        // The pitch is a signed byte step between rows, so the row number is made signed before
        // multiplying; an unsigned product would wrap for a negative pitch.
        const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        for (unsigned column = 0; column < bitmap.width; ++column) {
            unsigned coverage;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                // One-bit rows pack eight pixels to a byte, leftmost in the highest bit: column 10
                // is byte 1, mask 0x20.
                coverage = (line[column >> 3] & (0x80 >> (column & 7))) ? 255 : 0;
            } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                coverage = line[column];
            } else {
                continue;
            }
            BlendPixel(target, left + static_cast<int>(column), top + static_cast<int>(row), argb,
                       coverage);
        }
    }
}

}  // namespace

Status Graphics::Clear(std::uint32_t argb) {
    Bitmap& target = *target_;
    for (int y = 0; y < target.height(); ++y) {
        std::uint8_t* row = target.data() + static_cast<std::size_t>(y) * target.stride();
        for (int x = 0; x < target.width(); ++x) {
            if (target.format() == PixelFormat::kArgb32) {
                std::memcpy(row + x * 4, &argb, 4);
            } else {
                // Keeps the top 5, 6 and 5 bits of the channels and drops alpha: 0xFF8040 becomes
                // 0xFC08.
                const auto pixel =
                    static_cast<std::uint16_t>(((argb >> 19) & 0x1F) << 11 |
                                               ((argb >> 10) & 0x3F) << 5 | ((argb >> 3) & 0x1F));
                std::memcpy(row + x * 2, &pixel, 2);
            }
        }
    }
    return Status::kOk;
}

Status Graphics::DrawString(std::wstring_view text, const Font& font, PointF origin,
                            const StringFormat*, std::uint32_t argb) {
    if (!IsStarted()) return Status::kGdiplusNotInitialized;
    const bool grid_fit = GridFit(hint_);
    const float pad = Padding(font);
    const float ascent = font.cell_ascent();
    const float line_height = font.line_height();
    // Keeps the face locked until the whole string is drawn.
    GlyphLoader loader(font, grid_fit);
    float pen_x = origin.x * scale_ + pad;
    float baseline = origin.y * scale_ + ascent;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (IsLineBreak(c)) {
            if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
            pen_x = origin.x * scale_ + pad;
            baseline += line_height;
            continue;
        }
        // A glyph that fails to load is left out without moving the pen, and the rest of the
        // string is still drawn.
        if (!loader.Load(c)) continue;
        const float advance = loader.Advance();
        // Blanks move the pen but are not rendered.
        if (!IsBlank(c)) {
            FT_GlyphSlot slot = loader.Render();
            if (slot != nullptr) {
                // The pen stays fractional and is rounded only for placing each glyph. floor(x +
                // 0.5) rounds halves upward on both sides of zero. bitmap_top counts upward from
                // the baseline, hence the subtraction in rows that run down.
                const int left = static_cast<int>(std::floor(pen_x + 0.5f)) + slot->bitmap_left;
                const int top = static_cast<int>(std::floor(baseline + 0.5f)) - slot->bitmap_top;
                BlitGlyph(*target_, slot, left, top, argb);
            }
        }
        pen_x += advance;
    }
    return Status::kOk;
}

Status Graphics::MeasureString(std::wstring_view text, const Font& font, PointF origin,
                               const StringFormat*, RectF* bounds) const {
    if (bounds == nullptr) return Status::kInvalidParameter;
    if (!IsStarted()) return Status::kGdiplusNotInitialized;
    *bounds = RectF{origin.x, origin.y, 0.0f, 0.0f};
    // Empty text takes no room at all, while a single blank still gets both paddings and one line
    // height.
    if (text.empty()) return Status::kOk;
    const std::vector<float> advances = Advances(text, font, GridFit(hint_));
    float widest = 0.0f;
    int lines = 0;
    ForEachLine(text, [&](std::size_t begin, std::size_t end, int) {
        widest = std::max(widest, LineWidth(text, advances, begin, end));
        ++lines;
    });
    bounds->width = widest + 2.0f * Padding(font);
    bounds->height = static_cast<float>(lines) * font.line_height();
    return Status::kOk;
}

Status Graphics::MeasureCharacterRanges(std::wstring_view text, const Font& font,
                                        const RectF& layout, const StringFormat& format,
                                        std::vector<RectF>* regions) const {
    if (regions == nullptr) return Status::kInvalidParameter;
    if (!IsStarted()) return Status::kGdiplusNotInitialized;
    // One region per range, in the same order. Ranges skipped below keep their empty rectangle, so
    // callers can match results by index.
    regions->assign(format.ranges().size(), RectF{});
    const std::vector<float> advances = Advances(text, font, GridFit(hint_));
    const float pad = Padding(font);
    ForEachLine(text, [&](std::size_t begin, std::size_t end, int line) {
        for (std::size_t r = 0; r < format.ranges().size(); ++r) {
            const CharacterRange& range = format.ranges()[r];
            // Negative starts must go before the cast below, which would turn them into huge
            // indexes.
            if (range.first < 0 || range.length <= 0) continue;
            const auto first = static_cast<std::size_t>(range.first);
            // A range is cut at the end of the line it starts on: in "AB\nCD" the range {1, 3}
            // covers only B. One that starts on a line break belongs to no line and stays empty.
            const std::size_t last = std::min(first + static_cast<std::size_t>(range.length), end);
            if (first < begin || first >= end) continue;
            const float width = LineWidth(text, advances, first, last);
            if (width <= 0.0f) continue;  // a range of blanks only has no bounds
            float x = layout.x + pad;
            for (std::size_t i = begin; i < first; ++i) x += advances[i];
            (*regions)[r] = RectF{x, layout.y + static_cast<float>(line) * font.line_height(),
                                  width, font.line_height()};
        }
    });
    return Status::kOk;
}

}  // namespace text
