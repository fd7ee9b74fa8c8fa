// The camp's status panel.
#include "camp/viewers/status_viewer.h"

#include <cstdio>

#include "app/frame_hooks.h"
#include "camp/core/system.h"
#include "camp/facilities/facilitator.h"
#include "core/rounding.h"
#include "data/records/image_records.h"
#include "data/records/master_tables.h"
#include "data/records/text_table.h"
#include "data/rules/game_mode.h"
#include "data/save/script_vars.h"
#include "ui/font_text.h"
#include "ui/image_widgets.h"
#include "ui/line_segment.h"

namespace vessik::camp {
namespace {

constexpr float L = status_viewer_t::kLine;
constexpr float W = status_viewer_t::kWidth;
constexpr float kPanelRight = 1216;
constexpr float kPanelTop = 205;
// Columns: numbers, the preview arrow and the previewed value.
constexpr float kNumberX = 110;
constexpr float kArrowX = 140;
constexpr float kPreviewX = 200;
constexpr float kNameY = 8;
constexpr float kLevelY = 32;
constexpr float kExperienceY = 56;

// The extra row shows while both script variables are set.
constexpr std::uint32_t kExtraUnitVar = 15;
constexpr std::uint32_t kExtraOwnerVar = 16;
// Difficulty flags: keep the best level to itself, hide the experience.
constexpr std::uint32_t kHideBestLevel = 0x08;
constexpr std::uint32_t kHideExperience = 0x40;
constexpr std::uint32_t kFormatWithIcons = 0x800;
constexpr std::uint32_t kGain = 0xff6ab5ffu;
constexpr std::uint32_t kLoss = 0xffff796au;
constexpr std::uint32_t kUnderlineColour = 0xff6e69f1u;

// Texts: the arrow, the hidden value, the empty equipment row, the extra
// row's label and its "someone else" value, the four rows of the top, the
// stat labels.
constexpr std::int32_t kArrowText = 4;
constexpr std::int32_t kHiddenText = 17;
constexpr std::int32_t kNoEquipmentText = 104;
constexpr std::int32_t kExtraLabelText = 139;
constexpr std::int32_t kExtraOtherText = 103;
constexpr std::int32_t kNameText = 279;
constexpr std::int32_t kLevelText = 280;
constexpr std::int32_t kBestLevelText = 281;
constexpr std::int32_t kExperienceText = 282;
constexpr std::int32_t kStatText = 285;
constexpr std::int32_t kDifficultyGroup = 10;

// The images of the empty equipment rows: the first row's by the first set
// bit of the unit's icon flags.
constexpr std::int32_t kWeaponImages[] = {0x21000020, 0x21000021, 0x21000022, 0x21000023,
                                          0x21000024};
constexpr std::int32_t kArmourImage = 0x21000030;
constexpr std::int32_t kAccessoryImage = 0x21000040;

// Shared by all panels and restarted by each new one. Previews are numbered from 1, so 0 can stand
// for "no preview shown yet" in a fresh stat block.
std::int32_t g_preview_serial = 0;

float nearest(double value) {
    return static_cast<float>(round_half_even_double(value));
}

bool extra_row_shown() {
    return data::ivalue_at(kExtraOwnerVar) != 0 && data::ivalue_at(kExtraUnitVar) != 0;
}

// The rect is measured once, when the panel is constructed: 10.6 * 24 - 2 = 252.4 gives a height
// of 252, and with the extra row 12.1 * 24 - 2 = 288.4 gives 288. The row itself is tested again
// at each refresh.
base_status_viewer_t::rect_t panel_rect() {
    const double extra = extra_row_shown() ? 1.5 : 0.0;
    return {kPanelRight - W, kPanelTop, kPanelRight, kPanelTop + nearest((10.6 + extra) * L - 2.0)};
}

// The second field of an image record, 0 without one.
std::int32_t icon_number(std::int32_t image) {
    const info::imageinf_t record = info::imageinf_t::find(image);
    return record ? record.colour() : 0;
}

// The lowest set bit wins: flags 0b00110 pick bit 1 and so the second weapon image. An unknown
// unit, or one with none of the five bits set, yields 0.
std::int32_t first_row_image(std::int32_t player) {
    const info::unitinf_t unit = info::find_unitinf(player);
    if (!unit) return 0;
    for (std::uint32_t bit = 0; bit < 5; ++bit)
        if (unit.icon_flags() & (1u << bit)) return kWeaponImages[bit];
    return 0;
}

const data::text_table_t::text_t& text(std::int32_t group, std::int32_t id) {
    return data::text_table().get(group, id);
}

}  // namespace

// By the time this runs the panel's weak reference to the mark has expired, so the refresh drops
// it and underlines the next live mark, if one is left. The viewer is held weakly because a mark
// may outlive its panel.
status_viewer_t::remarkable_t::~remarkable_t() {
    if (auto alive = viewer.lock()) alive->refresh();
}

// Self has to point at this very object, since it is cast and registered weakly for advance.
// Nothing is built here; the page stays empty until refresh is called.
status_viewer_t::status_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t& system)
    : base_status_viewer_t(self, system, panel_rect()), icons_(widget::make_user_icon(kIconImage)) {
    g_preview_serial = 0;
    ptr_container::push_weak(system.advancers(), std::static_pointer_cast<status_viewer_t>(self));
}

