// Summoning enemies (see the header).
#include "battle/actions/summon_actions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "battle/actions/call_support.h"
#include "battle/actions/summon_cells.h"
#include "battle/actions/summon_random.h"
#include "battle/acts/act_action.h"
#include "battle/ai/ai_evaluation.h"
#include "battle/ai/ai_traits.h"
#include "battle/damage/condition_adding.h"
#include "battle/logic/logic_cells.h"
#include "battle/logic/logic_random.h"
#include "battle/resolver/action_streams.h"
#include "battle/system/system.h"
#include "battle/units/cell_search.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "data/records/master_tables.h"
#include "data/records/text_markup.h"
#include "data/rules/param_store.h"

namespace vessik::battle::logic {
namespace {

using stratum::point_t;

constexpr std::int32_t kListSource = -1;
constexpr std::int32_t kDeliverableSource = -2;
constexpr std::uint32_t kEffectRowBit = 0x00800000u;
constexpr std::int32_t kNoLimit = 0x7FFFFFFF;
constexpr std::int32_t kEntryDropIn = 1;
constexpr std::int32_t kEntryFromFloor = 5;
constexpr std::int32_t kGrowth = 3;

using units_t = new_units_t;

// Walks the system's own container, so the callback must not add or remove units; the callers here
// only collect or count. A unit with 0.5 hit points left is already passed over.
template <typename Each>
void each_living_unit(const system_t& system, Each&& each) {
    for (const auto& [id, object] : system.units)
        if (auto unit = std::dynamic_pointer_cast<unit::unit_t>(object); unit && unit->hp() >= 1.0)
            each(unit);
}

struct placed_cell_t {
    point_t cell;
    std::int32_t facing = 0;
    bool operator<(const placed_cell_t& other) const {
        return std::tie(cell.y, cell.x, facing) <
               std::tie(other.cell.y, other.cell.x, other.facing);
    }
    bool operator==(const placed_cell_t& other) const {
        return cell == other.cell && facing == other.facing;
    }
};

// Areas leave out x1 and y1, hence the minus one: a unit on columns 3 and 4 has x0 3 and x1 5 and
// gives 3.5, one on column 3 alone gives 3.
stratum::float_point_t centre_of(const unit::unit_t& unit) {
    const unit::area_t& a = unit.area();
    return {static_cast<float>(a.x0 + a.x1 - 1) / 2.0f, static_cast<float>(a.y0 + a.y1 - 1) / 2.0f};
}

// The active player, then every other living member of the party.
units_t party_anchors(system_t& system) {
    units_t anchors;
    const auto player = active_player(system);
    if (player && player->hp() >= 1.0) anchors.push_back(player);
    each_living_unit(system, [&](const std::shared_ptr<unit::unit_t>& unit) {
        if (player_side_flags(*unit) != 0 && unit.get() != player.get()) anchors.push_back(unit);
    });
    return anchors;
}

// The cells at `distance` and one more from each anchor along the eight
// directions, each facing back at its anchor, where `first` can stand;
// else every cell of the user's own area, facing the first anchor.
std::vector<placed_cell_t> summon_cells(system_t& system, const unit::unit_t& user,
                                        const units_t& anchors, const info::unitinf_t& first,
                                        std::int32_t distance) {
    std::vector<placed_cell_t> cells;
    for (const auto& anchor : anchors) {
        // Steps count from the x0, y0 corner whatever the anchor's size. Distance 2 gives sixteen
        // entries per anchor, at 2 and 3 steps each way; an entry lying in direction 6 faces (6 +
        // 4) % 8 = 2.
        const point_t from{anchor->area().x0, anchor->area().y0};
        for (std::int32_t d = 0; d < 8; ++d) {
            const point_t step = stratum::dir_offset(d);
            for (const std::int32_t r : {distance, distance + 1})
                cells.push_back({{from.x + step.x * r, from.y + step.y * r}, (d + 4) % 8});
        }
    }
    // Anchors can propose the same cell and facing, and unique drops only adjacent equals, so the
    // sort must come first. It also keeps the anchors' order from influencing the caller's
    // shuffle.
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    std::erase_if(cells, [&](const placed_cell_t& placed) {
        return !can_place(system, placed.cell, first.id(), std::max(1, first.size()), 1, false, 0);
    });
    if (!cells.empty()) return cells;

    // Facing 4 stays when there is no anchor or when all of them share the user's centre, which
    // gives no direction. These cells are not tested for room; the caller searches around each.
    // The list must not be empty, or the caller's loop that lengthens it would never end.
    std::int32_t facing = 4;
    const stratum::float_point_t own = centre_of(user);
    for (const auto& anchor : anchors) {
        const stratum::float_point_t other = centre_of(*anchor);
        if (other == own) continue;
        facing = dir_toward(own, other);
        break;
    }
    const unit::area_t& area = user.area();
    for (std::int32_t y = area.y0; y < area.y1; ++y)
        for (std::int32_t x = area.x0; x < area.x1; ++x) cells.push_back({{x, y}, facing});
    return cells;
}

// On a floor of level 30 a parameter of -2 gives 28, and a factor of 1.5 makes that 42; a
// parameter of 12 ignores the floor. Rounding comes after the factor, and the clamp holds the
// result within 1 to 99.
std::int32_t summon_level(const system_t& system, const info::skillinf_t& effect) {
    double level = effect.param(1);
    if (level < 1.0) level += system.floor_desc.level;
    const float factor = effect.weight(0);
    // An unset factor leaves the level as it is.
    if (!std::isnan(factor)) level *= factor;
    return static_cast<std::int32_t>(std::clamp(std::nearbyint(level), 1.0, 99.0));
}

}  // namespace

bool e_summon_t::apply(act::subject_t& subject, participant_t& target) {
    if (!call_reached(subject, target) || system == nullptr) return false;
    unit::unit_t& by = *user->unit;
    ai_t* controller = computer_controller(by);
    const std::int32_t source = effect.param(0);
    const std::int32_t count = effect.param(2);
    std::vector<info::unitinf_t> found;
    if (source > 0) {
        if (const info::unitinf_t record = info::find_unitinf(source))
            found.assign(static_cast<std::size_t>(std::max(count, 0)), record);
    } else if (source == kListSource || source == kDeliverableSource) {
        // Built only for the two list sources, since the constructor moves the controller's action
        // engine one step.
        summon_random_t random(by);
        const doc_node_t& table =
            info::param_by_id(static_cast<std::int32_t>(effect.id() & ~kEffectRowBit));
        // Read before the counter moves on. With the plain list all tries of one summon share this
        // index; the deliverable source uses the number of the try instead.
        const std::uint32_t summons = controller != nullptr ? controller->summon_draw_count : 0;
        found = draw_candidates(count, [&](std::int32_t i) {
            const std::uint32_t index =
                source == kListSource ? summons : static_cast<std::uint32_t>(i);
            return random.pick(info::weighted_ids(table, index));
        });
    } else {
        found = floor_candidates(*system, count);
    }
    // Goes up for each source and ahead of the empty check, so even a summon without candidates
    // moves the next one to the following index.
    if (controller != nullptr) ++controller->summon_draw_count;
    if (found.empty()) return false;

    std::vector<placed_cell_t> cells =
        summon_cells(*system, by, party_anchors(*system), found.front(), effect.param(4));
    // The cells are shuffled on the dungeon stream even when the user has a controller, whose
    // copied engine serves only the candidate draws.
    Xorshift::xorshift_t<32>& stream = action_stream(kSummonCellStream);
    shuffle_weighted(stream, cells.begin(), cells.end());
    // Doubles the list until each candidate has an entry: 3 cells for 10 candidates grow to 6,
    // then 12. The separate copy is needed because a vector cannot insert its own range, and its
    // shuffle gives the repeats another order.
    while (cells.size() < found.size()) {
        std::vector<placed_cell_t> again = cells;
        shuffle_weighted(stream, again.begin(), again.end());
        cells.insert(cells.end(), again.begin(), again.end());
    }

    const std::int32_t level = summon_level(*system, effect);
    units_t made;
    for (std::size_t i = 0; i < found.size(); ++i) {
        // The search runs after the previous unit was created, so it sees the cells that one took.
        // A candidate without room is dropped and does not try another entry.
        const std::optional<point_t> free =
            free_cell_of_nine(*system, found[i], cells[i].cell, cells[i].facing);
        if (!free) continue;
        if (auto unit = create_called(*system, found[i], *free, cells[i].facing, level))
            made.push_back(std::move(unit));
    }
    announce_called(*act, made, false, kEntryDropIn);
    return true;
}

std::int32_t count_marked_units(const system_t& system) {
    std::int32_t count = 0;
    each_living_unit(system, [&](const std::shared_ptr<unit::unit_t>& unit) {
        if ((enemy_side_flags(*unit) & 0x01) != 0 && !is_object_target(*unit)) ++count;
    });
    return count;
}

bool z_summon_t::apply(act::subject_t& subject, participant_t& target) {
    if (!call_reached(subject, target) || system == nullptr) return false;
    // With p1 at 4 and 3 such units standing, 1 is still needed. The refusals come before the
    // random source is built, so a refused call leaves the controller's engine unmoved.
    const std::int32_t needed = effect.param(1) - count_marked_units(*system);
    if (needed < 1) return false;
    const info::unitinf_t record = info::find_unitinf(effect.param(0));
    if (!record) return false;
    const std::int32_t level = target.unit->level();

    std::vector<point_t> party_side;
    std::vector<point_t> bosses;
    const auto less = [](const point_t& a, const point_t& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    };
    each_living_unit(*system, [&](const std::shared_ptr<unit::unit_t>& unit) {
        if (is_object_target(*unit)) return;
        const unit::area_t& a = unit->area();
        const bool ours = player_side_flags(*unit) != 0;
        const bool boss = is_boss(*unit);
        // A unit on one cell yields a 7 by 7 block, its own cell included. A unit matching both
        // tests fills both lists.
        for (std::int32_t y = a.y0 - kGrowth; y < a.y1 + kGrowth; ++y)
            for (std::int32_t x = a.x0 - kGrowth; x < a.x1 + kGrowth; ++x) {
                if (ours) party_side.push_back({x, y});
                if (boss) bosses.push_back({x, y});
            }
    });
    for (auto* cells : {&party_side, &bosses}) {
        std::sort(cells->begin(), cells->end(), less);
        cells->erase(std::unique(cells->begin(), cells->end()), cells->end());
    }
    // A cell near both sides stays with the party only, so the merged list holds it once. The
    // binary search relies on the sort above using the same order.
    std::erase_if(bosses, [&](const point_t& cell) {
        return std::binary_search(party_side.begin(), party_side.end(), cell, less);
    });

    summon_random_t random(*user->unit);
    random.shuffle(party_side.begin(), party_side.end());
    random.shuffle(bosses.begin(), bosses.end());
    // Tried from the back: the bosses' surroundings first.
    std::vector<point_t> cells = party_side;
    cells.insert(cells.end(), bosses.begin(), bosses.end());
    std::vector<std::int32_t> facings;
    while (static_cast<std::int32_t>(facings.size()) < needed)
        for (std::int32_t d = 0; d < 8; ++d) facings.push_back(d);
    random.shuffle(facings.begin(), facings.end());

    units_t made;
    for (std::int32_t n = 0; n < needed && !cells.empty(); ++n) {
        // Takes cells from the back until one is usable; refused cells are gone for good. The test
        // waits until now because units made in earlier rounds may occupy cells still listed. If
        // no unit is created, the round is spent but its facing stays for the next.
        while (!cells.empty()) {
            const point_t cell = cells.back();
            cells.pop_back();
            if (!can_place(*system, cell, record.id(), std::max(1, record.size()), 1, false, 0))
                continue;
            const std::int32_t facing = facings.empty() ? user->unit->direction() : facings.back();
            if (auto unit = create_called(*system, record, cell, facing, level)) {
                made.push_back(std::move(unit));
                if (!facings.empty()) facings.pop_back();
            }
            break;
        }
    }
    announce_called(*act, made, true, kEntryFromFloor);
    return true;
}

bool z_summon_wanted(unit::unit_t& user, const info::skillinf_t& effect) {
    const system_t* system = user.system();
    if (system == nullptr) return false;
    const std::int32_t n = count_marked_units(*system);
    const std::int32_t most = effect.param(2);
    if (n < 1) return true;
    if (n > most) return false;
    // Runs from 0 at p2 units towards 1 at none. With p2 at 4 and one unit, t is -3 / -4 = 0.75;
    // f0 0.2 and f1 1.0 then give a chance of 0.8.
    const double t = most == 0 ? 1.0 : static_cast<double>(n - most) / static_cast<double>(-most);
    const double at_most = effect.weight(0);
    const double at_none = effect.weight(1);
    const double chance = at_most == at_none ? at_most : at_most + (at_none - at_most) * t;
    if (chance >= 1.0) return true;
    // Written as a negation so that a NaN chance, from an unset weight, also means no. Neither
    // certain answer uses up a random number.
    if (!(chance > 0.0)) return false;
    // Draws on the second engine itself, not on the action engine that a summon copies, so
    // evaluating a row does not shift the summon's later draws.
    if (ai_t* ai = computer_controller(user))
        return chance > Xorshift::canonical(ai->second_engine);
    return chance > Xorshift::canonical(action_stream(kSummonCellStream));
}

std::int32_t e_summon_evaluate(unit::unit_t& user, unit::unit_t& /*candidate*/,
                               const info::skillinf_t& effect, std::int32_t /*prior*/) {
    const std::int32_t limit = effect.param(3);
    const system_t* system = user.system();
    if (limit == kNoLimit || system == nullptr) return kVerdictUseful;
    std::int32_t ranked = 0;
    each_living_unit(*system, [&](const std::shared_ptr<unit::unit_t>& unit) {
        // Any enemy-side flag counts here, whereas count_marked_units asks for bit 0.
        if (enemy_side_flags(*unit) != 0 && !is_object_target(*unit)) ++ranked;
    });
    return ranked > limit ? kVerdictNeutral : kVerdictUseful;
}

// May draw a random number, so asking twice for the same state can give different verdicts.
std::int32_t z_summon_evaluate(unit::unit_t& user, unit::unit_t& /*candidate*/,
                               const info::skillinf_t& effect, std::int32_t /*prior*/) {
    return z_summon_wanted(user, effect) ? kVerdictUseful : kVerdictNeutral;
}

}  // namespace vessik::battle::logic
