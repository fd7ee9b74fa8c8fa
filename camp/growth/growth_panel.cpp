// The youkon and youriki panels.
#include "camp/growth/growth_panel.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <span>

#include "app/frame_hooks.h"
#include "camp/growth/valet_rows.h"
#include "camp/viewers/valet_entry.h"
#include "core/rounding.h"
#include "data/records/text_table.h"
#include "data/records/valet_records.h"
#include "data/rules/config.h"
#include "graphics/sprites/balloon.h"
#include "graphics/text/d3d_font.h"
#include "graphics/text/font_user_icon.h"
#include "platform/win/byte_order.h"
#include "ui/make_font.h"
#include "vlib/path_table.h"

namespace vessik::camp {
namespace {

// Builds the lines of a youkon or youriki panel from the valet's data, lays them out in columns
// and shows them in a balloon without a tail. The line builders need no font; finish_and_show then
// sets the font and icons, calls finish() and hands the panel to the balloon, whose callback draws
// it. That order matters, because finish() measures with the font, and a panel that has not been
// through it still has height 0 and is not shown. The screen places live in one static object
// shared by the panels.
constexpr std::int32_t kFacePreset = 2;
// Goes to both Measure and Draw, so that the measured widths fit the text as drawn.
constexpr std::uint32_t kDrawFlags = 0x10C00u;
constexpr std::int32_t kIconCells = 20;
constexpr std::uint32_t kBalloonFlags = 0x4010000u;
constexpr std::int32_t kLevelLabelText = 145;
constexpr std::int32_t kYoukonHeadingText = 151;
// The kind is added to this id, so kinds 1 to 3 take their names from texts 286 to 288.
constexpr std::int32_t kYoukonKindNames = 285;
constexpr std::int32_t kYourikiHeadingText = 59;
constexpr std::int32_t kYoukonLevelsConfig = 186;
constexpr std::int32_t kYoukonLevelTextBase = 0x2C010000;
constexpr std::int32_t kDescriptionVariant = 1;
constexpr std::int16_t kYourikiUnlock = 0x7FFF;

struct design_point_t {
    float x, y;
};
constexpr design_point_t kYoukonPoint{192, 360};
constexpr design_point_t kYourikiPoint{192, 432};

struct panel_points_t {
    bool youkon_made = false, youriki_made = false;
    ScreenPoint youkon, youriki;
};
panel_points_t& panel_points() {
    static panel_points_t points;
    return points;
}

// The point is scaled first and the content rectangle's corner added after, since the corner is
// not scaled. At scale 1.5 with the corner at (10, 0), the youkon point (192, 360) becomes (298,
// 540).
ScreenPoint to_screen(design_point_t point) {
    const double s = app::screen_scale();
    return {
        static_cast<std::int32_t>(round_half_even_double(s * point.x + app::content_rect().left)),
        static_cast<std::int32_t>(round_half_even_double(s * point.y + app::content_rect().top))};
}

// Each kind of panel keeps the place of its first use.
ScreenPoint panel_point(bool youkon) {
    panel_points_t& points = panel_points();
    bool& made = youkon ? points.youkon_made : points.youriki_made;
    ScreenPoint& point = youkon ? points.youkon : points.youriki;
    // Once made, a place no longer follows changes of the screen scale or the content rectangle.
    if (!made) {
        point = to_screen(youkon ? kYoukonPoint : kYourikiPoint);
        made = true;
    }
    return point;
}

// The text behind `format` may hold one %s and no other conversion, since a single C string is
// passed. Results over 511 characters are cut off.
std::string format_text(std::int32_t format, const std::string& argument) {
    char text[512];
    std::snprintf(text, sizeof text, fixed_text(format).c_str(), argument.c_str());
    return text;
}

// Each part must be at most 0xFF to stay at two digits: 0x3F, 0x7F, 0xFF gives [3f7fff].
std::string colour_tag(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    char text[16];
    std::snprintf(text, sizeof text, "[%02x%02x%02x]", r, g, b);
    return text;
}

// The kind is the little-endian 16-bit value at bytes 4 and 5 of the entry and the rank the one at
// bytes 6 and 7, so an entry must have at least 8 bytes.
std::int16_t unlock_kind(const std::uint8_t* entry) {
    return win::ReadLeI16(entry + 4);
}
std::int16_t unlock_rank(const std::uint8_t* entry) {
    return win::ReadLeI16(entry + 6);
}
// The youriki entries of ranks 1 to 9 make panel lines.
bool youriki_line(const valet_skill_t& skill) {
    // The null test has to come first, because unlock_kind reads through the pointer.
    if (skill.entry == nullptr || unlock_kind(skill.entry) != kYourikiUnlock) return false;
    const std::int16_t rank = unlock_rank(skill.entry);
    return rank != 0 && rank < 10;
}

std::shared_ptr<CBalloon> show_panel(std::shared_ptr<growth_panel_t> panel, ScreenPoint at) {
    // A panel without lines has height 0 after finish() and gets no balloon.
    if (panel->height <= 0) return nullptr;
    // The callback holds its own pointer to the panel, which keeps the lines, font and icons alive
    // for as long as the balloon keeps the callback.
    std::unique_ptr<CBalloon> balloon = CreateBalloon(
        at.x, at.y, panel->width + 2 * panel->margin, panel->height + 2 * panel->margin,
        [panel](CBalloon& self, int phase, const ScreenPoint*, void*) {
            if (phase == 0) self.no_tail = 1;  // a panel has no tail
            if (phase == 2) panel->draw(self.rect);
            return false;
        },
        nullptr, kBalloonFlags);
    return std::shared_ptr<CBalloon>(std::move(balloon));
}

}  // namespace

// The casts and integer divisions round down the positive sizes. Scale 1 gives font size 20, line
// height 24, width 240 and margin 0; scale 1.875 gives 37, 44, 444 and 8. line_height and width
// read the font_size member, so it must stay declared before them.
growth_panel_t::growth_panel_t(double scale)
    : scale(scale),
      font_size(static_cast<std::int32_t>(20 * scale)),
      line_height(font_size * 120 / 100),
      width(12 * font_size),
      margin(static_cast<std::int32_t>((scale - 1) / 0.875 * 8)) {}

// The heading sits in the second cell, so it starts where the numbers' column starts. It is not
// counted, so a long heading runs on to the right instead of widening that column.
void growth_panel_t::add_heading(const std::string& text) {
    lines.push_back({{{}, {text, 0, -1, true}, {}}, kHeadingColour, line_height * 5 / 4, false});
}

// The value is turned into text at once, so the pointer need not outlive the call.
void growth_panel_t::add_value_line(const std::int32_t* value, const std::string& text) {
    cell_t number;
    if (value != nullptr) number = {number_text(*value), 0, 1, true};
    lines.push_back({{{}, number, {text, 0, -1, true}}, kBlack, line_height, true});
}

// The label cell is not spaced, so the number's column follows it directly; the gap comes after
// the number.
void growth_panel_t::add_level_line(std::int32_t level, const std::string& text,
                                    std::uint32_t colour) {
    lines.push_back({{{fixed_text(kLevelLabelText), 0, -1, false},
                      {number_text(level), 0, 1, true},
                      {text, 0, -1, true}},
                     colour,
                     line_height,
                     true});
}

// Starts again from zero, so it may be called anew after lines change. Without a font the widths
// stay as they are and only the heights are of use.
void growth_panel_t::finish() {
    height = 0;
    columns.clear();
    for (line_t& line : lines) {
        height += line.height;
        // Headings add to the height but are left out of the measuring.
        if (!line.counted) continue;
        if (columns.size() < line.cells.size()) columns.resize(line.cells.size(), 0);
        for (std::size_t c = 0; c < line.cells.size(); ++c) {
            cell_t& cell = line.cells[c];
            if (font && !cell.text.empty())
                cell.width = static_cast<std::int32_t>(
                    font->Measure(cell.text.data(), cell.text.data() + cell.text.size(), kDrawFlags,
                                  nullptr, icons ? icons->icons() : nullptr)
                        .width);
            columns[c] = std::max(columns[c], cell.width);
        }
    }
}

void growth_panel_t::draw(const ScreenRect& rect) const {
    if (!font) return;
    const std::int32_t x0 = rect.left + margin + static_cast<std::int32_t>(4 * scale);
    std::int32_t y = rect.top + margin - static_cast<std::int32_t>(2 * scale);
    // The gap is a quarter of the font size, 5 pixels at scale 1, and at least one pixel.
    const std::int32_t gap = std::max(1, font_size / 4);
    for (const line_t& line : lines) {
        std::int32_t x = x0;
        for (std::size_t c = 0; c < line.cells.size() && c < columns.size(); ++c) {
            const cell_t& cell = line.cells[c];
            std::int32_t width = cell.width;
            // finish() stored no width for an uncounted line, so its cells are measured here.
            if (!line.counted && font && !cell.text.empty())
                width = static_cast<std::int32_t>(
                    font->Measure(cell.text.data(), cell.text.data() + cell.text.size(), kDrawFlags,
                                  nullptr, icons ? icons->icons() : nullptr)
                        .width);
            // Places the text within its column: a text 10 wide in a column 30 wide is moved by 0,
            // 10 or 20 for left, centre or right.
            const std::int32_t at = cell.align < 0    ? x
                                    : cell.align == 0 ? x + (columns[c] - width) / 2
                                                      : x + columns[c] - width;
            if (!cell.text.empty()) {
                std::uint32_t carried = 0, current = 0;
                font->Draw(static_cast<float>(at), static_cast<float>(y), nullptr, 0,
                           cell.text.data(), cell.text.data() + cell.text.size(), 1, 1, 0,
                           kDrawFlags, line.colour, &carried, &current,
                           icons ? icons->icons() : nullptr);
            }
            x += columns[c] + (cell.spaced ? gap : 0);
        }
        y += line.height;
    }
}

// The id packs kind and level: kind 2, level 3 is 0x2C010203. A level above 255 would run into the
// ids of the next kind.
std::string youkon_level_text(std::int32_t kind, std::int32_t level) {
    return data::text_table()
        .get_variant(1, kYoukonLevelTextBase + kind * 0x100 + level, kDescriptionVariant)
        .c_str();
}

growth_panel_t youkon_panel_lines(std::int32_t valet, std::int32_t kind,
                                  const std::int32_t* changes, std::int32_t direction,
                                  double scale) {
    growth_panel_t panel(scale);
    const std::array<std::int32_t, 4>& youkon = data::valet_record_or_empty(valet);
    const auto heading = [&panel](std::int32_t k) {
        panel.add_heading(format_text(kYoukonHeadingText, fixed_text(kYoukonKindNames + k)));
    };
    // A single kind lists its levels up to the configured count, reached or not, so that the
    // player sees what lies ahead.
    if (kind >= 1 && kind <= 3) {
        heading(kind);
        const std::int32_t value = youkon[kind] + (changes != nullptr ? changes[kind] : 0);
        const std::int32_t levels = battle_config().get_int(kYoukonLevelsConfig, 0);
        const std::size_t first = panel.lines.size();
        for (std::int32_t i = 1; i <= levels; ++i) {
            const std::string text = youkon_level_text(kind, i);
            if (text.empty()) continue;
            panel.add_level_line(i, text,
                                 i <= value ? growth_panel_t::kBlack : growth_panel_t::kGrey);
        }
        // The span points into panel.lines, so it is taken after the last line is added; a later
        // push could move the lines.
        const auto level_lines = std::span(panel.lines).subspan(first);
        // After a gain the highest black line turns blue: value 3 with change +1 makes levels 1 to
        // 4 black, then 4 blue. One line is marked even if the change spans several.
        if (direction > 0) {
            const auto last_black = std::find_if(
                level_lines.rbegin(), level_lines.rend(),
                [](const auto& line) { return line.colour == growth_panel_t::kBlack; });
            if (last_black != level_lines.rend()) last_black->colour = growth_panel_t::kBlue;
        } else if (direction < 0) {
            // After a loss the lowest grey line turns red: value 3 with change -1 leaves 1 and 2
            // black and marks 3.
            const auto first_grey =
                std::find_if(level_lines.begin(), level_lines.end(),
                             [](const auto& line) { return line.colour == growth_panel_t::kGrey; });
            if (first_grey != level_lines.end()) first_grey->colour = growth_panel_t::kRed;
        }
    } else {
        // With the three kinds together, only levels held before or after the change are listed,
        // `direction` is not used, and a kind without such lines gets no heading.
        for (std::int32_t k = 1; k <= 3; ++k) {
            const std::int32_t v = youkon[k];
            const std::int32_t n = v + (changes != nullptr ? changes[k] : 0);
            bool headed = false;
            for (std::int32_t i = 1; i <= std::max(v, n); ++i) {
                const std::string text = youkon_level_text(k, i);
                if (text.empty()) continue;
                if (!headed) {
                    // A gap under the kind before.
                    if (!panel.lines.empty())
                        panel.lines.back().height += panel.line_height * 2 / 5;
                    heading(k);
                    headed = true;
                }
                // Going from 3 to 5 gives black 1 to 3 and blue 4 and 5; going from 5 to 3 gives
                // red 4 and 5.
                panel.add_level_line(i, text,
                                     v < i   ? growth_panel_t::kBlue
                                     : n < i ? growth_panel_t::kRed
                                             : growth_panel_t::kBlack);
            }
        }
    }
    return panel;
}

// With a pending change the skill list is read twice: first at the new rank to collect the texts
// of unlocked skills by rank, then at the rank limit for the lines themselves, into which the
// collected texts are put. The lines are added in black, so other colours come from tags inside
// the text.
growth_panel_t youriki_panel_lines(std::int32_t valet, std::int32_t change, double scale) {
    growth_panel_t panel(scale);
    const data::valet_record_t* record = data::find_valet(valet);
    if (record == nullptr) return panel;
    panel.add_heading(fixed_text(kYourikiHeadingText));
    const std::int32_t limit = data::valet_youriki_rank_limit(valet);
    // The lists are asked for at this level and not at the valet's own record->level.
    const std::int32_t level = data::max_valet_level();
    const std::string grey = colour_tag(0xA0, 0xA0, 0xA0);
    std::map<std::int32_t, std::string> replacements;
    std::int32_t new_rank = 0;
    if (change != 0) {
        new_rank = data::valet_youriki_rank(valet) + change;
        const std::string blue = colour_tag(0x3F, 0x7F, 0xFF);
        for (const valet_skill_t& skill : valet_skill_list(valet, *record, level, new_rank, blue))
            if (youriki_line(skill) && skill.unlocked)
                replacements[unlock_rank(skill.entry)] = skill.text;
    }
    for (const valet_skill_t& skill : valet_skill_list(valet, *record, level, limit, grey)) {
        if (!youriki_line(skill)) continue;
        const std::int32_t rank = unlock_rank(skill.entry);
        std::string text = skill.text;
        // A rank unlocked after the change takes its collected text; one above the new rank is
        // greyed. With new rank 4, a line of rank 5 that was not collected gets the grey tag.
        if (change != 0) {
            if (const auto found = replacements.find(rank); found != replacements.end())
                text = found->second;
            else if (new_rank < rank)
                text = grey + text;
        }
        // A configured value of 0 leaves the number cell empty.
        const std::int32_t needed = data::youriki_rank_config(rank);
        panel.add_value_line(needed != 0 ? &needed : nullptr, text);
    }
    return panel;
}

namespace {

// The place is worked out before show_panel tests the height, so even an empty panel fixes the
// place for its kind.
std::shared_ptr<CBalloon> finish_and_show(growth_panel_t lines, bool youkon) {
    auto panel = std::make_shared<growth_panel_t>(std::move(lines));
    panel->font = menu2::MakeFont(panel->font_size, kFacePreset, false);
    const std::string path = CPathTable::Get(path_category::kPicture, "battle\\bt_icons16");
    panel->icons = std::make_shared<D3DFont_UserIcon>(LoadCellTexture(path.c_str(), kIconCells));
    panel->finish();
    return show_panel(std::move(panel), panel_point(youkon));
}

}  // namespace

std::shared_ptr<CBalloon> make_youkon_panel(std::int32_t valet, std::int32_t kind,
                                            const std::int32_t* changes, std::int32_t direction) {
    return finish_and_show(youkon_panel_lines(valet, kind, changes, direction, app::screen_scale()),
                           true);
}

std::shared_ptr<CBalloon> make_youriki_panel(std::int32_t valet, std::int32_t change) {
    // Returns before any font or texture is loaded. The youkon panel has no such test and relies
    // on the height test in show_panel.
    if (data::find_valet(valet) == nullptr) return nullptr;
    return finish_and_show(youriki_panel_lines(valet, change, app::screen_scale()), false);
}

void reset_growth_panels_for_testing() {
    // Clears the flags too, so the next panel of each kind works out its place again.
    panel_points() = {};
}

}  // namespace vessik::camp