void status_viewer_t::refresh() {
    // A camp always has its interface; without one there is nothing to show.
    if (system->io_raw == nullptr) return;
    // The flag keeps the panel from being entered in the listener list again by later refreshes.
    if (first_refresh_) {
        first_refresh_ = false;
        system->switch_player_listeners.push_back(
            std::static_pointer_cast<status_viewer_t>(weak_self().lock()));
    }
    // Moving the old widgets out keeps them alive until this method returns, after their
    // replacements have been built. The clear is needed because a moved-from container has no
    // guaranteed contents.
    parts_t old_page = std::move(page_parts_);
    page_parts_.clear();
    build_top_rows(page_parts_);
    build_extra_row(page_parts_);
    // Advance, preview and remark redo just this block, so a change in the rows above it becomes
    // visible with the next full refresh.
    rebuild_stats(system->io_raw->player_id());
}

void status_viewer_t::build_top_rows(parts_t& into) {
    io_t& io = *system->io_raw;
    const level_info_t level = io.level_info();
    const std::int32_t player = io.player_id();
    const info::difficultyinf_t difficulty = info::current_difficultyinf();
    const std::uint32_t flags = difficulty.flags();

    // The low 20 bits of the player id are laid over the face image base: player 0x12 gives
    // 0x21100012. Player 0 keeps image 0.
    const std::int32_t face = player == 0 ? 0 : (0x21100000 | (player & 0xfffff));
    auto name = add_format_id_left(into, {0, kNameY}, kNameText, icon_number(face),
                                   text(1, player).c_str());
    name->icon_set = icons_;
    name->format_flags |= kFormatWithIcons;
    if (const auto& difficulty_name = text(kDifficultyGroup, difficulty.id());
        !difficulty_name.empty())
        add_format_right(into, {W, kNameY}, "%s", difficulty_name.c_str());

    add_text_id_left(into, {0, kLevelY}, kLevelText);
    add_number_right(into, {kNumberX, kLevelY}, level.level);
    // With the flag set, the best level appears only when it adds something: level 12 with best 12
    // or 0 stays hidden, while best 15 is shown. The row also requires a facility opened by
    // script.
    const bool best_shown =
        !(flags & kHideBestLevel) || (level.best_level != 0 && level.best_level != level.level);
    if (system->facility_raw != nullptr && system->facility_raw->opened_by_script && best_shown)
        add_format_id_left(into, {kNumberX, kLevelY}, kBestLevelText, level.best_level);

    // Hiding the experience prints 0 in the row instead of removing it.
    const std::int32_t needed = (flags & kHideExperience) ? 0 : level.still_needed;
    add_format_id_right(into, {W, kExperienceY}, kExperienceText, needed);
}

