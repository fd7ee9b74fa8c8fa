// Planning and carrying out the valets' repositioning.
#include "battle/actions/valet_reposition.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/ai/ai_traits.h"
#include "battle/logic/logic_cells.h"
#include "battle/resolver/target_computation.h"
#include "battle/system/system.h"
#include "battle/units/cell_search.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_controllers.h"
#include "battle/units/valet_unit.h"
#include "data/save/data_store.h"

namespace vessik::battle::logic {
namespace {

using stratum::point_t;

constexpr std::int32_t kRememberedCells = 0x220000FB;
constexpr std::int32_t kFormationRange = 0x220000F0;
// Byte offsets into a copy of the effect's record: the range id is written at 16 and the formation
// value at 12 before the target computation reads it.
constexpr std::size_t kRangeIdOffset = 16;
constexpr std::size_t kFormationValueOffset = 12;
constexpr std::int32_t kSpiralCells = 99;
constexpr std::int32_t kRingLimit = 7;
// Far enough below zero that a valet parked here covers no cell that cell_free can be asked about,
// since inside() turns negative cells away first.
constexpr std::int32_t kOffGrid = -100;
// The order in which a blocked valet tries the neighbours of its cell.
constexpr std::array<std::int32_t, 8> kRetrySteps = {0, 6, 2, 5, 3, 7, 1, 4};
// The order in which a file's valet tries the neighbours of the last one.
constexpr std::array<std::int32_t, 8> kFileSteps = {0, 7, 1, 6, 2, 5, 3, 4};

// One valet's state during planning. `saved` and `saved_dir` bring it back afterwards; `pending`
// means it was taken off the grid and still needs a cell. A hugged valet is not taken off, so it
// is not pending and keeps its cell.
struct valet_t {
    unit::unit_t* unit = nullptr;
    std::int32_t saved_dir = 0;
    point_t saved;
    bool pending = false;
    bool hugged = false;
    bool placed = false;  // took a new cell in the plan
    // Set in the formation branch alone, even for a hugged or blocked valet; the later searches
    // use it as a centre or a goal.
    point_t assigned{stratum::grid_none, stratum::grid_none};
};

// Steps between two cells when a diagonal counts as one: (2, 3) to (5, 4) gives max(3, 1) = 3.
std::int32_t chebyshev(point_t a, point_t b) {
    return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
}

bool inside(point_t cell) {
    return cell.x >= 0 && cell.y >= 0 && cell.x < static_cast<std::int32_t>(stratum::grid_width) &&
           cell.y < static_cast<std::int32_t>(stratum::grid_height);
}

// The remainder keeps the sign of its left side in C++, so a second wrap is needed: -3 % 8 is -3,
// plus 8 is 5, and 5 % 8 stays 5.
std::int32_t wrap8(std::int32_t v) {
    return ((v % 8) + 8) % 8;
}

// Every planning step works on the real grid: the valets taken off it
// stand far outside, the placed ones on their new cells.
class planner_t {
public:
    // Centre and facing are copied once, so the whole plan is measured from the corner cell and
    // direction the user had at the start.
    planner_t(system_t& system, unit::unit_t& user) : system_(system), user_(user) {
        centre_ = {user.area().x0, user.area().y0};
        facing_ = user.direction();
    }

    // A cell is free when it lies on the grid, the layout lets it be passed and no unit's area
    // covers it. The bounds test comes first, so the layout is asked about cells on the grid only.
    bool cell_free(point_t cell) const {
        if (!inside(cell)) return false;
        if (!rect_passable(system_.floor_holder().layout(),
                           {cell.x, cell.y, cell.x + 1, cell.y + 1}))
            return false;
        // Looks through the live units, so cells given out earlier in the plan count as taken.
        // Units without hit points block too, while objects that are not units are passed over.
        // Areas are half open: x0 = 4 and x1 = 5 covers column 4 alone.
        return std::none_of(system_.units.begin(), system_.units.end(), [&](const auto& entry) {
            const auto* unit = dynamic_cast<const unit::unit_t*>(entry.second.get());
            if (unit == nullptr) return false;
            const unit::area_t& a = unit->area();
            return cell.x >= a.x0 && cell.x < a.x1 && cell.y >= a.y0 && cell.y < a.y1;
        });
    }

