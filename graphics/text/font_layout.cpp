// Font text layout, measuring and tag stripping.
#include "graphics/text/font_layout.h"

#include "platform/win/code_page.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The static is built on first use with loaded false, so icon tags yield no glyph from the global
// set until SetFontIconSet replaces it.
FontIconSet& GlobalIcons() {
    static FontIconSet icons;
    return icons;
}

// Packed as Character() packs a code, lead byte in the low eight bits: 0x81 | 0x4A << 8 gives
// 0x4A81, so the two compare directly.
constexpr std::uint32_t kVoicedMark = 0x4A81;      // the two bytes 0x81 0x4A
constexpr std::uint32_t kSemiVoicedMark = 0x4B81;  // 0x81 0x4B

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A tag "<open>hex digits<close>" at `pos`: its end and value, or false
// when the text there is not such a tag.
bool HexTag(std::string_view text, std::size_t pos, char close, std::size_t& end,
            std::uint32_t& value) {
    // Written even when the match fails, so callers may use the value only after a true result.
    value = 0;
    std::size_t i = pos + 1;
    // For "{1F}" at 0 the loop stops at index 3 with value 0x1F, and end becomes 4. No digit is
    // required: "[]" matches with value 0. Past eight digits the earliest ones are shifted out of
    // the 32 bits.
    for (; i < text.size() && HexValue(text[i]) >= 0; ++i) {
        value = (value << 4) | static_cast<std::uint32_t>(HexValue(text[i]));
    }
    // An unclosed or non-hex tag is refused, and the walk then places its bracket as an ordinary
    // character.
    if (i >= text.size() || text[i] != close) return false;
    end = i + 1;
    return true;
}

// has_b separates "<30:5>" from "<30:5,0>": a lone value is a vertical shift, while two values
// shift across and down.
struct Transform {
    float angle = 0, a = 0, b = 0;
    bool has_b = false;
};

// "<angle[:a][,b]>" or "<>" at `pos`.
bool TransformTag(std::string_view text, std::size_t pos, std::size_t& end, Transform& out) {
    const std::size_t close = text.find('>', pos + 1);
    if (close == std::string_view::npos) return false;
    // strtof needs a terminating zero, which a view into the middle of the text does not have,
    // hence the copy.
    const std::string inner(text.substr(pos + 1, close - pos - 1));
    out = {};
    if (!inner.empty()) {
        char* rest = nullptr;
        // Each strtof leaves `rest` at the first character it did not use, and that character
        // picks the next step. "30:10,5" gives angle 30, stops at ":", reads a = 10, stops at ","
        // and reads b = 5.
        out.angle = std::strtof(inner.c_str(), &rest);
        if (*rest == ':') {
            out.a = std::strtof(rest + 1, &rest);
        }
        if (*rest == ',') {
            out.b = std::strtof(rest + 1, &rest);
            out.has_b = true;
        }
        // Leftover characters mean this is no transform tag, so "<b>" stays visible text. `out`
        // may already be changed by then.
        if (*rest != '\0') return false;
    }
    end = close + 1;
    return true;
}

// One walk over the text for drawing and measuring alike.
class Walker {
public:
    // The metrics, icon set and advance function are held by reference and the text as a view, so
    // all of them must outlive the walker.
    Walker(const FontLayoutMetrics& metrics, std::string_view text, std::uint32_t flags,
           const FontIconSet* icons, const CachedAdvanceFn& cached_advance, float scale_x,
           float scale_y)
        : m_(metrics),
          text_(text),
          flags_(flags),
          icons_(icons != nullptr ? *icons : GlobalIcons()),
          cached_advance_(cached_advance),
          sx_(scale_x),
          sy_(scale_y) {}

    // Callbacks of the walk.
    std::function<void(std::uint32_t value)> on_color;  // 0: the base colour
    // An unset callback is skipped. Measuring sets neither the colour nor the transform one, so
    // those tags are consumed there without effect.
    std::function<void()> on_line;
    std::function<void(GlyphSource, std::uint32_t code, float advance, bool from_table)> on_glyph;
    std::function<void(const Transform&)> on_transform;

    // Run() does not advance the pen. The glyph and line callbacks move it, and the walker itself
    // only pulls it back for combining voiced marks.
    float x = 0;