void status_viewer_t::build_extra_row(parts_t& into) {
    if (!extra_row_shown()) return;
    // Works out as 264 + 10 + 12 = 286, below the equipment rows, whose pen stops at 266.
    const float y = nearest(11.0 * L + 10.0 + 0.5 * L);
    add_text_id_left(into, {0, y}, kExtraLabelText);
    const float x = nearest(2.25 * L);
    // The extra unit is named only for the player who owns it; for another player the row keeps
    // its label and shows the "someone else" text.
    if (data::ivalue_at(kExtraOwnerVar) == system->io_raw->player_id())
        add_text_left(into, {x, y}, text(1, data::ivalue_at(kExtraUnitVar)));
    else
        add_text_id_left(into, {x, y}, kExtraOtherText);
}

// The result is computed once, for the player current at the call, and later rebuilds reuse it.
// The panel keeps just a weak reference, so the caller's pointer decides how long the preview
// lasts, and the newest live preview is the one shown.
std::shared_ptr<status_viewer_t::equipment_t> status_viewer_t::preview(const data::item_t* item,
                                                                       bool flag,
                                                                       std::int32_t sign) {
    // The caller still gets an object, with serial 0 and zero values, but it is not entered among
    // the previews.
    if (system->io_raw == nullptr) return std::make_shared<equipment_t>();
    io_t& io = *system->io_raw;
    const std::uint32_t colour = sign > 0 ? kGain : sign < 0 ? kLoss : 0;
    const stat_result_t result = io.stats_for(io.player_id(), item, flag, colour);
    auto made = std::make_shared<equipment_t>();
    made->serial = ++g_preview_serial;
    made->value = result.value;
    made->change = result.change;
    made->equipment = result.equipment;
    // Expired entries are trimmed at both ends. One in the middle may stay until it reaches an
    // end, which does no harm because readers look at the back after trimming it.
    auto& previews = stat_block_.previews;
    while (!previews.empty() && previews.back().expired()) previews.pop_back();
    while (!previews.empty() && previews.front().expired()) previews.pop_front();
    previews.push_back(made);
    rebuild_stats(io.player_id());
    return made;
}

// Marks stack up: the newest live one is underlined, and letting it go uncovers the one before it.
// Without an interface the mark is still recorded and takes effect at the next rebuild.
std::shared_ptr<status_viewer_t::remarkable_t> status_viewer_t::remark(std::int32_t row) {
    auto mark = std::make_shared<remarkable_t>();
    mark->viewer = std::static_pointer_cast<status_viewer_t>(weak_self().lock());
    mark->row = row;
    auto& remarks = stat_block_.remarks;
    while (!remarks.empty() && remarks.back().expired()) remarks.pop_back();
    remarks.push_back(mark);
    if (system->io_raw != nullptr) rebuild_stats(system->io_raw->player_id());
    return mark;
}

void status_viewer_t::on_switch_player(std::int32_t) {
    refresh();
}

// A released preview sends no signal, so advance polls for it here. If previews 5 and 6 exist and
// 6 is let go, the back is 5 while 6 is shown, which asks for a rebuild. When the last one goes,
// this returns true a single time, as the list is empty afterwards; the caller must therefore
// rebuild on true.
bool status_viewer_t::needs_rebuild() {
    auto& previews = stat_block_.previews;
    if (previews.empty()) return false;
    while (!previews.empty() && previews.back().expired()) previews.pop_back();
    if (previews.empty()) return true;
    return previews.back().lock()->serial != stat_block_.shown_serial;
}

void status_viewer_t::advance(const advance_info_t& info) {
    if (!info.advancing || system->io_raw == nullptr) return;
    if (needs_rebuild()) rebuild_stats(system->io_raw->player_id());
}