    // Frees the valet's cells for the others while keeping its direction. A size below 1 is
    // treated as 1, so the area is not empty.
    void take_off(valet_t& valet) {
        valet.pending = true;
        const std::int32_t size = std::max(valet.unit->size(), 1);
        valet.unit->place({kOffGrid, kOffGrid, kOffGrid + size, kOffGrid + size},
                          valet.unit->direction());
    }

    // Moves the real unit, which is how the next cell_free call learns that the cell is gone.
    // `placed` is what later carries the valet into the placement map.
    void put(valet_t& valet, point_t cell, std::int32_t direction) {
        const std::int32_t size = std::max(valet.unit->size(), 1);
        valet.unit->place({cell.x, cell.y, cell.x + size, cell.y + size}, direction);
        valet.pending = false;
        valet.placed = true;
    }

    // The spiral's offsets 1 to 99 around `around`, turned to `facing`.
    bool spiral(valet_t& valet, point_t around, std::int32_t facing, std::int32_t direction) {
        // The first free offset wins. When none is free the valet stays pending and gets no entry
        // in the placement map.
        for (std::int32_t n = 1; n <= kSpiralCells; ++n) {
            const point_t cell = spiral_cell(n, around, facing);
            if (cell_free(cell)) {
                put(valet, cell, direction);
                return true;
            }
        }
        return false;
    }

    // Radii 1 to 7 around `around`, rows top down and cells left to right;
    // in the first ring with a free cell, the one nearest to `goal` by
    // Manhattan distance (the first scanned among equals).
    bool ring_search(valet_t& valet, point_t around, point_t goal) {
        // A nearer ring wins even when a farther one holds a cell closer to the goal, because the
        // search ends with the first ring that has a free cell.
        for (std::int32_t r = 1; r <= kRingLimit; ++r) {
            bool found = false;
            point_t best;
            std::int32_t best_distance = 0;
            for (std::int32_t y = around.y - r; y <= around.y + r; ++y)
                for (std::int32_t x = around.x - r; x <= around.x + r; ++x) {
                    const point_t cell{x, y};
                    // The loops run over the full square and this test keeps its border: for r = 2
                    // that is 16 of 25 cells. The cheap distance test goes before the walk over
                    // the units.
                    if (chebyshev(cell, around) != r || !cell_free(cell)) continue;
                    const std::int32_t distance = std::abs(x - goal.x) + std::abs(y - goal.y);
                    if (!found || distance < best_distance) {
                        found = true;
                        best = cell;
                        best_distance = distance;
                    }
                }
            if (found) {
                put(valet, best, facing_);
                return true;
            }
        }
        return false;
    }

