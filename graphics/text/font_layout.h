// Layout of font text: the inline markup (colour tags "[RRGGBB]", icon tags
// "{k}", transform tags "<angle:a,b>", backslash escapes), line breaks,
// code page 932 double-byte characters and voiced sound marks, turned into
// placed glyphs with their colours; measuring and stripping tags. The
// device side draws the placed glyphs from the atlas and the glyph cache.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/device/screen_rect.h"

// Draw flags.
inline constexpr std::uint32_t kFontDrawIgnoreColorTags = 0x100;
inline constexpr std::uint32_t kFontDrawIconSpaceOnly = 0x200;
inline constexpr std::uint32_t kFontDrawIconsAtEveryOffset = 0x400;
inline constexpr std::uint32_t kFontDrawGrey = 0x800;
inline constexpr std::uint32_t kFontMeasureIcons = 0x10000;
inline constexpr std::uint32_t kFontVoicedMarksCombine = 0x1000000;
inline constexpr std::uint32_t kFontTransformTags = 0x2000000;
inline constexpr std::uint32_t kFontNoMarkup = 0x4000000;

// What the layout needs of a font.
struct FontLayoutMetrics {
    // 0x20 to 0x7E: atlas rectangles, or (0, 0, measured width + 2, height).
    std::array<ScreenRect, 95> single_byte{};
    std::int32_t cell_width = 0;
    std::int32_t cell_height = 0;
    bool ansi = false;          // character set 0
    bool proportional = false;  // flag 0x2
    bool has_atlas = false;
    std::int32_t height = 0;
    std::int32_t baseline_shift = 0;
    float baseline_shift_ratio = 0;
};

// The icon set of icon tags; `cells` 0 means none.
class D3DTexture;

struct FontIconSet {
    std::int32_t columns = 16, rows = 16, cell_size = 16;
    bool loaded = false;
    // The sheet of a font's own icon set; null: the global sheet.
    D3DTexture* texture = nullptr;
};

enum class GlyphSource { kAtlas, kCache, kIcon };

struct PlacedGlyph {
    GlyphSource source;
    // The byte, the two bytes with the lead byte low, or the icon index.
    std::uint32_t code;
    float x, y;  // top-left, before the offsets
    std::uint32_t color;
    float angle = 0;                 // degrees, from a transform tag
    float shift_x = 0, shift_y = 0;  // pixels, from a transform tag
};

// The advance of a character drawn from the glyph cache (caching it when
// missing), for proportional fonts.
using CachedAdvanceFn = std::function<float(std::uint32_t code)>;

struct FontLayoutRequest {
    float x = 0, y = 0;
    std::string_view text;
    float scale_x = 1, scale_y = 1;
    std::uint32_t flags = 0;
    std::uint32_t base_color = 0xFFFFFFFF;
    std::uint32_t* carried_color = nullptr;  // in and out; 0 = none carried
    const FontIconSet* icons = nullptr;      // null: the global set
    std::int32_t target_width = 0x7FFFFFFF, target_height = 0x7FFFFFFF;
};

// Lays the text out. Returns the colour current at the end.
std::uint32_t LayoutFontText(const FontLayoutMetrics& metrics, const FontLayoutRequest& request,
                             const CachedAdvanceFn& cached_advance,
                             std::vector<PlacedGlyph>& glyphs);

struct FontTextSize {
    float width = 0, height = 0;
    std::int32_t lines = 1;
};
FontTextSize MeasureFontText(const FontLayoutMetrics& metrics, std::string_view text,
                             std::uint32_t flags, const FontIconSet* icons,
                             const CachedAdvanceFn& cached_advance);

// The text without colour and icon tags and with "\" escapes resolved
// (unless kFontNoMarkup), without transform tags when kFontTransformTags.
std::string StripTextTags(std::string_view text, std::uint32_t flags);

// The global icon set of icon tags.
void SetFontIconSet(const FontIconSet& icons);
const FontIconSet& GetFontIconSet();

// The colour icons take: white with the colour's alpha, or in grey mode the
// grey of the colour (mean of its largest and smallest channel).
std::uint32_t GrayOfColour(std::uint32_t color, bool grey_mode);
