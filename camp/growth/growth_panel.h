// The small panels beside the growth menus: the youkon panel (one line per
// youkon level with its description) and the youriki panel (one line per
// youriki rank with the skill it unlocks and the youriki value it needs),
// each coloured to show what a pending change would add or take away. A
// panel is a balloon on screen while someone holds its pointer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBalloon;
class D3DFont;
class D3DFont_UserIcon;
struct ScreenRect;

namespace vessik::camp {

struct growth_panel_t {
    struct cell_t {
        std::string text;
        std::int32_t width = 0;
        std::int32_t align = -1;  // -1 left, 0 centre, 1 right
        bool spaced = false;
    };
    struct line_t {
        std::vector<cell_t> cells;
        std::uint32_t colour = 0;
        std::int32_t height = 0;
        bool counted = true;  // takes part in the column widths
    };

    static constexpr std::uint32_t kHeadingColour = 0xFF3F7F3Fu;
    static constexpr std::uint32_t kBlack = 0xFF000000u;
    static constexpr std::uint32_t kGrey = 0xFFA0A0A0u;
    static constexpr std::uint32_t kBlue = 0xFF3F7FFFu;
    static constexpr std::uint32_t kRed = 0xFFFF3F3Fu;

    // Sizes for the screen scale; the font is made on demand (tests leave
    // it out).
    explicit growth_panel_t(double scale);

    void add_heading(const std::string& text);
    // A value cell (none: an empty cell) and the text.
    void add_value_line(const std::int32_t* value, const std::string& text);
    // The level label, the level and its description.
    void add_level_line(std::int32_t level, const std::string& text, std::uint32_t colour);
    // Sums the heights and measures the columns over the counted lines.
    void finish();
    // Draws the lines inside the balloon's rectangle.
    void draw(const ScreenRect& rect) const;

    double scale;
    std::int32_t font_size;
    std::int32_t line_height;
    std::int32_t width;
    std::int32_t height = 0;
    std::int32_t margin;
    std::shared_ptr<D3DFont> font;
    std::shared_ptr<D3DFont_UserIcon> icons;
    std::vector<line_t> lines;
    std::vector<std::int32_t> columns;
};

// The youkon panel's lines: `kind` 1 to 3 one kind, any other all three;
// `changes` (may be null) four changes of the youkon values 0 to 3;
// `direction` > 0 marks a gain, < 0 a loss.
growth_panel_t youkon_panel_lines(std::int32_t valet, std::int32_t kind,
                                  const std::int32_t* changes, std::int32_t direction,
                                  double scale);
// The youriki panel's lines for a pending rank change (0 none); empty (no
// lines) for a valet without a record.
growth_panel_t youriki_panel_lines(std::int32_t valet, std::int32_t change, double scale);

// The panels on screen; empty when there is nothing to show.
std::shared_ptr<CBalloon> make_youkon_panel(std::int32_t valet, std::int32_t kind,
                                            const std::int32_t* changes, std::int32_t direction);
std::shared_ptr<CBalloon> make_youriki_panel(std::int32_t valet, std::int32_t change);

// The description of level `level` of youkon kind `kind` (empty: none).
std::string youkon_level_text(std::int32_t kind, std::int32_t level);

// Forgets the panels' places, fixed on their first use (tests).
void reset_growth_panels_for_testing();

}  // namespace vessik::camp