    point_t centre() const { return centre_; }
    std::int32_t facing() const { return facing_; }

private:
    system_t& system_;
    unit::unit_t& user_;
    point_t centre_;
    std::int32_t facing_ = 0;
};

// Undoes x + y * width: with a width of 50, index 104 is x = 4, y = 2. The -1 stored for a valet
// off the grid comes back as grid_none, which the caller tests for.
point_t cell_of_index(std::int32_t index) {
    const auto width = static_cast<std::int32_t>(stratum::grid_width);
    if (index < 0 || width <= 0) return {stratum::grid_none, stratum::grid_none};
    return {index % width, index / width};
}

// The formation cells ordered by the user's facing: along x or y or both,
// as the facing runs.
void order_by_facing(std::vector<point_t>& cells, std::int32_t facing) {
    // The sort is stable, so cells that compare equal keep the order the target computation gave
    // them. By x ascending, (5, 2), (3, 9), (3, 1) becomes (3, 9), (3, 1), (5, 2).
    const auto by = [&](auto less) { std::stable_sort(cells.begin(), cells.end(), less); };
    switch (facing) {
        case 0:
            by([](point_t a, point_t b) { return a.x < b.x; });
            break;
        case 1:
            by([](point_t a, point_t b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
            break;
        case 2:
            by([](point_t a, point_t b) { return a.y < b.y; });
            break;
        case 3:
            by([](point_t a, point_t b) { return a.y != b.y ? a.y < b.y : a.x > b.x; });
            break;
        case 4:
            by([](point_t a, point_t b) { return a.x > b.x; });
            break;
        case 5:
            by([](point_t a, point_t b) { return a.x != b.x ? a.x > b.x : a.y > b.y; });
            break;
        case 6:
            by([](point_t a, point_t b) { return a.y > b.y; });
            break;
        // Facing 7, the reverse of case 3, as facings four apart sort in opposite directions.
        // Values outside 0 to 7 land here as well.
        default:
            by([](point_t a, point_t b) { return a.y != b.y ? a.y > b.y : a.x < b.x; });
            break;
    }
}

// Whole 15-degree steps between the cell's angle from the centre and the
// reference angle.
std::int32_t angle_steps(point_t cell, point_t centre, float reference) {
    const float angle = stratum::offset_to_angle({cell.x - centre.x, cell.y - centre.y});
    // An offset without an angle counts as straight on the reference; turning NaN into an integer
    // would be undefined.
    if (std::isnan(angle) || std::isnan(reference)) return 0;
    float difference = std::fabs(angle - reference);
    // Folds the difference to the shorter way round, so both sides of the reference count alike.
    // Angles of 350 and 10 degrees differ by 340, which folds to 20 and gives one whole step.
    difference = std::fmod(difference, 2.0f * std::numbers::pi_v<float>);
    if (difference > std::numbers::pi_v<float>)
        difference = 2.0f * std::numbers::pi_v<float> - difference;
    return static_cast<std::int32_t>(difference / (std::numbers::pi_v<float> / 12.0f));
}

void order_by_distance_and_angle(std::vector<point_t>& cells, point_t centre, std::int32_t facing) {
    const float reference = stratum::offset_to_angle(stratum::dir_offset(facing));
    // Distance decides first, so a cell one step behind the user sorts before one two steps ahead.
    // Angle settles equal distances, and the stable sort leaves full ties in computed order.
    std::stable_sort(cells.begin(), cells.end(), [&](point_t a, point_t b) {
        const std::int32_t da = chebyshev(a, centre), db = chebyshev(b, centre);
        if (da != db) return da < db;
        return angle_steps(a, centre, reference) < angle_steps(b, centre, reference);
    });
}

}  // namespace

void repos_valet_t::remember_cell(remembered_t& map, const unit::unit_t& unit) {
    const point_t cell{unit.area().x0, unit.area().y0};
    const std::int32_t index =
        inside(cell) ? cell.x + cell.y * static_cast<std::int32_t>(stratum::grid_width) : -1;
    // try_emplace leaves an existing entry alone, so the first cell noted for a valet is the one
    // kept.
    map.try_emplace(static_cast<std::int32_t>(unit.id()), index, unit.direction());
}

double repos_valet_t::file_penalty(std::size_t k) {
    static const std::array<double, 8> table = [] {
        std::array<double, 8> values{};
        for (std::size_t i = 0; i < values.size(); ++i) {
            // The integer division pairs the candidates as 0, 1, 1, 2, 2, 3, 3, 4, matching
            // kFileSteps, where the steps to either side of the facing are neighbours. Squared,
            // the penalties are 0, then about 0.256, 1.025 and 2.306 twice each, then 4.1.
            const double step = static_cast<double>((i + 1) / 2) * 0.25 * std::sqrt(4.1);
            values[i] = step * step;
        }
        return values;
    }();
    // A k past the table takes the largest penalty instead of reading beyond the end.
    return k < table.size() ? table[k] : table.back();
}

bool repos_valet_t::global_before_compute(target_list_t& /*targets*/) {
    // Cleared before the early return, so apply cannot move valets by the plan of an earlier use.
    placement.clear();
    if (system == nullptr || !active_player(*system)) return false;
    return place_valets();
}

// Uses the real units as scratch pieces: note where they stand, take them off, seat them one after
// another, copy the result to `placement`, then put them back. Code added between those steps must
// not return early, or valets would be left off the grid.
bool repos_valet_t::place_valets() {
    if (system == nullptr || user == nullptr || !user->unit) return false;
    unit::unit_t& leader = *user->unit;
    planner_t plan(*system, leader);
    const point_t centre = plan.centre();
    const std::int32_t facing = plan.facing();
    // Read before the first move, so the counter can be set back once the units stand where they
    // were.
    const std::uint32_t map_changes = system->unit_map_changes;

    std::vector<valet_t> valets;
    for (const auto& [id, object] : system->units) {
        auto* unit = dynamic_cast<unit::valet_unit_t*>(object.get());
        // Companions below one hit point are left out of the plan. They are not taken off the
        // grid, so their cells stay blocked.
        if (unit == nullptr || !is_companion(*unit) || unit->hp() < 1.0) continue;
        valet_t& valet = valets.emplace_back();
        valet.unit = unit;
        valet.saved_dir = unit->direction();
        valet.saved = {unit->area().x0, unit->area().y0};
        // Either side of a hug counts. Moving one of the two would pull the pair apart.
        valet.hugged = unit->hug_target() != nullptr || unit->hugged_by() != nullptr;
    }

    bool planned = true;
    if (effect.param(0) == kRememberedCells) {
        const remembered_t& remembered = data::dungeon_instance().get().pairs;
        // Everyone is lifted before anyone is seated, so two valets that have swapped places can
        // both get their own cells back.
        for (valet_t& valet : valets)
            if (!valet.hugged) plan.take_off(valet);
        const auto remembered_of =
            [&](const valet_t& valet) -> const std::pair<std::int32_t, std::int32_t>* {
            const auto found = remembered.find(static_cast<std::int32_t>(valet.unit->id()));
            return found != remembered.end() ? &found->second : nullptr;
        };
        // Exact cells are handed out in a pass of their own. Were the spiral run in the same loop,
        // a displaced valet could take a cell that a later one remembers.
        for (valet_t& valet : valets) {
            const auto* kept = valet.pending ? remembered_of(valet) : nullptr;
            if (kept == nullptr) continue;
            const point_t cell = cell_of_index(kept->first);
            if (plan.cell_free(cell)) plan.put(valet, cell, kept->second);
        }
        // Valets whose remembered cell is blocked settle near it, facing the remembered way. An
        // entry without a cell on the grid is left for the next pass.
        for (valet_t& valet : valets) {
            const auto* kept = valet.pending ? remembered_of(valet) : nullptr;
            if (kept == nullptr) continue;
            const point_t cell = cell_of_index(kept->first);
            if (cell.x != stratum::grid_none) plan.spiral(valet, cell, kept->second, kept->second);
        }
        // Catches valets with no entry, those remembered off the grid and those whose spiral found
        // nothing; they gather round the user.
        for (valet_t& valet : valets)
            if (valet.pending) plan.spiral(valet, centre, facing, facing);
    } else {
        // The target computation reads its range from an effect record, so a patched copy is
        // passed and the effect's own bytes stay as they are.
        std::array<std::uint8_t, info::skillinf_t::kRecordSize> copy{};
        std::memcpy(copy.data(), effect.bytes(), copy.size());
        const std::int32_t range = kFormationRange;
        const std::int32_t value = effect.param(0);
        std::memcpy(copy.data() + kRangeIdOffset, &range, sizeof range);
        std::memcpy(copy.data() + kFormationValueOffset, &value, sizeof value);
        std::vector<point_t> cells =
            compute_targets_for(info::skillinf_t(copy.data()), leader, facing).cells;
        // Nothing has been moved yet at this point, so the placement stays empty and the
        // remembered cells are not written.
        if (cells.empty()) {
            planned = false;
        } else {
            auto& record = data::dungeon_instance();
            // Cells are noted only when none are remembered yet. A second formation in a row
            // therefore keeps the cells held before the first one.
            const bool remember = record.get().pairs.empty();
            remembered_t remembered;
            // Done before the list is cut and before anyone is lifted, so it records real cells
            // and includes hugged valets and those that will get no formation cell.
            if (remember)
                for (const valet_t& valet : valets) remember_cell(remembered, *valet.unit);
            const bool by_facing = effect.param(1) == 0;
            if (by_facing)
                order_by_facing(cells, facing);
            else
                order_by_distance_and_angle(cells, centre, facing);
            // Cutting after the sort keeps the best cells. With 5 cells and 7 valets, the last two
            // in unit order drop out, stay where they are and block their cells. A hugged valet
            // still uses up one place in the count.
            const std::size_t count = std::min(cells.size(), valets.size());
            cells.resize(count);
            valets.resize(count);
            for (valet_t& valet : valets)
                if (!valet.hugged) plan.take_off(valet);
            if (by_facing) {
                // Valets behind the user come first.
                std::stable_sort(
                    valets.begin(), valets.end(), [&](const valet_t& a, const valet_t& b) {
                        const auto key = [&](const valet_t& v) {
                            const std::int32_t d = stratum::dir_from_angle(stratum::offset_to_angle(
                                {v.saved.x - centre.x, v.saved.y - centre.y}));
                            // Zero means straight behind the user, and the key runs once round
                            // from there. With facing 2, a valet in direction 6 gets 6 - 2 - 4 =
                            // 0, direction 7 gets 1, direction 2 gets 4 and direction 5 gets 7.
                            return wrap8(d - facing - 4);
                        };
                        return key(a) < key(b);
                    });
                // Valet i takes cell i if it can. The blocked ones wait until the loop ends, so
                // they do not take a cell meant for a later valet.
                for (std::size_t i = 0; i < count; ++i) {
                    valets[i].assigned = cells[i];
                    if (valets[i].pending && plan.cell_free(cells[i]))
                        plan.put(valets[i], cells[i], facing);
                }
                // Mirrors the order of the tries from one seated valet to the next. With facing 1
                // and k = 6 the direction is 7 for sign 1, and 1 - 6 = -5, wrapped to 3, for sign
                // -1.
                std::int32_t sign = 1;
                for (valet_t& valet : valets) {
                    if (!valet.pending) continue;
                    bool found = false;
                    point_t best;
                    std::int32_t best_distance = 0;
                    for (const std::int32_t k : kRetrySteps) {
                        const point_t step = stratum::dir_offset(wrap8(facing + sign * k));
                        const point_t cell{valet.assigned.x + step.x, valet.assigned.y + step.y};
                        if (!plan.cell_free(cell)) continue;
                        const std::int32_t distance = chebyshev(cell, centre);
                        // The free neighbour closest to the user wins. The strict comparison lets
                        // the order of kRetrySteps decide between equals.
                        if (!found || distance < best_distance) {
                            found = true;
                            best = cell;
                            best_distance = distance;
                        }
                    }
                    if (found) {
                        plan.put(valet, best, facing);
                        sign = -sign;
                    }
                }
                // Follows the line of valets, so one still without a cell is looked for near the
                // valet before it.
                point_t reference = centre;
                for (valet_t& valet : valets) {
                    if (!valet.pending) {
                        reference = {valet.unit->area().x0, valet.unit->area().y0};
                        continue;
                    }
                    // Tries round the previous valet, then round its own formation cell, both
                    // times leaning towards the user. The last try goes round the user and leans
                    // towards the formation cell.
                    if (!plan.ring_search(valet, reference, centre) &&
                        !plan.ring_search(valet, valet.assigned, centre))
                        plan.ring_search(valet, centre, valet.assigned);
                    // A valet that is still pending stands off the grid, so its formation cell
                    // serves as the next starting point instead.
                    reference = valet.pending
                                    ? valet.assigned
                                    : point_t{valet.unit->area().x0, valet.unit->area().y0};
                }
            } else {
                // In a file these cells are not taken directly. They set how many valets take part
                // and where the closing spiral starts.
                for (std::size_t i = 0; i < count; ++i) valets[i].assigned = cells[i];
                const point_t step = stratum::dir_offset(facing);
                const double length = std::hypot(step.x, step.y);
                point_t reference = centre;
                for (valet_t& valet : valets) {
                    if (!valet.pending) {
                        const point_t own{valet.unit->area().x0, valet.unit->area().y0};
                        // A valet that could not be lifted joins the file when it touches the last
                        // member; one farther off is passed by so the file stays connected.
                        if (chebyshev(own, reference) <= 1) reference = own;
                        continue;
                    }
                    bool found = false;
                    point_t best;
                    double best_score = 0.0;
                    for (std::size_t i = 0; i < kFileSteps.size(); ++i) {
                        const point_t offset = stratum::dir_offset(wrap8(facing + kFileSteps[i]));
                        const point_t cell{reference.x + offset.x, reference.y + offset.y};
                        if (!plan.cell_free(cell)) continue;
                        // Divided by the step's length, this is the distance from the line through
                        // the user along the facing. With step (1, 1), centre (10, 10) and cell
                        // (12, 10) the product is 2, and 2 / 1.414 is about 1.41.
                        const double cross = static_cast<double>(cell.x - centre.x) * step.y -
                                             static_cast<double>(cell.y - centre.y) * step.x;
                        // Trades closeness to the line against turning. With step (1, 0) and a
                        // reference one cell off the line, going straight on scores 1 + 0, while
                        // the diagonal back to the line scores 0 + 0.256 and wins.
                        const double score = std::fabs(cross) / length + file_penalty(i);
                        if (!found || score < best_score) {
                            found = true;
                            best = cell;
                            best_score = score;
                        }
                    }
                    // With no free neighbour the reference stays put, and the valet waits for the
                    // spiral below.
                    if (found) {
                        plan.put(valet, best, facing);
                        reference = best;
                    }
                }
            }
            // Last resort for both kinds of formation, round the cell the valet was meant to have.
            for (valet_t& valet : valets)
                if (valet.pending) plan.spiral(valet, valet.assigned, facing, facing);
            if (remember) {
                record.change().pairs = std::move(remembered);
            }
        }
    }

    // Must run before the units are put back, because the planned cells are read from the units
    // themselves.
    for (const valet_t& valet : valets)
        if (valet.placed)
            placement[valet.unit->id()] = {valet.unit->direction(),
                                           {valet.unit->area().x0, valet.unit->area().y0}};
    // Goes over the whole list, so a valet for which no cell was found returns from off the grid
    // too.
    for (valet_t& valet : valets) {
        const std::int32_t size = std::max(valet.unit->size(), 1);
        valet.unit->place(
            {valet.saved.x, valet.saved.y, valet.saved.x + size, valet.saved.y + size},
            valet.saved_dir);
    }
    // The plan leaves no trace on the unit map.
    system->unit_map_changes = map_changes;
    return planned;
}

bool repos_valet_t::apply(act::subject_t& subject, participant_t& target) {
    unit::unit_t& unit = *target.unit;
    const auto found = placement.find(unit.id());
    // Targets the plan does not name, such as a hugged valet, stay where they are and still count
    // as handled.
    if (found == placement.end()) return true;
    const std::int32_t size = std::max(unit.size(), 1);
    const point_t cell = found->second.cell;
    unit.place({cell.x, cell.y, cell.x + size, cell.y + size}, found->second.direction);
    subject.home = {cell.x, cell.y, cell.x + size, cell.y + size};
    // Read after the move, so the act record gets the new direction.
    subject.result = unit.direction();
    subject.hit_result = 2;
    return true;
}

bool repos_valet_t::global_after_compute(target_list_t& /*targets*/, std::int32_t /*reach_state*/) {
    if (system == nullptr) return false;
    const auto turn = static_cast<std::int32_t>(system->turn.first_counter);
    // Covers the companions on the floor, whether or not they were targets, had a planned cell or
    // have hit points left.
    for (const auto& [id, object] : system->units) {
        auto* unit = dynamic_cast<unit::unit_t*>(object.get());
        if (unit == nullptr || !is_companion(*unit)) continue;
        // The computer controller, the player's, or a plain one kept in the
        // unit.
        unit_log_get(*unit).trail_reset_turn = turn;
    }
    // The byte of the dungeon record saved after the summon count.
    data::dungeon_instance().change().flag4 = 1;
    return true;
}

}  // namespace vessik::battle::logic