// Requires system->io_raw to be set; the callers test it first. Builds the four stat rows and
// three equipment rows from the newest live preview, or from the player's plain stats when there
// is none.
void status_viewer_t::rebuild_stats(std::int32_t player) {
    io_t& io = *system->io_raw;
    stat_block_t& block = stat_block_;
    parts_t old_rows = std::move(block.parts);
    block.parts.clear();
    block.player_id = player;
    block.status_flag = io.status_flag();
    block.marked_row = 4;
    while (!block.remarks.empty() && block.remarks.back().expired()) block.remarks.pop_back();
    if (!block.remarks.empty()) block.marked_row = block.remarks.back().lock()->row;

    while (!block.previews.empty() && block.previews.back().expired()) block.previews.pop_back();
    std::array<std::int32_t, 4> value, change;
    std::array<text_t, 3> equipment;
    if (!block.previews.empty()) {
        const auto shown = block.previews.back().lock();
        // Recorded so that needs_rebuild can tell when a different preview has come to the back.
        block.shown_serial = shown->serial;
        value = shown->value;
        change = shown->change;
        equipment = shown->equipment;
    } else {
        const stat_result_t plain = io.stats_for(player, nullptr, false, 0);
        value = plain.value;
        change = plain.change;
        equipment = plain.equipment;
    }

    // The first row is at 72 + 8 + 12 = 92. Because y refers into the block's pen, the pen ends up
    // below the last row: 92 + 4 * 24 + 6 + 3 * 24 = 266.
    block.pen = {0, nearest(3.0 * L + 8.0 + 0.5 * L)};
    float& y = block.pen.second;
    for (std::int32_t i = 0; i < 4; ++i) {
        add_text_id_left(block.parts, {0, y}, kStatText + i);
        // The change is a difference from the value, so 40 with -3 previews 37 in the loss colour.
        // With the status flag off neither number is revealed.
        if (change[i] != 0 && block.status_flag) {
            const std::uint32_t c = change[i] > 0 ? kGain : kLoss;
            add_format_right(block.parts, {kArrowX, y}, "[%06x]%s", c, text(0, kArrowText).c_str());
            add_format_right(block.parts, {kPreviewX, y}, "[%06x]%d", c, value[i] + change[i]);
        }
        if (block.status_flag)
            add_number_right(block.parts, {kNumberX, y}, value[i]);
        else
            add_format_right(block.parts, {kNumberX, y}, "%s", text(0, kHiddenText).c_str());
        if (block.marked_row == i) add_underline(y);
        y += L;
    }
    y += nearest(0.25 * L);
    // Kept in the same order as the equipment texts, since both are indexed by k.
    const std::int32_t slot_images[] = {first_row_image(player), kArmourImage, kAccessoryImage};
    for (std::size_t k = 0; k < 3; ++k) {
        auto row = equipment[k].empty() ? add_format_id_left(block.parts, {0, y}, kNoEquipmentText,
                                                             icon_number(slot_images[k]))
                                        : add_text_left(block.parts, {0, y}, equipment[k]);
        row->icon_set = icons_;
        row->format_flags |= kFormatWithIcons;
        y += L;
    }
}

// The content rect's offset is divided by the screen scale to bring it into panel units and then
// taken off: with scale 2 and left 100 the line runs from -50 to 240. It lies 10 units below the
// row's y, and its thickness grows with the scale.
void status_viewer_t::add_underline(float row_y) {
    const double s = app::screen_scale();
    const double ox = app::content_rect().left;
    const double oy = app::content_rect().top;
    const float x1 = nearest(-ox / s);
    const float x2 = nearest(W - ox / s);
    const float y = nearest(row_y - oy / s + 10.0);
    auto line = std::make_shared<widget::line_segment_t>(widget::point_t{x1, y},
                                                         widget::point_t{x2, y}, kUnderlineColour,
                                                         static_cast<float>(s * 1.75), 1.0);
    root->children.add(line);
    // Filed with the rows' widgets so that the next rebuild replaces it together with them.
    stat_block_.parts.push_back(std::move(line));
}

void reset_status_preview_serials_for_testing() {
    g_preview_serial = 0;
}

}  // namespace vessik::camp