    void Run() {
        const bool markup = !(flags_ & kFontNoMarkup);
        // Every branch moves `i` on by at least one byte, which is what ends the loop. The tag
        // branches come before plain characters, so a bracket is placed only when no tag matches.
        for (std::size_t i = 0; i < text_.size();) {
            const auto c = static_cast<std::uint8_t>(text_[i]);
            std::size_t end = 0;
            std::uint32_t value = 0;
            if (c == 0) {
                ++i;
            } else if (c == '\r' || c == '\n') {
                // "\r\n" is one break, so it must be taken in one step; otherwise it would count
                // as two lines.
                i += (c == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n') ? 2 : 1;
                if (on_line) on_line();
            } else if (markup && c == '[' && HexTag(text_, i, ']', end, value)) {
                if (on_color) on_color(value);
                i = end;
            } else if (markup && c == '{' && HexTag(text_, i, '}', end, value)) {
                // Without a loaded sheet the tag is still consumed, but it places nothing and
                // takes no width. With one, an icon advances a full cell, whatever the sheet's
                // cell size.
                if (icons_.loaded) {
                    if (on_glyph) on_glyph(GlyphSource::kIcon, value, m_.cell_width * sx_, false);
                }
                i = end;
            } else if (markup && (flags_ & kFontTransformTags) && c == '<' &&
                       TransformTag(text_, i, end, transform_)) {
                if (on_transform) on_transform(transform_);
                i = end;
            } else if (markup && c == '\\' && i + 1 < text_.size()) {
                // Calling Character() directly bypasses the tag tests, so "\[" places a bracket. A
                // backslash that ends the text has nothing to escape and is placed itself.
                ++i;
                i += Character(i);
            } else {
                i += Character(i);
            }
        }
    }

private:
    // Places the character at `i`; returns its length in bytes.
    std::size_t Character(std::size_t i) {
        const auto c = static_cast<std::uint8_t>(text_[i]);
        // A lead byte at the very end of the text has no trail byte and is handled as a single
        // byte, which keeps the read below in range.
        if (win::IsLeadByte932(c) && i + 1 < text_.size()) {
            const std::uint32_t code = c | (static_cast<std::uint8_t>(text_[i + 1]) << 8);
            const float advance =
                (m_.proportional && cached_advance_ ? cached_advance_(code) : m_.cell_width) * sx_;
            const bool voiced = (flags_ & kFontVoicedMarksCombine) &&
                                (code == kVoicedMark || code == kSemiVoicedMark);
            // The callback adds the advance back after placing the mark. With the pen at 48 and an
            // advance of 24, the mark lands at 24, over the previous character, and the pen ends
            // at 48 again.
            if (voiced) x -= advance;
            if (on_glyph) on_glyph(GlyphSource::kCache, code, advance, false);
            return 2;
        }
        if (c >= 0x20 && c <= 0x7E) {
            // The array starts at the blank, so "A" (0x41) is entry 33.
            const ScreenRect& r = m_.single_byte[c - 0x20];
            float advance;
            bool from_table = false;
            if (m_.proportional) {
                advance = cached_advance_ ? cached_advance_(c) : r.width();
            } else if (m_.ansi) {
                advance = static_cast<float>(r.width());
                from_table = true;
            } else {
                // Two single-byte characters fill one double-byte cell: a cell of 24 gives 12
                // each.
                advance = m_.cell_width / 2.0f;
            }
            const GlyphSource source = m_.has_atlas ? GlyphSource::kAtlas : GlyphSource::kCache;
            if (on_glyph) on_glyph(source, c, advance * sx_, from_table);
            return 1;
        }
        // Other single bytes (half-width kana) come from the cache.
        const float advance =
            (m_.proportional && cached_advance_ ? cached_advance_(c) : m_.cell_width / 2.0f) * sx_;
        if (on_glyph) on_glyph(GlyphSource::kCache, c, advance, false);
        return 1;
    }

    const FontLayoutMetrics& m_;
    std::string_view text_;
    std::uint32_t flags_;
    const FontIconSet& icons_;
    const CachedAdvanceFn& cached_advance_;
    float sx_, sy_;
    Transform transform_;
};

// The tag's alpha is scaled by the base alpha, so text faded through its base colour fades in its
// tagged parts too. Tag FF0000 over base 0x80FFFFFF becomes 0xFFFF0000, then alpha 255 * 128 / 255
// = 128, giving 0x80FF0000.
std::uint32_t TagColor(std::uint32_t value, std::uint32_t base) {
    if (value == 0) return base;
    // A zero top byte counts as "no alpha given" and becomes opaque.
    if (value < 0x1000000) value |= 0xFF000000;
    const std::uint32_t alpha = (value >> 24) * (base >> 24) / 255;
    return (value & 0xFFFFFF) | (alpha << 24);
}

}  // namespace

// The set is copied, but its texture is a plain pointer, so the copy does not keep the texture
// alive.
void SetFontIconSet(const FontIconSet& icons) {
    GlobalIcons() = icons;
}

const FontIconSet& GetFontIconSet() {
    return GlobalIcons();
}

std::uint32_t GrayOfColour(std::uint32_t color, bool grey_mode) {
    if (!grey_mode) return (color & 0xFF000000) | 0xFFFFFF;
    const std::uint32_t r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
    // For 0xFFFF8000 the largest channel is 255 and the smallest 0, so the grey is 127 and the
    // result 0xFF7F7F7F.
    const std::uint32_t grey = (std::max({r, g, b}) + std::min({r, g, b})) / 2;
    return (color & 0xFF000000) | (grey << 16) | (grey << 8) | grey;
}

