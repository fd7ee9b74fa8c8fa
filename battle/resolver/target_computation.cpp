// The area of a use, its impact rectangle and its target entries.
#include "battle/resolver/target_computation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "battle/ai/range_area.h"
#include "battle/ai/range_cells.h"
#include "battle/ai/range_table.h"
#include "battle/ai/target_distances.h"
#include "battle/ai/target_relations.h"
#include "battle/ai/targeting.h"
#include "battle/logic/logic_cells.h"
#include "battle/system/defeat_checks.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_ai.h"
#include "core/random_engine.h"
#include "data/items/equipment_bonus.h"
#include "data/records/master_tables.h"
#include "data/rules/random_picks.h"
#include "data/save/data_store.h"
#include "dungeon/layout.h"
#include "platform/gpu/math.h"

namespace vessik::battle::logic {
namespace {

using stratum::point_t;
using stratum::rect_t;

// Passive kinds read here.
constexpr info::passive kFacingPreference = 26;
constexpr info::passive kExtraOffsets = 59;
constexpr info::passive kRangeBonus = 86;
constexpr info::passive kTargetRangeSwap = 104;
constexpr info::passive kAreaRangeSwap = 106;
constexpr info::passive kHiddenUnit = 131;
constexpr info::passive kTargetObjectKind = 163;
constexpr info::passive kAreaObjectKind = 164;

// Shape options that choose the impact.
constexpr std::uint32_t kOptionProjectile = 0x100;
// Tested after the projectile and dash options, so it decides the impact only when neither of
// those branches was taken.
constexpr std::uint32_t kOptionFarthest = 0x2000;

constexpr std::uint32_t kPartyFlag = 0x01;
constexpr std::uint32_t kCompanionFlag = 0x02;
constexpr std::uint32_t kEnemyFirstFlag = 0x100;
// Covers the party and companion bits but not kEnemyFirstFlag, which is 0x100 and lies just above
// the mask.
constexpr std::uint32_t kPlayerSideMask = 0xFF;
// Advances of the generator copy before the random cell's draw.
constexpr std::uint64_t kRandomCellSkip = 4;
// Steps tried along the facing, counting the user's own cell as step 0, so the last cell tested
// lies 19 steps away.
constexpr std::int32_t kProjectileReach = 20;

// Rectangles are half-open: x1 and y1 lie outside. Two that only share an edge do not overlap;
// with x ranges 2 to 3 and 3 to 4, the test 3 < 3 fails.
bool overlaps(const rect_t& a, const rect_t& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

bool contains(const rect_t& r, point_t c) {
    return c.x >= r.x0 && c.x < r.x1 && c.y >= r.y0 && c.y < r.y1;
}

rect_t cell_rect(point_t c) {
    return {c.x, c.y, c.x + 1, c.y + 1};
}

point_t top_left(const rect_t& r) {
    return {r.x0, r.y0};
}

// The list must already be in row-major order, or the binary search can miss a cell that is
// present; random_cell sorts the area before it calls this.
bool sorted_has(const cell_list_t& sorted, point_t c) {
    return std::binary_search(sorted.begin(), sorted.end(), c, row_major_less);
}

// Left squared because callers only compare distances with each other, which needs no square root.
double squared_distance(stratum::float_point_t a, point_t c) {
    const double dx = double{a.x} - c.x;
    const double dy = double{a.y} - c.y;
    return dx * dx + dy * dy;
}

double squared_distance(stratum::float_point_t a, stratum::float_point_t b) {
    const double dx = double{a.x} - b.x;
    const double dy = double{a.y} - b.y;
    return dx * dx + dy * dy;
}

// The first cell of `cells` nearest to (or farthest from) `from`.
std::optional<point_t> extreme_cell(const cell_list_t& cells, stratum::float_point_t from,
                                    bool farthest) {
    // Strict comparisons keep the earliest cell on a tie, so the order of the list matters. An
    // empty list gives no value, and callers that dereference the result must make sure there is a
    // cell first.
    std::optional<point_t> best;
    double best_distance = 0.0;
    for (const point_t c : cells) {
        const double d = squared_distance(from, c);
        if (!best || (farthest ? d > best_distance : d < best_distance)) {
            best = c;
            best_distance = d;
        }
    }
    return best;
}

// The first passive of `kind` whose first parameter is the skill id.
std::optional<info::passiveinf_t> skill_passive(const unit::unit_t& user, info::passive kind,
                                                std::int32_t skill_id) {
    std::optional<info::passiveinf_t> found;
    user.visit_passives(kind, [&](const auto& bytes) {
        const info::passiveinf_t record(bytes);
        if (record.param(0) != skill_id) return false;
        found = record;
        return true;
    });
    return found;
}

// The unit-table ids of the floor objects a skill's object-group range
// reads: with the skill's own-records bit its btPassive records (first
// parameter 0), else the user's passives of `kind` for the skill; only
// records whose third parameter is 1 count.
std::vector<std::int32_t> object_kinds(const info::skillinf_t& skill, const unit::unit_t& user,
                                       bool own_records, info::passive kind) {
    // Repeated ids may be collected; that changes nothing, since is_kind_of only asks whether an
    // id is present.
    std::vector<std::int32_t> kinds;
    if (own_records) {
        for (const info::passiveinf_t record : info::passive_table().equal_range(skill.id()))
            if (record.param(0) == 0 && record.param(2) == 1) kinds.push_back(record.param(1));
    } else {
        user.visit_passives(kind, [&](const auto& bytes) {
            const info::passiveinf_t record(bytes);
            if (record.param(0) == skill.id() && record.param(2) == 1)
                kinds.push_back(record.param(1));
            return false;
        });
    }
    return kinds;
}

// An empty kind list matches no object, so a skill that names no kinds finds none on the floor.
bool is_kind_of(const std::vector<std::int32_t>& kinds, const unit::lower_t& object) {
    return std::find(kinds.begin(), kinds.end(), object.current_record().id()) != kinds.end();
}

// Objects that are not units are skipped by the cast. The returned list shares ownership, so the
// units stay alive while a caller works on it.
std::vector<std::shared_ptr<unit::unit_t>> registered_units(const system_t& system) {
    std::vector<std::shared_ptr<unit::unit_t>> units;
    for (const auto& [id, object] : system.units)
        if (auto u = std::dynamic_pointer_cast<unit::unit_t>(object)) units.push_back(std::move(u));
    return units;
}

// One computation: the inputs, the area and impact as they develop, and the
// entries made.
class computation_t {
public:
    // Members initialise in declaration order, and some read earlier ones: layout_ needs system_,
    // while user_centre_ and impact_ need user_area_. Keep those declarations in that order. The
    // impact starts as the user's own area and stays there unless a later step moves it.
    computation_t(const info::skillinf_t& skill, bool line_flag, unit::unit_t& user,
                  std::int32_t facing, bool keep_miss, bool any_relation, bool filter_cells,
                  std::int32_t target_range)
        : skill_(skill),
          line_flag_(line_flag),
          user_(user),
          system_(user.system()),
          layout_(system_ != nullptr ? system_->floor_holder().layout() : nullptr),
          facing_(facing),
          keep_miss_(keep_miss),
          any_relation_(any_relation),
          filter_cells_(filter_cells),
          user_area_(area_rect(user)),
          user_centre_(stratum::grid_rect_center(user_area_)),
          target_range_is_nearest_(target_range == kRangeNearestImpact),
          impact_(user_area_) {}

    // The area must be built before the entries, because target_entries reads its cells, impact
    // and option flags. The result is moved out at the end, so an object serves for one run only.
    targets_t run(const range_query_t& override_query, std::int32_t target_range,
                  engine64_t generator) {
        const range_query_t query = area_query(override_query);
        // Implies keep_miss_, so when the facing path in other_range makes no entry, the fallback
        // at the end of run still supplies one.
        facing_preference_ = keep_miss_ && any_relation_ && user_.has_passive(kFacingPreference);
        area_id_ = query.id;
        area_cells(query);
        std::int32_t range = target_range;
        std::int32_t target_variant = 0;
        // A swap passive replaces the target range with its second parameter, and a third
        // parameter of 0 selects shape variant 1, otherwise 0. The range the caller gave still
        // decides target_range_is_nearest_, which the constructor has already set.
        if (const auto swap = skill_passive(user_, kTargetRangeSwap, skill_.id())) {
            range = swap->param(1);
            target_variant = swap->param(2) == 0 ? 1 : 0;
        }
        target_entries(range, target_variant, generator);
        // With misses kept the result has at least one entry: if no step made one, the current
        // impact is reported with no units.
        if (result_.entries.empty() && keep_miss_)
            result_.entries.push_back({impact_, rect_cells(impact_), {}});
        return std::move(result_);
    }

private:
    // Step 1: the query of the area range.
    range_query_t area_query(const range_query_t& override_query) const {
        // An id of 0 means that the caller gave no override. An override is used as it stands,
        // without the swap passive or the range bonus being applied here.
        if (override_query.id != 0) return override_query;
        if (skill_.area_range_id() == kRangeBasicAttack) return basic_attack_query(user_);
        range_query_t query;
        query.id = skill_.area_range_id();
        // A non-zero third parameter sets the query flag, which makes area_cells use shape variant
        // 0. With 0 the variant is still chosen by uses_line_variant.
        if (const auto swap = skill_passive(user_, kAreaRangeSwap, skill_.id())) {
            query.id = swap->param(1);
            if (swap->param(2) != 0) query.flag = 1;
        }
        query.bonus = user_.collect_passives(kRangeBonus);
        return query;
    }

    // Without a layout no cell is passable and, in wall below, every cell counts as a wall. The
    // two tests read different fields of a cell, so one is not simply the opposite of the other.
    bool passable(point_t c) const { return layout_ != nullptr && layout_->cell_at(c).floor != 0; }
    bool wall(point_t c) const {
        return layout_ == nullptr || layout_->cell_at(c).kind == stratum::kWall;
    }

    // Scans row by row, so the cells come out in row-major order and the callers need no sort.
    cell_list_t passable_floor() const {
        cell_list_t cells;
        if (layout_ == nullptr) return cells;
        for (std::int32_t y = 0; y < layout_->height(); ++y)
            for (std::int32_t x = 0; x < layout_->width(); ++x)
                if (passable({x, y})) cells.push_back({x, y});
        return cells;
    }

    // Step 2: the area cells, the shape's options and the impact.
    void area_cells(const range_query_t& query) {
        cell_list_t& area = result_.cells;
        // The cases for the whole floor and for unit positions return before any impact is chosen.
        // Their impact therefore stays on the user's own area and is not fixed, leaving the choice
        // to the target range.
        switch (query.id) {
            case kRangeAllFloor:
                area = passable_floor();
                result_.fixed_shape = true;
                return;
            case kRangeFloorButUser:
                area = passable_floor();
                std::erase_if(area, [&](point_t c) { return contains(user_area_, c); });
                result_.fixed_shape = true;
                return;
            case kRangeRegisteredUnits:
            case kRangeUnitsAndPlayer:
                if (system_ != nullptr) {
                    // A unit adds only the top-left cell of its area, so a unit of two by two
                    // cells still gives one cell.
                    for (const auto& u : registered_units(*system_))
                        area.push_back(top_left(area_rect(*u)));
                    if (query.id == kRangeUnitsAndPlayer)
                        if (const auto player = active_player(*system_))
                            area.push_back(top_left(area_rect(*player)));
                }
                // Units can share a top-left cell, and the player may already be among the
                // registered units, so duplicates are removed here.
                sort_unique_row_major(area);
                result_.fixed_shape = true;
                return;
            case kRangeRecordedCells:
                // The dungeon record keeps no cell set yet, so the area of
                // recorded cells is empty until it does.
                result_.fixed_shape = true;
                return;
            case kRangeLivingUnits:
                if (system_ != nullptr) {
                    // Units with less than 1 hit point are left out, the same limit that
                    // collect_target_units applies.
                    for (const auto& u : registered_units(*system_))
                        if (u->hp() >= 1.0 && !u->has_passive(kHiddenUnit))
                            area.push_back(top_left(area_rect(*u)));
                }
                sort_unique_row_major(area);
                result_.fixed_shape = true;
                return;
            case kRangeObjectGroup:
                object_group_centre();
                return;
            default:
                break;
        }
        const rangeinf_t* shape = range_offsets(query, user_.size());
        // With no shape the area stays empty and the impact remains on the user, so what follows
        // depends on the target range and on whether misses are kept.
        if (shape == nullptr) return;
        // Fixed means that the shape does not turn with the facing: it has no offsets, or its
        // offsets are not directional.
        result_.fixed_shape = !shape->offsets || !shape->offsets->directional;
        const std::int32_t variant = query.flag != 0 ? 0 : uses_line_variant(skill_, user_);
        area = refine_area(range_cells_sorted(shape, variant, facing_), shape, system_, &user_,
                           user_area_, holding_flag(user_), filter_cells_);
        // The order of the branches is the priority of the options. The projectile branch is
        // entered even for an empty area, because it must still mark the result as a projectile;
        // the dash and farthest branches need at least one cell to pick from.
        const std::uint32_t option = shape->option;
        if ((option & kOptionProjectile) != 0) {
            projectile(option);
        } else if ((option & kRangeDash) != 0 && !area.empty()) {
            dash();
        } else if ((option & kOptionFarthest) != 0 && !area.empty()) {
            impact_ = cell_rect(*extreme_cell(area, user_centre_, /*farthest=*/true));
            // Once fixed, choose_impact_cell returns this impact unchanged, and other_range
            // applies the target shape to its cells instead of to the whole area.
            impact_fixed_ = true;
        } else {
            trim_companion_lines();
        }
    }

    // The centre of the floor objects the skill names, as the mean of their
    // cell centres.
    void object_group_centre() {
        if (system_ == nullptr) return;
        const bool own_records = (skill_.flag_byte(2) & 0x08) != 0;  // byte 0x4E bit 3
        const std::vector<std::int32_t> kinds =
            object_kinds(skill_, user_, own_records, kAreaObjectKind);
        // Grid y goes into z, and half a cell is added to reach the cell centre. Objects at (2,2)
        // and (4,2) give x values 2.5 and 4.5, whose centre 3.5 truncates to column 3; the row 2.5
        // truncates to 2.
        std::vector<gpu::Vector3> points;
        for (const auto& [cell, object] : system_->lowers)
            if (object && is_kind_of(kinds, *object))
                points.push_back({object->cell().x + 0.5f, 0.0f, object->cell().y + 0.5f});
        gpu::Vector3 centre{};
        float radius = 0.0f;
        // With no matching object the area is left empty and the impact stays on the user.
        if (points.empty() || !gpu::ComputeBoundingSphere(points.data(), points.size(),
                                                          sizeof(gpu::Vector3), &centre, &radius))
            return;
        const point_t c{static_cast<std::int32_t>(std::trunc(centre.x)),
                        static_cast<std::int32_t>(std::trunc(centre.z))};
        result_.cells = {c};
        impact_ = cell_rect(c);
        result_.fixed_shape = true;
    }

    void projectile(std::uint32_t option) {
        // Set before the empty check, since other_range and choose_impact_cell treat a projectile
        // differently even when its area has no cells.
        result_.projectile = true;
        const cell_list_t& area = result_.cells;
        if (area.empty()) return;
        // When misses are kept the impact found below is final, whether or not a unit is hit.
        // Otherwise only the special cases further down fix it.
        impact_fixed_ = keep_miss_;
        unit_list_t units = collect_target_units(user_, any_relation_, skill_, line_flag_, area,
                                                 (option & kRangeWideRelation) != 0);
        if (units.empty()) {
            // Nothing to hit: the impact is the area cell nearest to the user. The area is known
            // to be non-empty here, so the optional holds a value.
            impact_ = cell_rect(*extreme_cell(area, user_centre_, /*farthest=*/false));
            return;
        }
        // The nearest unit stops the projectile. The strict comparison below keeps the earlier one
        // in the list when two are equally near.
        std::shared_ptr<unit::unit_t> target = units.front();
        double nearest =
            squared_distance(user_centre_, stratum::grid_rect_center(area_rect(*target)));
        for (const auto& u : units) {
            const double d =
                squared_distance(user_centre_, stratum::grid_rect_center(area_rect(*u)));
            if (d < nearest) {
                nearest = d;
                target = u;
            }
        }
        const rect_t target_area = area_rect(*target);
        impact_ = target_area;
        // The wide option also collects units outside the skill's own relation. When the nearest
        // is one that the skill itself cannot target, the impact is that unit's whole area and is
        // fixed there.
        if ((option & kRangeWideRelation) != 0 && !any_relation_ &&
            !(can_target(user_, *target, relation()) &&
              in_line_of_fire(user_, target_area, line_flag_, area))) {
            impact_fixed_ = true;
            return;
        }
        // A user of one cell walks along its facing to find where the target is first entered.
        // From (2,4) with step (1,0) and a target covering x 5 to 7 and y 4 to 6, the walk enters
        // at (5,4), and the impact is that cell. If the walk never enters, the impact stays the
        // target's whole area.
        if (user_.size() == 1) {
            point_t c = top_left(user_area_);
            const point_t step = stratum::dir_offset(facing_);
            for (std::int32_t k = 0; k < kProjectileReach; ++k) {
                if (contains(target_area, c)) {
                    impact_ = cell_rect(c);
                    break;
                }
                c = {c.x + step.x, c.y + step.y};
            }
        } else {
            // A larger user has no single starting cell for a walk, so the target's cell nearest
            // to the user's centre is taken.
            impact_ = cell_rect(*extreme_cell(rect_cells(target_area), user_centre_, false));
        }
        if (target_range_is_nearest_) impact_fixed_ = true;
    }

    // The user lands on the farthest cell before the first impassable one, in order of distance.
    // With squared distances 1, 4, 9 and 16 and the third cell impassable, the third and fourth
    // are dropped and the landing cell is the one at 4.
    void dash() {
        result_.dash = true;
        // Works on a copy, so that when even the nearest cell is impassable the early return
        // leaves the area as it was.
        cell_list_t cells = result_.cells;
        std::stable_sort(cells.begin(), cells.end(), [&](point_t a, point_t b) {
            return squared_distance(user_centre_, a) < squared_distance(user_centre_, b);
        });
        const auto blocked =
            std::find_if(cells.begin(), cells.end(), [&](point_t c) { return !passable(c); });
        cells.erase(blocked, cells.end());
        if (cells.empty()) return;
        impact_ = cell_rect(cells.back());
        impact_fixed_ = true;
        // The area shrinks to the landing cell, so later unit searches over the area look only
        // there.
        result_.cells = {cells.back()};
    }

    // A companion's (or a first-flag enemy's) line variant loses walls and
    // the cells behind walls on its eight lines while no boss lives.
    void trim_companion_lines() {
        const std::uint32_t flags = user_.flags();
        // The flags, the line variant and the boss check must all pass before any cell is removed.
        // Without a system nothing is trimmed.
        if ((flags & (kCompanionFlag | kEnemyFirstFlag)) == 0) return;
        if (uses_line_variant(skill_, user_) != 1) return;
        if (system_ == nullptr || any_boss_alive(*system_)) return;
        const point_t from = top_left(user_area_);
        std::erase_if(result_.cells, [&](point_t c) {
            if (wall(c)) return true;
            const std::int32_t dx = c.x - from.x, dy = c.y - from.y;
            // Cells off the eight lines stay unless they are walls themselves, because only
            // straight and diagonal paths are traced.
            if (!(dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy))) return false;
            const std::int32_t n = std::max(std::abs(dx), std::abs(dy));
            const std::int32_t sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
            // Tests only the cells strictly between the two ends. From (2,2) to (5,5) n is 3, so
            // (3,3) and (4,4) are checked; the end cell was tested above. The user's own cell
            // gives n = 0 and no steps.
            for (std::int32_t k = 1; k < n; ++k)
                if (wall({from.x + sx * k, from.y + sy * k})) return true;
            return false;
        });
    }

    // Bits 4 and 5 of the flag byte as a number from 0 to 3; a byte of 0x2C gives 2.
    // collect_target_units reads the same bits, so the two must change together.
    std::int32_t relation() const { return (skill_.flag_byte(8) >> 4) & 0x3; }

    unit_list_t units_on(const cell_list_t& cells, bool widen = false) const {
        return collect_target_units(user_, any_relation_, skill_, line_flag_, cells, widen);
    }

    // Step 4: the entries by target range.
    void target_entries(std::int32_t range, std::int32_t target_variant, engine64_t generator) {
        // A reference to the result's own cells: narrowing or growing the area here also changes
        // the cells that the caller receives.
        cell_list_t& area = result_.cells;
        switch (range) {
            case kRangeAllFloor:
            case kRangeObjectGroup: {
                // With both flags set, a cell stays only if it is in line of fire over the cells
                // that the user's basic attack reaches in this facing.
                if (filter_cells_ && line_flag_) {
                    const cell_list_t reach = basic_attack_area_towards(user_, facing_);
                    std::erase_if(area, [&](point_t c) {
                        return !in_line_of_fire(user_, cell_rect(c), true, reach);
                    });
                }
                if (range == kRangeObjectGroup) {
                    const bool own_records = (skill_.flag_byte(2) & 0x04) != 0;  // 0x4E bit 2
                    const auto kinds = object_kinds(skill_, user_, own_records, kTargetObjectKind);
                    // Keeps only cells that hold an object of a named kind. Without a system every
                    // cell goes.
                    std::erase_if(area, [&](point_t c) {
                        return system_ == nullptr ||
                               !system_->lowers.any_at_if(
                                   stratum::grid_index(c),
                                   [&](const unit::lower_t& o) { return is_kind_of(kinds, o); });
                    });
                }
                // One entry covers the whole area. It is added even when it has no units, so the
                // fallback in run does not apply to this range.
                result_.entries.push_back({impact_, area, units_on(area)});
                return;
            }
            case kRangeAroundUnits: {
                cell_list_t grown;
                for (const point_t c : area) {
                    bool stood_on = false;
                    if (system_ != nullptr)
                        for (const auto& u : registered_units(*system_))
                            stood_on = stood_on || top_left(area_rect(*u)) == c;
                    if (!stood_on) continue;
                    // Each such cell grows to the three by three block around it: (4,4) gives x 3
                    // to 5 and y 3 to 5. Neighbouring blocks overlap, hence the sort and removal
                    // of duplicates below.
                    for (std::int32_t y = c.y - 1; y <= c.y + 1; ++y)
                        for (std::int32_t x = c.x - 1; x <= c.x + 1; ++x) grown.push_back({x, y});
                }
                sort_unique_row_major(grown);
                area = grown;
                // Searched with the widened relation, so units outside the skill's own relation
                // are found too; the condition bit then removes those with a player-side flag.
                unit_list_t units = units_on(area, /*widen=*/true);
                if ((skill_.condition_mask() & 0x02) != 0)  // byte 0x48 bit 1
                    std::erase_if(
                        units, [](const auto& u) { return (u->flags() & kPlayerSideMask) != 0; });
                result_.entries.push_back({impact_, area, std::move(units)});
                return;
            }
            case kRangeRandomCell:
            case kRangeRandomUnitCell:
                random_cell(range, generator);
                return;
            default:
                break;
        }
        other_range(range, target_variant);
    }

    // The generator is taken by value, so the caller's state does not advance and the same state
    // with the same area draws the same cell again.
    void random_cell(std::int32_t range, engine64_t generator) {
        cell_list_t& area = result_.cells;
        // The drawn index refers to this order, and sorted_has needs it too.
        sort_unique_row_major(area);
        if (range == kRangeRandomUnitCell && area.size() > 1) {
            const unit_list_t units = units_on(area);
            // Lists the area cells that units cover. A cell under two units is listed twice and so
            // holds two of the indices that can be drawn.
            const auto cells_of = [&](bool objects_too) {
                cell_list_t found;
                for (const auto& u : units) {
                    if (!objects_too && object_flag(*u)) continue;
                    for (const point_t c : rect_cells(area_rect(*u)))
                        if (sorted_has(area, c)) found.push_back(c);
                }
                return found;
            };
            // Units that are not objects come first; objects count only when no other unit covers
            // an area cell. If neither gives a cell, the draw is made from the whole area.
            cell_list_t found = cells_of(false);
            if (found.empty()) found = cells_of(true);
            if (!found.empty()) area = std::move(found);
        }
        if (area.size() > 1) {
            // A state of 0 stays 0 and always draws index 0.
            engine64_t copy = generator;
            copy.discard(kRandomCellSkip);
            // The upper bound is the last index: five cells are drawn from 0 to 4. A single cell
            // skips the draw altogether.
            const std::int32_t index =
                Xorshift::pick(copy, 0, static_cast<std::int32_t>(area.size()) - 1);
            area = {area[static_cast<std::size_t>(index)]};
        }
        // An empty area keeps the earlier impact, and the entry is still added, with no cells and
        // no units.
        if (!area.empty()) impact_ = cell_rect(area.front());
        result_.entries.push_back({impact_, area, units_on(area)});
    }

    // The extra offsets a party unit's equipment adds around it.
    void extra_offsets(std::int32_t range) {
        if ((user_.flags() & kPartyFlag) == 0) return;
        // Either of the two skill bits is enough; with neither, equipment adds nothing to the hit
        // cells.
        if ((skill_.flag_byte(8) & 0x80) == 0 && (skill_.flag_byte(4) & 0x40) == 0) return;
        if (range == kRangeNearestImpact || !user_.has_passive(kExtraOffsets)) return;
        const auto owner = static_cast<std::int32_t>(user_.base_record().id());
        const auto worn = data::collect_equipment_bonuses(owner, data::sections().items.get().items,
                                                          nullptr, false, kExtraOffsets);
        // Takes the first passive that matches the worn equipment and whose shape has cells. A
        // match with an empty shape answers false, so a later passive can still supply the
        // offsets.
        user_.visit_passives(kExtraOffsets, [&](const auto& bytes) {
            const info::passiveinf_t record(bytes);
            if (!data::match_signed_triple({record.param(0), record.param(1), record.param(2)},
                                           worn.ids))
                return false;
            extras_ = range_cells_of_id(record.param(3), 0, facing_);
            return !extras_.empty();
        });
    }

    // Offsets are placed around the hit cell, but the extras are placed around the user's top-left
    // cell. For a hit at (6,3), offset (1,0) adds (7,3); with the user at (2,2), extra (0,1) adds
    // (2,3). The hit cell is included even if the offsets lack (0,0).
    cell_list_t expand_hits(point_t c, const cell_list_t& offsets) const {
        cell_list_t hits;
        hits.push_back(c);
        for (const point_t o : offsets) hits.push_back({c.x + o.x, c.y + o.y});
        const point_t corner = top_left(user_area_);
        for (const point_t o : extras_) hits.push_back({corner.x + o.x, corner.y + o.y});
        add_held_unit_cell(hits, user_);
        sort_unique_row_major(hits);
        return hits;
    }

    // Picks the nearest area cell, or the farthest for a projectile or dash, and breaks ties at
    // random. On a tie two calls can give different cells, so store the result when several steps
    // must agree on it.
    rect_t choose_impact_cell() const {
        if (impact_fixed_) return impact_;
        const cell_list_t& area = result_.cells;
        if (area.size() == 1) return cell_rect(area.front());
        const bool farthest = result_.projectile || result_.dash;
        std::vector<point_t> best;
        double best_distance = 0.0;
        for (const point_t c : area) {
            // Cells marked as having no position are skipped; if nothing else remains, the earlier
            // impact is returned.
            if (c.x == stratum::grid_none || c.y == stratum::grid_none) continue;
            const double d = squared_distance(user_centre_, c);
            if (best.empty() || (farthest ? d > best_distance : d < best_distance)) {
                best = {c};
                best_distance = d;
            } else if (d == best_distance) {
                best.push_back(c);
            }
        }
        if (best.empty()) return impact_;
        if (best.size() == 1) return cell_rect(best.front());
        // Only a tie of two or more draws a number. With three tied cells, a draw of 7 gives index
        // 1.
        return cell_rect(best[core::random_u32() % best.size()]);
    }

    void push_miss_entry() {
        const rect_t r = choose_impact_cell();
        result_.entries.push_back({r, rect_cells(r), {}});
    }

    // One entry per unit; a held unit and its holder share one, held first.
    void push_unit_entries(unit_list_t units) {
        if (units.empty()) {
            if (keep_miss_) push_miss_entry();
            return;
        }
        if (units.size() == 1) {
            const rect_t own = area_rect(*units.front());
            // When a projectile or dash ends on the unit, the entry shows the impact rather than
            // the unit's whole area, which matters for units larger than one cell.
            const rect_t r =
                (result_.projectile || result_.dash) && overlaps(own, impact_) ? impact_ : own;
            result_.entries.push_back({r, rect_cells(r), std::move(units)});
            return;
        }
        // Each pass takes out one pair and then starts over, because erasing shifts the indices.
        // The loop ends when a whole pass finds no pair.
        for (bool paired = true; paired;) {
            paired = false;
            for (std::size_t i = 0; i < units.size() && !paired; ++i) {
                if (!units[i]->hugged_by()) continue;
                const point_t held_at = top_left(area_rect(*units[i]));
                for (std::size_t j = 0; j < units.size(); ++j) {
                    const auto& holder = units[j];
                    // A holder must hold someone, must not be held itself, and must cover the held
                    // unit's top-left cell. A held unit without such a holder in the list gets an
                    // entry of its own below.
                    if (j == i || !holder->own_hug() || holder->hugged_by() ||
                        !contains(area_rect(*holder), held_at))
                        continue;
                    const rect_t r = area_rect(*holder);
                    // The entry must be made before the erases, since holder refers to an element
                    // of units and stops being valid once the vector changes.
                    result_.entries.push_back({r, rect_cells(r), {units[i], holder}});
                    // The larger index goes first so that the smaller stays correct: for 1 and 3,
                    // erasing 1 first would move the element at 3 to 2.
                    units.erase(units.begin() + static_cast<std::ptrdiff_t>(std::max(i, j)));
                    units.erase(units.begin() + static_cast<std::ptrdiff_t>(std::min(i, j)));
                    paired = true;
                    break;
                }
            }
        }
        for (auto& u : units) {
            const rect_t r = area_rect(*u);
            result_.entries.push_back({r, rect_cells(r), {u}});
        }
    }

    void other_range(std::int32_t range, std::int32_t target_variant) {
        const cell_list_t& area = result_.cells;
        // Must run before the branches below, which check extras_ or use it through expand_hits.
        extra_offsets(range);
        // A range of 0 has no shape id of its own and uses that of kRangeUnitsHit.
        const std::int32_t offsets_id = range == 0 ? kRangeUnitsHit : range;
        if (facing_preference_ && !result_.projectile && !result_.dash) {
            cell_list_t candidates = area;
            const bool whole_floor =
                area_id_ == kRangeAllFloor || area_id_ == kRangeFloorButUser ||
                area_id_ == kRangeRegisteredUnits || area_id_ == kRangeAroundUnits ||
                area_id_ == kRangeUnitsAndPlayer || area_id_ == kRangeLivingUnits;
            // For areas made of the floor or of unit positions the facing does not narrow the
            // choice.
            if (!whole_floor) {
                const auto rest = partition_cells_in_facing(candidates, user_centre_, user_);
                // Cells in the facing come first after the partition, and the rest are dropped
                // only if there is at least one such cell; otherwise all candidates stay.
                if (rest != candidates.begin()) candidates.erase(rest, candidates.end());
            }
            if (range == 0 || range == kRangeUnitsHit || range == kRangeNearestImpact) {
                const unit_list_t units = units_on(area);
                // Entries follow the order of the candidate cells, and the first unit covering a
                // cell is the one taken for it.
                for (const point_t c : candidates) {
                    for (const auto& u : units) {
                        const rect_t r = area_rect(*u);
                        if (!contains(r, c)) continue;
                        result_.entries.push_back({r, rect_cells(r), {u}});
                        break;
                    }
                }
                return;
            }
            const cell_list_t offsets = range_cells_of_id(offsets_id, target_variant, facing_);
            if (offsets.empty()) return;
            // Every candidate gets an entry here, even one that hits nobody, unlike the general
            // loop further down, which skips cells without units.
            for (const point_t c : candidates) {
                cell_list_t hits = expand_hits(c, offsets);
                unit_list_t units = units_on(hits);
                result_.entries.push_back({cell_rect(c), std::move(hits), std::move(units)});
            }
            return;
        }
        if (range == kRangeNearestImpact) {
            unit_list_t units = units_on(area);
            // Stored once, so that all units are compared with the same cell even when a tie was
            // broken at random.
            impact_ = choose_impact_cell();
            std::erase_if(units, [&](const auto& u) { return !overlaps(area_rect(*u), impact_); });
            push_unit_entries(std::move(units));
            return;
        }
        // Without extras each unit found in the area becomes a target directly. With extras the
        // shape path below is needed, since they can add cells outside the area.
        if ((range == 0 || range == kRangeUnitsHit) && extras_.empty()) {
            push_unit_entries(units_on(area));
            return;
        }
        const cell_list_t offsets = range_cells_of_id(offsets_id, target_variant, facing_);
        if (offsets.empty()) {
            if (keep_miss_) push_miss_entry();
            return;
        }
        // A fixed impact limits the shape to its own cells; otherwise the shape is tried at each
        // area cell.
        const cell_list_t candidates = impact_fixed_ ? rect_cells(impact_) : area;
        for (const point_t c : candidates) {
            cell_list_t hits = expand_hits(c, offsets);
            unit_list_t units = units_on(hits);
            if (units.empty()) continue;
            const bool on_unit = std::any_of(units.begin(), units.end(), [&](const auto& u) {
                return contains(area_rect(*u), c);
            });
            // When misses are not kept, a cell whose shape reaches only units beside it is
            // dropped, unless the area id is kRangeUnitsHit; a hit unit must cover the cell
            // itself.
            if (keep_miss_ || area_id_ == kRangeUnitsHit || on_unit)
                result_.entries.push_back({cell_rect(c), std::move(hits), std::move(units)});
        }
        if (!result_.entries.empty() || !keep_miss_) return;
        // Nothing was hit, so one entry without units shows where the shape would have landed.
        // Only the offsets of each impact cell are added here, so that cell itself appears only if
        // the offsets contain (0,0).
        const rect_t r = choose_impact_cell();
        cell_list_t cells;
        for (const point_t c : rect_cells(r))
            for (const point_t o : offsets) cells.push_back({c.x + o.x, c.y + o.y});
        const point_t corner = top_left(user_area_);
        for (const point_t o : extras_) cells.push_back({corner.x + o.x, corner.y + o.y});
        sort_unique_row_major(cells);
        result_.entries.push_back({r, std::move(cells), {}});
    }

    // Held by reference, like the user, so both must outlive the computation; compute_targets
    // creates and runs it within a single call.
    const info::skillinf_t& skill_;
    const bool line_flag_;
    unit::unit_t& user_;
    system_t* system_;
    const stratum::implement_t* layout_;
    const std::int32_t facing_;
    const bool keep_miss_;
    const bool any_relation_;
    const bool filter_cells_;
    const rect_t user_area_;
    const stratum::float_point_t user_centre_;
    // The projectile's impact counts as fixed for the nearest-impact range
    // as the caller gave it.
    const bool target_range_is_nearest_;
    // The area id after any swap passive, so it can differ from the one in the skill's record.
    std::int32_t area_id_ = 0;
    bool facing_preference_ = false;
    rect_t impact_;
    bool impact_fixed_ = false;
    // Offsets from the user's top-left cell, not from the impact; empty unless extra_offsets found
    // a matching passive.
    cell_list_t extras_;
    targets_t result_;
};

}  // namespace

unit_list_t collect_target_units(const unit::unit_t& user, bool any_relation,
                                 const info::skillinf_t& skill, bool line_flag,
                                 const cell_list_t& cells, bool widen) {
    unit_list_t units;
    if (user.system() == nullptr) return units;
    const std::int32_t own_relation = (skill.flag_byte(8) >> 4) & 0x3;
    // Widening turns a non-zero relation into 3, so 1 or 2 both become 3, while 0 stays 0 and is
    // never widened.
    const std::int32_t relation = (widen || any_relation) && own_relation != 0 ? 3 : own_relation;
    for (const auto& u : registered_units(*user.system())) {
        // When the relation is widened by any_relation, a skill whose own relation is 2 still
        // leaves its user out.
        if (u.get() == &user && any_relation && own_relation == 2) continue;
        if (u->hp() < 1.0 || !can_target(user, *u, relation)) continue;
        if (in_line_of_fire(user, area_rect(*u), line_flag, cells)) units.push_back(u);
    }
    return units;
}

// Each call builds a fresh computation, so no impact, area or extras carry over from an earlier
// one.
targets_t compute_targets(const info::skillinf_t& skill, const range_query_t& query, bool line_flag,
                          unit::unit_t& user, std::int32_t facing, bool keep_miss,
                          bool any_relation, bool filter_cells, std::int32_t target_range,
                          engine64_t generator) {
    computation_t computation(skill, line_flag, user, facing, keep_miss, any_relation, filter_cells,
                              target_range);
    return computation.run(query, target_range, generator);
}

targets_t compute_targets_for(const info::skillinf_t& skill, unit::unit_t& user,
                              std::int32_t facing) {
    // The random and object-group ranges are replaced by the whole-area one, so the result covers
    // the full area instead of one drawn cell or the cells with matching objects.
    std::int32_t range = skill.target_range_id();
    if (range == kRangeRandomCell || range == kRangeRandomUnitCell || range == kRangeObjectGroup)
        range = kRangeAllFloor;
    const engine64_t generator = range_generator_t::make_optional(range).generator;
    // The empty query lets the skill's own area range apply. Misses are kept, so the result holds
    // at least one entry.
    return compute_targets(skill, {}, (skill.flag_byte(8) & 0x40) != 0, user, facing,
                           /*keep_miss=*/true, /*any_relation=*/false, /*filter_cells=*/true, range,
                           generator);
}

targets_t compute_targets_with(const info::skillinf_t& skill, const range_generator_t& target,
                               unit::unit_t& user, std::int32_t facing, bool keep_miss,
                               bool any_relation) {
    // Uses the range and generator handed in instead of the skill's own, and leaves the
    // line-of-fire narrowing of the area in target_entries off.
    return compute_targets(skill, {}, (skill.flag_byte(8) & 0x40) != 0, user, facing, keep_miss,
                           any_relation, /*filter_cells=*/false, target.range_id, target.generator);
}

}  // namespace vessik::battle::logic
