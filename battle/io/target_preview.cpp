// The target preview of the camp's menus over a running battle (see the
// header).
#include "battle/io/target_preview.h"

#include <algorithm>
#include <cmath>

#include "battle/ai/range_area.h"
#include "battle/ai/range_shape.h"
#include "battle/io/skill_uses.h"
#include "battle/io/stratum_markers.h"
#include "battle/resolver/target_computation.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_ai.h"
#include "data/records/master_tables.h"
#include "data/records/unit_record.h"
#include "data/save/data_store.h"
#include "dungeon/layout.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "interface/shapes/field_arrow.h"

namespace vessik::battle::io_ops {
namespace {

using stratum::point_t;
using cells_t = std::vector<point_t>;

// Flag bytes of the skill record, by offset, and the bits that steer the
// preview.
constexpr std::uint32_t kByte52 = 0x52 - 76;
// Flag bytes are counted from byte 76 of the record: 0x53 is 83, which gives index 7.
constexpr std::uint32_t kByte53 = 0x53 - 76;
constexpr std::uint32_t kByte54 = 0x54 - 76;
constexpr std::uint8_t kNoUnitCellsBit = 0x20;   // byte 0x52: units are not marked
constexpr std::uint8_t kAreaIsTargetBit = 0x08;  // byte 0x53: the whole area is the target
constexpr std::uint8_t kLineBit = 0x40;          // byte 0x54: the line of fire counts

// The passive kind that widens the player's ranges.
constexpr std::int32_t kExtraRangePassive = 86;
// The thrown item whose own skill takes over the preview: its btUnit kind
// and figure.
constexpr std::int32_t kThrownItemKind = 10;
constexpr std::uint32_t kThrownItemFigure = 0x21000061;
// The throw's effect kind, and the repositioning's.
constexpr std::int32_t kThrowKind = 1;
constexpr std::int32_t kRepositionKind = 55;

// Where the preview stands the units the player cannot see: the cell
// 0x4FFF6, column -10 (its low half, signed) and row 4, off the grid.
constexpr point_t kFarCell{-10, 4};

// The random target ranges preview as the whole floor.
std::int32_t as_whole_floor(std::int32_t range) {
    // Other ranges pass unchanged. The target computation gets the replaced id, and the later
    // tests for a whole-floor target use the same mapping.
    if (range == logic::kRangeRandomCell || range == logic::kRangeRandomUnitCell ||
        range == logic::kRangeObjectGroup)
        return logic::kRangeAllFloor;
    return range;
}

// Sorting must come first, since unique drops only neighbouring equals. The fixed order also lets
// the marker cache, which compares cells in order, recognise the same set in the next frame.
void sort_unique(cells_t& cells) {
    std::sort(cells.begin(), cells.end(), logic::row_major_less);
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
}

// The far edges are exclusive: x0 3, x1 5, y0 7, y1 8 adds (3,7) and (4,7).
void add_area(cells_t& cells, const unit::area_t& area) {
    for (std::int32_t y = area.y0; y < area.y1; ++y)
        for (std::int32_t x = area.x0; x < area.x1; ++x) cells.push_back({x, y});
}

bool contains(const cells_t& cells, point_t cell) {
    return std::find(cells.begin(), cells.end(), cell) != cells.end();
}

bool shown(const unit::unit_t& unit) {
    return !unit.controller_flag() && unit.is_present();
}

// Without a sight every unit passes, so callers may leave the sight test out by handing over null.
bool passes(const sight_t* sight, const unit::unit_t& unit) {
    return sight == nullptr || sight->passes(unit);
}

// The cell of the group's units (in sight) nearest to `own`: the first of
// equal distance wins.
bool nearest_unit_cell(const logic::target_entry_t& group, point_t own, const sight_t* sight,
                       point_t& nearest) {
    bool found = false;
    std::int64_t best = 0;
    for (const auto& unit : group.units) {
        if (!unit || !passes(sight, *unit)) continue;
        const unit::area_t& area = unit->area();
        for (std::int32_t y = area.y0; y < area.y1; ++y) {
            for (std::int32_t x = area.x0; x < area.x1; ++x) {
                // A large unit counts only with those of its cells that the group covers, so the
                // result is always a cell the use can aim at.
                if (!contains(group.cells, {x, y})) continue;
                const std::int64_t dx = x - own.x, dy = y - own.y;
                // Squared distances order cells just as real ones do. From (2,2), the cell (4,2)
                // gives 4 and (3,3) gives 2, so (3,3) is nearer.
                const std::int64_t d = dx * dx + dy * dy;
                if (!found || d < best) {
                    found = true;
                    best = d;
                    nearest = {x, y};
                }
            }
        }
    }
    // On false `nearest` was not written, so the caller must not read it.
    return found;
}

// A thrown item that lands as a unit of its own aims by the item's skill.
bool item_skill_aims(const info::skillinf_t* item_skill) {
    if (item_skill == nullptr || !*item_skill) return false;
    // The item's skill and the unit it lands as share one id, so the unit record is looked up by
    // the skill's id.
    const info::unitinf_t record = info::find_unitinf(item_skill->id());
    if (!record || record.kind() != kThrownItemKind || record.figure_id() != kThrownItemFigure)
        return false;
    // Ranges that do not narrow the choice to certain cells are refused; the preview then stays
    // with the nearest unit's cell.
    const std::int32_t range = as_whole_floor(item_skill->target_range_id());
    return range != 0 && range != logic::kRangeAllFloor && range != logic::kRangeUnitsHit &&
           range != logic::kRangeFloorButUser;
}

// The range is passed separately from the skill, along with the generator made from it, so callers
// can preview a range other than the one in the record.
logic::targets_t targets_of(const info::skillinf_t& skill, const logic::range_query_t& area,
                            unit::unit_t& player, std::int32_t range) {
    return logic::compute_targets(skill, area, (skill.flag_byte(kByte54) & kLineBit) != 0, player,
                                  player.direction(), /*keep_miss=*/true, /*any_relation=*/false,
                                  /*filter_cells=*/true, range,
                                  logic::range_generator_t::make_optional(range).generator);
}

// A marker as the preview's untyped holder.
std::shared_ptr<const void> held(std::shared_ptr<const stratum_markers::marker_t> marker) {
    // The conversion shares ownership: the marker lives, and stays in the cache, as long as this
    // holder does.
    return marker;
}

}  // namespace

bool sight_t::passes(const unit::unit_t& unit) const {
    return player != nullptr && logic::in_reach(*player, unit, room, reach);
}

// The sight keeps a plain pointer to the player, so it must not outlive the unit. Without a layout
// the room keeps its default.
sight_t player_sight(system_t& system, const unit::unit_t& player) {
    sight_t sight;
    sight.player = &player;
    if (const stratum::implement_t* layout = system.floor_holder().layout())
        sight.room = stratum::occupant_at(*layout, {player.area().x0, player.area().y0});
    const unit::sight_t radius = player.sight_radius();
    // A blind player gets reach 0, whatever radius is stored.
    sight.reach.reach = radius.blind ? 0 : radius.radius;
    return sight;
}

flight_arc_t flight_arc(const info::skillinf_t& skill, point_t cell, std::int32_t facing) {
    flight_arc_t arc;
    // The mask folds any facing into 0 to 7, so 8 becomes 0 and -1 becomes 7.
    const std::int32_t d = facing & 7;
    const point_t step = stratum::dir_offset(d);
    const float factor = std::fabs(skill.weight(0));
    const bool short_arc = factor < 1.0f;
    // An unset range length reads as none.
    const std::int32_t range = skill.param(0) == INT32_MIN ? 0 : skill.param(0);
    // A range of 10 gives 9.85 for the long arc and 9.1 for the short one. Facing 0 then turns
    // these into 7.88 and 4.0, facing 4 into 11.82 and 3.75. Facings 2 and 6 keep the length as it
    // is.
    double length = range - (short_arc ? 0.9 : 0.15);
    switch (d) {
        case 0:
            length = short_arc ? std::min(length, 4.0) : length * 0.8;
            break;
        case 1:
        case 7:
            if (short_arc) length = std::min(length, 4.0);
            break;
        case 3:
        case 5:
            if (short_arc) length = std::min(length, 3.75);
            break;
        case 4:
            length = short_arc ? std::min(length, 3.75) : length * 1.2;
            break;
        default:
            break;
    }
    // Here t counts steps of the facing from the given cell; fractions fall between cells, hence
    // the float points.
    const auto along = [&](double t) {
        return stratum::float_point_t{static_cast<float>(cell.x + t * step.x),
                                      static_cast<float>(cell.y + t * step.y)};
    };
    arc.start = along(0.35);
    arc.end = along(length);
    arc.length = static_cast<float>(length);
    // This comes to 3.75 for the short arc and 7.5 for the long one.
    arc.height = (short_arc ? 0.75f : 1.5f) * 5.0f;
    // The lower bound keeps the factor above zero when the weight is 0.
    arc.time_factor = std::max(std::pow(factor, 0.8333333f), 0.01f);
    arc.towards_south = d == 3 || d == 4 || d == 5;
    return arc;
}

std::vector<point_t> skill_adds_cells(const info::skillinf_t& skill) {
    std::vector<point_t> cells;
    // Both the kind and the recorded-cells range are required, so other repositionings add
    // nothing.
    if (!skill || skill.effect_kind() != kRepositionKind ||
        skill.target_range_id() != logic::kRangeRecordedCells)
        return cells;
    for (const auto& [unit_id, kept] : data::dungeon_instance().get().pairs) {
        // The first half of a recorded pair is a cell index; one that stands for no cell comes
        // back as grid_none and is skipped.
        const point_t cell = stratum::grid_from_index(kept.first);
        if (cell.x != stratum::grid_none) cells.push_back(cell);
    }
    sort_unique(cells);
    return cells;
}

std::shared_ptr<const void> player_cell_marker(system_t& system) {
    const auto player = active_player(system);
    stratum::implement_t* layout = system.floor_holder().layout();
    if (!player || layout == nullptr) return nullptr;
    // Only the first cell of the player's area is marked, the same cell target_preview measures
    // from.
    return stratum_markers::marker(*layout, {{player->area().x0, player->area().y0}},
                                   stratum_markers::kTargetCode);
}

preview_t target_preview(system_t& system, const info::skillinf_t& skill,
                         const info::skillinf_t* item_skill, bool list_mode, const sight_t* sight) {
    preview_t result;
    const auto player = active_player(system);
    stratum::implement_t* layout = system.floor_holder().layout();
    // Markers stay null in this result, which throw_preview uses to tell that there was nothing to
    // preview.
    if (!player || !skill || layout == nullptr) return result;
    const point_t own{player->area().x0, player->area().y0};

    logic::targets_t found;
    if (is_player_skill(skill)) {
        const std::int32_t range = as_whole_floor(skill.target_range_id());
        // Skills the player chooses take their area from the basic attack query, so changes to the
        // attack show up in the preview.
        found = targets_of(skill, logic::basic_attack_query(*player), *player, range);
    } else {
        found = logic::compute_targets_for(skill, *player, player->direction());
    }
    // The preview would keep only the group holding the player's cell when
    // the target computation marked its groups as alternatives; its result
    // (entries, area, projectile, dash, fixed shape) carries no such mark,
    // so every group it reports is previewed.

    cells_t area;
    const std::int32_t area_id = skill.area_range_id();
    const std::int32_t range_id = skill.target_range_id();
    // When both area and target span the floor, only the cells under the units found are collected
    // instead of the whole floor. In all other cases `area` stays empty.
    if ((area_id == logic::kRangeAllFloor || area_id == logic::kRangeFloorButUser) &&
        as_whole_floor(range_id) == logic::kRangeAllFloor) {
        for (const auto& group : found.entries)
            for (const auto& unit : group.units)
                if (unit) add_area(area, unit->area());
        sort_unique(area);
    }

    cells_t targets, listed, unit_cells;
    // In list mode the reachable cells are gathered apart and `targets` is kept for the cell aimed
    // at; otherwise they go straight into `targets`.
    cells_t& list = list_mode ? listed : targets;
    if ((skill.flag_byte(kByte53) & kAreaIsTargetBit) == 0) {
        // Only a single group gets the floor test and the marks under units. With several groups
        // their cells are taken as they are and no unit is marked.
        if (found.entries.size() == 1) {
            const logic::target_entry_t& group = found.entries.front();
            for (const point_t cell : group.cells)
                if (layout->cell_at(cell).floor != 0) list.push_back(cell);
            logic::unit_list_t units = group.units;
            point_t nearest;
            // If no unit is in sight, `targets` stays empty and all the listed cells end up in the
            // area marker.
            if (list_mode && !units.empty() && nearest_unit_cell(group, own, sight, nearest)) {
                targets = {nearest};
                if (item_skill_aims(item_skill)) {
                    const std::int32_t range = as_whole_floor(item_skill->target_range_id());
                    // The thrown item's aim uses the area of the throwing skill and the player's
                    // range passives, but the target range of the item's skill.
                    const logic::range_query_t query{
                        area_id, player->collect_passives(kExtraRangePassive), 0};
                    logic::targets_t thrown = targets_of(*item_skill, query, *player, range);
                    // Cells and units are replaced together, and only by a single group with
                    // cells; otherwise the nearest unit's cell remains the target.
                    if (thrown.entries.size() == 1 && !thrown.entries.front().cells.empty()) {
                        targets = thrown.entries.front().cells;
                        units = thrown.entries.front().units;
                    }
                }
            }
            // Uses the units as they stand after a possible replacement above, so the marks fit
            // the targets shown.
            if ((skill.flag_byte(kByte52) & kNoUnitCellsBit) == 0)
                for (const auto& unit : units)
                    if (unit && shown(*unit) && passes(sight, *unit))
                        add_area(unit_cells, unit->area());
        } else {
            for (const auto& group : found.entries)
                list.insert(list.end(), group.cells.begin(), group.cells.end());
        }
        list.insert(list.end(), area.begin(), area.end());
    } else {
        targets = area;
    }
    sort_unique(targets);
    sort_unique(listed);
    sort_unique(unit_cells);

    cells_t area_marked;
    // Target cells are left out so that no cell carries both markers. With (3,2), (4,2) and (5,2)
    // listed and (4,2) as target, the area keeps (3,2) and (5,2).
    if (list_mode)
        for (const point_t cell : listed)
            if (!contains(targets, cell)) area_marked.push_back(cell);
    // The recorded cells are appended after the earlier sort, so both lists have to be sorted and
    // freed of duplicates again.
    if (skill.effect_kind() == kRepositionKind) {
        for (const point_t cell : skill_adds_cells(skill)) {
            unit_cells.push_back(cell);
            if (!contains(targets, cell)) area_marked.push_back(cell);
        }
        sort_unique(unit_cells);
        sort_unique(area_marked);
    }

    const auto below = [&](const cells_t& cells) {
        // The row directly under the player does not count: from row 5, row 6 is not below, row 7
        // is. Cells marked only for units are not looked at.
        return std::any_of(cells.begin(), cells.end(),
                           [&](const point_t& cell) { return cell.y > own.y + 1; });
    };
    result.below = below(area_marked) || below(targets);
    auto markers = std::make_shared<preview_t::markers_t>();
    // The order is base, area, targets, units. An empty cell list leaves a null entry in its
    // place, so whoever walks the list must accept nulls.
    markers->markers = {
        stratum_markers::base_marker(*layout),
        held(stratum_markers::marker(*layout, area_marked, stratum_markers::kAreaCode)),
        held(stratum_markers::marker(*layout, targets, stratum_markers::kTargetCode)),
        held(stratum_markers::unit_marker(*layout, unit_cells))};
    result.markers = std::move(markers);
    return result;
}

preview_t throw_preview(system_t& system, const info::skillinf_t& skill,
                        const info::skillinf_t* item_skill, const sight_t* sight) {
    preview_t result = target_preview(system, skill, item_skill, /*list_mode=*/true, sight);
    const auto player = active_player(system);
    // Skills that are not throws keep the plain preview, without an arc.
    if (!player || !result.markers || skill.effect_kind() != kThrowKind) return result;
    const flight_arc_t arc =
        flight_arc(skill, {player->area().x0, player->area().y0}, player->direction());
    // The floor's arrow has no time factor: the arc is drawn without it.
    auto markers = std::make_shared<preview_t::markers_t>(*result.markers);
    // The arrow goes into a copy of the marker set, which shares the same markers and then
    // replaces the first set.
    markers->arc = Interface::make_arrow(system.scene_3d(), stratum::grid_point_to_world(arc.start),
                                         stratum::grid_point_to_world(arc.end), arc.height);
    result.markers = std::move(markers);
    // An arc can only switch this on; a value already set by the marked cells stays.
    if (arc.towards_south) result.below = true;
    return result;
}

void restore_moved_units(std::vector<moved_unit_t>& moved) {
    for (const moved_unit_t& entry : moved) {
        if (!entry.unit) continue;
        const std::int32_t size = entry.unit->size();
        // Only the upper left cell was remembered, so the square is rebuilt from the unit's size:
        // size 2 at (5,6) gives columns 5 to 6 and rows 6 to 7. The direction is the unit's
        // present one.
        entry.unit->place({entry.left, entry.top, entry.left + size, entry.top + size},
                          entry.unit->direction());
    }
    // Emptying the list makes a second call harmless, as it would otherwise put the units back
    // again.
    moved.clear();
}

namespace {

// Takes the units the player cannot see off the floor and stands them back
// when it ends, however the preview ends.
class hidden_units_t {
public:
    hidden_units_t(system_t& system, const unit::unit_t& player, const sight_t& sight) {
        for (const auto& [key, object] : system.units) {
            auto unit = std::dynamic_pointer_cast<unit::unit_t>(object);
            // The player, its own side and the units in sight stay where they are; only the others
            // could give away something unseen through the preview.
            if (!unit || unit.get() == &player || logic::same_side(player, *unit) ||
                sight.passes(*unit))
                continue;
            // The position must be noted before place overwrites the area.
            moved_.push_back({unit, unit->area().x0, unit->area().y0});
            const std::int32_t size = unit->size();
            // Several hidden units may share this spot. With size 1 the area runs from column -10
            // to -9 and from row 4 to 5, ends excluded.
            unit->place({kFarCell.x, kFarCell.y, kFarCell.x + size, kFarCell.y + size},
                        unit->direction());
        }
    }
    ~hidden_units_t() { restore_moved_units(moved_); }
    // A copy would hold the same positions and place the units a second time when it ended.
    hidden_units_t(const hidden_units_t&) = delete;
    hidden_units_t& operator=(const hidden_units_t&) = delete;

private:
    std::vector<moved_unit_t> moved_;
};

}  // namespace

preview_t preview_skill(system_t& system, const info::skillinf_t& skill) {
    const auto player = active_player(system);
    if (!player) return {};
    // The sight has to be taken before the units are moved, since it decides which of them are
    // hidden.
    const sight_t sight = player_sight(system, *player);
    // Must stay a named local: it keeps the units away until the preview has been computed, then
    // returns them. Declared last, it ends first, while the player is still held.
    const hidden_units_t hidden(system, *player, sight);
    return target_preview(system, skill, nullptr, /*list_mode=*/false, &sight);
}

preview_t preview_throw(system_t& system, const info::skillinf_t& skill,
                        const info::skillinf_t* item_skill) {
    const auto player = active_player(system);
    if (!player) return {};
    const sight_t sight = player_sight(system, *player);
    const hidden_units_t hidden(system, *player, sight);
    // The units stay hidden for the arc as well as for the cells. The list mode set inside shows
    // the reachable cells around the one aimed at.
    return throw_preview(system, skill, item_skill, &sight);
}

}  // namespace vessik::battle::io_ops