std::uint32_t LayoutFontText(const FontLayoutMetrics& metrics, const FontLayoutRequest& request,
                             const CachedAdvanceFn& cached_advance,
                             std::vector<PlacedGlyph>& glyphs) {
    std::uint32_t current = request.base_color;
    // A colour left open by an earlier text continues here. It is cleared on taking, and written
    // back at the end only if the text does not finish in the base colour.
    if (request.carried_color != nullptr && *request.carried_color != 0) {
        current = *request.carried_color;
        *request.carried_color = 0;
    }
    float y = request.y + static_cast<float>(metrics.baseline_shift);
    if (metrics.baseline_shift_ratio != 0) y += metrics.height * metrics.baseline_shift_ratio;
    // Only the starting point is tested, after the baseline shift; later lines and characters are
    // not clipped.
    if (request.x >= static_cast<float>(request.target_width) ||
        y >= static_cast<float>(request.target_height)) {
        return current;
    }
    Walker walker(metrics, request.text, request.flags, request.icons, cached_advance,
                  request.scale_x, request.scale_y);
    walker.x = request.x;
    const float line_step = metrics.single_byte[0].height() * request.scale_y;
    Transform transform;
    walker.on_color = [&](std::uint32_t value) {
        // With the ignore flag the tag is still consumed, so its text never shows; only its colour
        // is dropped.
        current = (request.flags & kFontDrawIgnoreColorTags) ? request.base_color
                                                             : TagColor(value, request.base_color);
    };
    walker.on_line = [&] {
        walker.x = request.x;
        y += line_step;
    };
    // A transform stays in force across line breaks until the next transform tag; "<>" sets it
    // back to zeros.
    walker.on_transform = [&](const Transform& t) { transform = t; };
    walker.on_glyph = [&](GlyphSource source, std::uint32_t code, float advance, bool) {
        const bool icon = source == GlyphSource::kIcon;
        // Space-only icons place no glyph but still advance the pen below, so the following text
        // keeps its position.
        if (!(icon && (request.flags & kFontDrawIconSpaceOnly))) {
            PlacedGlyph glyph{
                source, code, walker.x, y,
                icon ? GrayOfColour(current, request.flags & kFontDrawGrey) : current};
            glyph.angle = transform.angle;
            // One value shifts vertically; two shift across and down.
            const float h = static_cast<float>(metrics.height);
            // Shifts are percentages of the font height. At height 24, "<0:50>" gives shift_y 12,
            // and "<0:50,25>" gives shift_x 12 and shift_y 6.
            glyph.shift_x = transform.has_b ? transform.a * h / 100 : 0;
            glyph.shift_y = (transform.has_b ? transform.b : transform.a) * h / 100;
            glyphs.push_back(glyph);
        }
        walker.x += advance;
    };
    walker.Run();
    if (request.carried_color != nullptr && current != request.base_color) {
        *request.carried_color = current;
    }
    return current;
}

FontTextSize MeasureFontText(const FontLayoutMetrics& metrics, std::string_view text,
                             std::uint32_t flags, const FontIconSet* icons,
                             const CachedAdvanceFn& cached_advance) {
    FontTextSize size;
    Walker walker(metrics, text, flags, icons, cached_advance, 1, 1);
    const float blank_height = static_cast<float>(metrics.single_byte[0].height());
    bool line_has_character = false;
    // A line without characters adds no height although it is counted. With a blank height of 24,
    // "A\n\nB" measures 48 high and 3 lines.
    const auto end_line = [&] {
        if (line_has_character) size.height += blank_height;
        line_has_character = false;
    };
    walker.on_line = [&] {
        end_line();
        ++size.lines;
        walker.x = 0;
    };
    walker.on_glyph = [&](GlyphSource source, std::uint32_t, float advance, bool from_table) {
        if (source == GlyphSource::kIcon && !(flags & kFontMeasureIcons)) return;
        line_has_character = true;
        walker.x += advance;
        // The 2 extra pixels go into the comparison and not into the pen, so they count once per
        // line end: two table advances of 10 give a width of 22.
        size.width = std::max(size.width, walker.x + (from_table ? 2.0f : 0.0f));
    };
    walker.Run();
    // The last line has no break after it, so its height is added here.
    end_line();
    return size;
}

std::string StripTextTags(std::string_view text, std::uint32_t flags) {
    if (flags & kFontNoMarkup) return std::string(text);
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = 0;
        std::uint32_t value = 0;
        Transform transform;
        const char c = text[i];
        // These are the same parsers the walk uses, so what is stripped matches what layout treats
        // as a tag.
        if ((c == '[' && HexTag(text, i, ']', end, value)) ||
            (c == '{' && HexTag(text, i, '}', end, value)) ||
            ((flags & kFontTransformTags) && c == '<' && TransformTag(text, i, end, transform))) {
            i = end;
        } else {
            // A backslash makes the whole next character literal, both bytes
            // of a double-byte one, whose trail byte may be a "[", "{" or
            // backslash byte.
            if (c == '\\' && i + 1 < text.size()) ++i;
            const bool double_byte =
                win::IsLeadByte932(static_cast<std::uint8_t>(text[i])) && i + 1 < text.size();
            const std::size_t length = double_byte ? 2 : 1;
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}
