/*
 * Draws a menu item's text with its outline and alignment, and makes its balloon. The default draw
 * picks the colour for the item's state and passes the text on to be measured, placed and drawn,
 * outline first. Measuring happens only when the item's change count, the font or the cell size
 * differs from the cached layout, so the colour setters raise that count. The balloon side wraps
 * text and options in a factory that builds the balloon when called.
 */
#include "ui/menu_item.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "graphics/device/d3d_texture.h"
#include "graphics/sprites/balloon.h"
#include "graphics/text/d3d_font.h"
#include "graphics/text/font_preset.h"
#include "platform/win/code_page.h"

namespace menu2 {
namespace {

// Halves red, green and blue and keeps alpha: 0xFF40FF80 becomes 0xFF207F40. The mask drops the
// bit each channel receives from its neighbour in the shift.
std::uint32_t HalfBrightness(std::uint32_t colour) {
    return ((colour >> 1) & 0x7F7F7Fu) | (colour & 0xFF000000u);
}

// Unit directions of the outline copies, scaled by the glyph height / 24.
constexpr float kOutlineOffsets[8][2] = {{-0.92f, -0.38f}, {0.92f, -0.38f},  {-0.92f, 0.38f},
                                         {0.92f, 0.38f},   {-0.38f, -0.92f}, {0.38f, -0.92f},
                                         {-0.38f, 0.92f},  {0.38f, 0.92f}};

bool IsSpace(wchar_t c) {
    // White space as ECMAScript's \s knows it.
    switch (c) {
        case L' ':
        case L'\t':
        case L'\n':
        case L'\v':
        case L'\f':
        case L'\r':
        case 0x00A0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
        case 0xFEFF:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// The characters that a dot in an ECMAScript pattern does not match.
bool IsLineBreak(wchar_t c) {
    return c == L'\n' || c == L'\r' || c == 0x2028 || c == 0x2029;
}

// The pairs of full-width punctuation and its half-width form, from the
// thread's code page.
const std::vector<std::pair<wchar_t, wchar_t>>& PunctuationRules() {
    // Built once, on the first call; a later change of the thread's code page has no effect on the
    // rules.
    static const std::vector<std::pair<wchar_t, wchar_t>> rules = [] {
        const std::wstring full = win::ToWide(win::kCodePageThreadAnsi, "、。");
        const std::wstring half = win::ToWide(win::kCodePageThreadAnsi, "､｡");
        std::vector<std::pair<wchar_t, wchar_t>> built;
        // The shorter length bounds the loop because the two conversions need not give equally
        // many characters.
        for (std::size_t i = 0; i < std::min(full.size(), half.size()); ++i)
            built.emplace_back(full[i], half[i]);
        return built;
    }();
    return rules;
}

std::int32_t Round(float v) {
    return static_cast<std::int32_t>(v + 0.5f);
}

// The outline's alpha for a text alpha: alpha x (alpha / 255)^(2^0.75) x
// (1 / 2^1.5), so thin text keeps a thin outline.
std::int32_t OutlineAlpha(std::uint32_t colour) {
    const double alpha = static_cast<double>(colour >> 24);
    const double f = std::pow(alpha / 255.0, 1.6817928305074292);
    return std::clamp(static_cast<std::int32_t>(alpha * f * 0.35355339059327373), 0, 255);
}

void DrawAt(D3DFont* font, float x, float y, const char* begin, const char* end,
            std::uint32_t format, std::uint32_t colour, std::uint32_t outline,
            const FontIconSet* icons) {
    // The outline goes first so that the text covers its middle. An outline value of 0 means none;
    // otherwise only its red, green and blue are used, as the alpha follows the text's.
    if (outline != 0) {
        const std::int32_t outline_alpha = OutlineAlpha(colour);
        if (outline_alpha > 0) {
            // At glyph height 24 the copies lie 0.92 and 0.38 pixels off, at height 48 twice that.
            const float unit =
                std::max(0.0f, static_cast<float>(font->shared->metrics.height) / 24.0f);
            float offsets[16];
            for (int i = 0; i < 8; ++i) {
                offsets[2 * i] = kOutlineOffsets[i][0] * unit;
                offsets[2 * i + 1] = kOutlineOffsets[i][1] * unit;
            }
            const std::uint32_t outline_colour =
                (static_cast<std::uint32_t>(outline_alpha) << 24) | (outline & 0xFFFFFFu);
            std::uint32_t carried = 0, current = 0;
            font->Draw(x, y, offsets, 8, begin, end, 1, 1, 0, (format & ~7u) | 0x900u,
                       outline_colour, &carried, &current, icons);
        }
    }
    // A fresh zeroed pair, so nothing the outline pass wrote there reaches the text pass.
    std::uint32_t carried = 0, current = 0;
    font->Draw(x, y, nullptr, 0, begin, end, 1, 1, 0, format & ~7u, colour, &carried, &current,
               icons);
}

}  // namespace

std::string HangingPunctuation(const std::string& text) {
    // Each rule is the pattern ^(.*)P(\s*)$ with its half-width form put in
    // place of P: the punctuation must end the text's only line, apart from
    // trailing white space.
    std::wstring wide = win::ToWide(win::kCodePageThreadAnsi, text);
    bool changed = false;
    for (const auto& [full, half] : PunctuationRules()) {
        // Measured again for each rule. White space after the punctuation is skipped but kept: a
        // text ending in "。" and two spaces ends in "｡" and two spaces.
        std::size_t end = wide.size();
        while (end > 0 && IsSpace(wide[end - 1])) --end;
        if (end == 0 || wide[end - 1] != full) continue;
        // Only the part before the punctuation is searched; a line break after it is trailing
        // white space and is allowed.
        if (std::any_of(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(end - 1),
                        IsLineBreak))
            continue;
        wide[end - 1] = half;
        changed = true;
    }
    // Unchanged text is returned as it came, which spares it a round trip through the code page
    // that could lose characters.
    return changed ? win::ToNarrow(win::kCodePageThreadAnsi, wide) : text;
}

CMenu2Item::CMenu2Item(std::int32_t flags, std::string text, any::CAny value)
    : text(std::move(text)), flags(flags), value(std::move(value)) {}

// States 0 and 1 share the colour, and state 2 gets it at half brightness.
CMenu2Item::CMenu2Item(std::int32_t flags, std::string text, std::uint32_t colour, any::CAny value)
    : text(std::move(text)),
      colours{colour, colour, HalfBrightness(colour)},
      flags(flags),
      value(std::move(value)) {}

// Any new count makes DrawText measure again. Zero is skipped on wrapping because DrawText uses 0
// for a draw without an item.
void CMenu2Item::Touch() {
    if (++change == 0) change = 1;
}

void CMenu2Item::SetColourAt(std::size_t index, std::uint32_t colour) {
    // Setting the same colour again leaves the count alone, so the cached layout stays valid.
    if (colours[index] == colour) return;
    colours[index] = colour;
    Touch();
}

void CMenu2Item::SetColour(std::uint32_t colour) {
    SetColourAt(0, colour);
    SetColourAt(1, colour);
    SetColourAt(2, HalfBrightness(colour));
}

// Unlike SetColour, this gives state 2 the full colour too.
void CMenu2Item::SetMarkedColour() {
    for (std::size_t i = 0; i < 3; ++i) SetColourAt(i, 0xFF40FF80u);
}

// Draws text at the parameter's position plus an optional offset. A negative length means up to
// the terminating zero. Null or empty text, a null font and a fully transparent colour draw
// nothing.
void CMenu2Item::DrawText(const SDrawParam& parameter, D3DFont* font, std::uint32_t colour,
                          std::uint32_t outline, const float* offset, const char* text,
                          std::int32_t length, std::int32_t alignment, layout_cache_t* cache,
                          const FontIconSet* icons) {
    if (font == nullptr || text == nullptr || length == 0 || (colour >> 24) == 0) return;
    const std::size_t size =
        length < 0 ? std::char_traits<char>::length(text) : static_cast<std::size_t>(length);
    if (size == 0) return;
    const char* end = text + size;
    const CMenu2Item* item = parameter.item;
    // The font's own format (its owner's options), whose per-draw low bits
    // are left cleared afterwards.
    std::uint32_t format = font->flags;
    if (item != nullptr && (item->flags & kNoMarkup)) format |= 0x4000000u;
    // A destructor does this so that both returns below are covered.
    struct clear_low_bits_t {
        D3DFont* font;
        ~clear_low_bits_t() { font->flags &= ~7u; }
    } const clear_low_bits{font};
    const float dx = offset != nullptr ? offset[0] : 0.0f;
    const float dy = offset != nullptr ? offset[1] : 0.0f;
    // Top-left text needs no measuring, and without a cache there is nowhere to keep a layout, so
    // the alignment is then ignored.
    if (cache == nullptr || alignment == kAlignTop) {
        DrawAt(font, static_cast<float>(Round(parameter.x + dx)),
               static_cast<float>(Round(parameter.y + dy)), text, end, format, colour, outline,
               icons);
        return;
    }
    const std::int32_t item_change = item != nullptr ? item->change : 0;
    // The position is not part of the key, so a moved item keeps its layout. Text, alignment and
    // icons are not either: after changing one of them, call Touch or the old placement can stay
    // in use.
    if (cache->change != item_change || cache->font != font || cache->width != parameter.width ||
        cache->height != parameter.height) {
        cache->change = item_change;
        cache->font = font;
        cache->width = parameter.width;
        cache->height = parameter.height;
        std::string measured(text, end);
        // Only the measured copy gets the half-width mark; the text drawn keeps its own, so the
        // mark's extra width does not shift the aligned line.
        if (item != nullptr && (item->flags & kHangingPunctuation))
            measured = HangingPunctuation(measured);
        const FontTextSize extent =
            font->Measure(measured.data(), measured.data() + measured.size(),
                          (format & ~7u) | 0x10000u, nullptr, icons);
        const std::int32_t horizontal = alignment & 0x30000;
        // In a cell 200 wide, text 120 wide starts at 40 when centred and at 80 when
        // right-aligned. Text wider than the cell gets a negative start and sticks out.
        cache->x = horizontal == kAlignCentre  ? (parameter.width - extent.width) * 0.5f
                   : horizontal == kAlignRight ? parameter.width - extent.width
                                               : 0.0f;
        const std::int32_t vertical = alignment & 0x300000;
        // Any value other than top or bottom centres: text 24 high in a cell 40 high starts at 8,
        // or at 16 for bottom.
        cache->y = vertical == kAlignTop      ? 0.0f
                   : vertical == kAlignBottom ? parameter.height - extent.height
                                              : (parameter.height - extent.height) * 0.5f;
    }
    // The cache holds unrounded offsets, and only the whole sum is rounded, so rounding errors do
    // not add up.
    DrawAt(font, static_cast<float>(Round(parameter.x + cache->x + dx)),
           static_cast<float>(Round(parameter.y + cache->y + dy)), text, end, format, colour,
           outline, icons);
}

void CMenu2Item::CDefaultDraw(const SDrawParam& parameter) {
    CMenu2Item* item = parameter.item;
    if (item == nullptr) return;
    const std::int32_t alignment = item->flags & kAlignMask;
    // Made on the first draw that needs alignment, so top-left items never allocate one here.
    if (alignment != kAlignTop && !item->layout) item->layout = std::make_unique<layout_cache_t>();
    const std::uint32_t colour =
        item->colours[static_cast<std::size_t>(std::clamp(parameter.state, 0, 2))];
    DrawText(parameter, parameter.font, colour, item->outline_colour, nullptr, item->text.c_str(),
             static_cast<std::int32_t>(item->text.size()), alignment,
             alignment == kAlignTop ? nullptr : item->layout.get());
}

std::uint32_t CMenu2Item::CDefaultBalloon(const SBalloonParam& parameter) {
    const CMenu2Item* item = parameter.item;
    if (item == nullptr || item->balloon_text.empty()) return 0;
    // Points at the middle of the item's width and half its height down, but at most 16: a height
    // of 24 gives 12 and one of 100 gives 16.
    return CWidgets::GetInstance().ShowBalloon(
        item->balloon_text, parameter.x + parameter.width * 0.5f,
        parameter.y + std::min(parameter.height * 0.5f, 16.0f),
        MakeBalloonFactory(item->balloon_text, /*style=*/1, /*anchor=*/0, /*option=*/true));
}

balloon_factory_t MakeBalloonFactory(std::string text, std::int32_t style, std::int32_t anchor,
                                     bool option) {
    // The text is moved into the closure, so the factory can be called after the caller's string
    // is gone. The font presets are looked up at the call, not here.
    return [text = std::move(text), style, anchor, option](long x, long y) {
        const FontDescription* description = nullptr;
        // Any other style leaves the description null.
        if (style >= 0 && style <= 3) {
            const FontPresets& presets = GetFontPresets();
            const FontPreset* tables[4] = {&presets.default_gothic, &presets.fixed_gothic,
                                           &presets.proportional_gothic, &presets.textbook};
            description = &tables[style]->regular;
        }
        // Balloon pictures load without mip levels.
        const std::uint32_t mip_levels = TextureMipLevels;
        TextureMipLevels = 1;
        std::unique_ptr<CBalloon> balloon =
            CreateTextBalloon(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), text,
                              description, option ? 0u : CBalloon::kSlashBreaks);
        TextureMipLevels = mip_levels == 0 ? 1 : mip_levels;
        // Anchors other than 1 and 2 leave the balloon's flags as they were created.
        if (balloon && anchor == 1) balloon->flags |= CBalloon::kTailTop;
        if (balloon && anchor == 2) balloon->flags |= CBalloon::kTailBottom;
        return balloon;
    };
}

}  // namespace menu2
