// One cell of a grid menu: its label, help text, colours per menu state,
// outline colour, flags and the owner's value; the default cell drawing
// (aligned, outlined text with a cached layout) and the default help
// balloon.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/any.h"
#include "ui/widgets.h"

class D3DFont;
struct FontIconSet;

namespace menu2 {

class CClipGuard;

class CMenu2Item {
public:
    // Flags.
    static constexpr std::int32_t kNoCursor = 0x2;
    static constexpr std::int32_t kNotSelectable = 0x8;
    static constexpr std::int32_t kDecidePassesNoCell = 0x10;
    static constexpr std::int32_t kCancelPassesNoCell = 0x20;
    static constexpr std::int32_t kPointerNotOver = 0x100;
    static constexpr std::int32_t kNoDecideRepeat = 0x200;
    static constexpr std::int32_t kHangingPunctuation = 0x400;
    static constexpr std::int32_t kNoMarkup = 0x800;
    static constexpr std::int32_t kAlignCentre = 0x10000;
    static constexpr std::int32_t kAlignRight = 0x20000;
    static constexpr std::int32_t kAlignTop = 0x100000;
    static constexpr std::int32_t kAlignBottom = 0x200000;
    static constexpr std::int32_t kAlignMask = 0x330000;

    // The alignment offsets of the last measured draw and what they were
    // measured for.
    struct layout_cache_t {
        std::int32_t change = 0;
        const D3DFont* font = nullptr;
        float width = 0, height = 0;
        float x = 0, y = 0;
    };

    // What the item-draw hook receives. State: 0 focused, 1 not focused,
    // 2 inactive group; row -1 for header items.
    struct SDrawParam {
        D3DFont* font = nullptr;
        CMenu2Item* item = nullptr;
        std::int32_t state = 0;
        std::int32_t column = 0, row = 0;
        float x = 0, y = 0, width = 0, height = 0;
        CClipGuard* clip = nullptr;
    };
    struct SBalloonParam {
        const CMenu2Item* item = nullptr;
        std::uint8_t state = 0;
        float x = 0, y = 0, width = 0, height = 0;
    };

    CMenu2Item() = default;
    CMenu2Item(std::int32_t flags, std::string text, any::CAny value);
    // Colours 0 and 1 = colour, 2 = the colour at half brightness.
    CMenu2Item(std::int32_t flags, std::string text, std::uint32_t colour, any::CAny value);

    void SetColour(std::uint32_t colour);
    // All three colours 0xFF40FF80.
    void SetMarkedColour();
    // Owners that edit the item call this so that it is measured again.
    void Touch();

    std::string text;
    std::string balloon_text;
    std::array<std::uint32_t, 3> colours{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF7F7F7Fu};
    std::uint32_t outline_colour = 0;
    std::int32_t flags = 0;
    any::CAny value;
    std::int32_t change = 1;  // never 0
    std::unique_ptr<layout_cache_t> layout;

    // Draws text (length -1: up to its end) aligned in the parameter's cell
    // with the colour and, when not 0, an outline; the cache (may be null)
    // keeps the alignment offsets until the item, font or cell size changes;
    // icons: the inline icon sheet of the text (none: the global one).
    static void DrawText(const SDrawParam& parameter, D3DFont* font, std::uint32_t colour,
                         std::uint32_t outline, const float* offset, const char* text,
                         std::int32_t length, std::int32_t alignment, layout_cache_t* cache,
                         const FontIconSet* icons = nullptr);
    // The default item drawing: the item's text in its state's colour.
    static void CDefaultDraw(const SDrawParam& parameter);
    // The default help balloon: the balloon text at the cell's centre, at
    // most 16 pixels below its top; the request id, 0 for none.
    static std::uint32_t CDefaultBalloon(const SBalloonParam& parameter);

private:
    void SetColourAt(std::size_t index, std::uint32_t colour);
};

// The help balloon made at a screen position: style 0..3 picks the text
// description (none outside), anchor 1 and 2 put the tail at the top or the
// bottom, option false adds the creation flag 0x8000000.
balloon_factory_t MakeBalloonFactory(std::string text, std::int32_t style, std::int32_t anchor,
                                     bool option);

// The text that alignment measures: a trailing "、" or "。" before trailing
// white space becomes its half-width form. Code page 932 text in and out.
std::string HangingPunctuation(const std::string& text);

}  // namespace menu2
