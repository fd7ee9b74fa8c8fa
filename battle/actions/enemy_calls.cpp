// Enemies calling others onto the floor (see the header).
#include "battle/actions/enemy_calls.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>
#include <vector>

#include "battle/actions/call_support.h"
#include "battle/actions/summon_cells.h"
#include "battle/actions/summon_random.h"
#include "battle/actions/valet_entry.h"
#include "battle/ai/ai_evaluation.h"
#include "battle/ai/ai_traits.h"
#include "battle/damage/condition_adding.h"
#include "battle/resolver/action_streams.h"
#include "battle/system/enemy_spawning.h"
#include "battle/system/system.h"
#include "battle/units/unit_ai.h"
#include "data/records/dungeon_record.h"
#include "data/records/master_tables.h"
#include "data/rules/config.h"
#include "data/save/data_store.h"

namespace vessik::battle::logic {
namespace {

using stratum::point_t;

constexpr std::int32_t kEntryDropIn = 1;
constexpr std::int32_t kEntrySingly = 2;
// The spawner's neighbour search for called units.
constexpr std::int32_t kCallSearch = 4;
constexpr std::int32_t kMostCalled = 99;
// The floor table's header row: its weight columns name the unit ids.
constexpr std::int32_t kHeaderRow = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t kMostFloorIds = 16;
constexpr std::int32_t kUnset = static_cast<std::int32_t>(0x80000000u);
// Subtracted from the level of a user of rank bit 2 or 3.
constexpr std::int32_t kRankLevelConfig = 118;
constexpr double kTwoThirds = 0.6666666666;
constexpr double kOneThird = 0.3333333333;

// The records of the first `wanted` (at most 16) ids of the header row.
std::vector<info::unitinf_t> header_candidates(std::int32_t wanted) {
    std::vector<info::unitinf_t> found;
    const info::floorinf_t header = info::floorinf_by_id(kHeaderRow);
    if (!header || wanted < 1) return found;
    const std::int32_t n = std::min(kMostFloorIds, wanted);
    for (std::int32_t k = 0; k < n; ++k) {
        const float id = header.weight(static_cast<std::uint32_t>(k));
        // Only values an id can take; any other names no record.
        if (!(id > -2147483648.0f && id < 2147483648.0f)) continue;
        if (const info::unitinf_t record = info::find_unitinf(static_cast<std::int32_t>(id)))
            found.push_back(record);
    }
    return found;
}

// The level step of the difficulty for the floor's level: the first of the
// six (level, step) pairs, the boss set for a boss, whose level is at least
// the floor's; a pair of level 0 ends the list.
std::int32_t floor_level_step(const system_t& system, bool boss) {
    const info::difficultyinf_t& difficulty = system.difficulty;
    if (!difficulty) return 0;
    for (std::uint32_t k = 0; k < 6; ++k) {
        const std::int16_t level =
            boss ? difficulty.boss_level_threshold(k) : difficulty.level_threshold(k);
        if (level == 0) break;
        if (level >= system.floor_desc.level)
            return boss ? difficulty.boss_level_offset(k) : difficulty.level_offset(k);
    }
    return 0;
}

std::int32_t summoned_level(const system_t& system, const unit::unit_t& user) {
    const std::uint32_t rank = enemy_side_flags(user);
    std::int32_t level = user.level() - floor_level_step(system, (rank & 0x02u) != 0);
    if ((rank & 0x0Cu) != 0) level -= ::battle_config().get_int(kRankLevelConfig, 0);
    return std::max(1, level);
}

struct ring_entry_t {
    point_t cell;
    std::int32_t offset = 0;  // its direction from the user, less the user's facing
};

// The cells around the user's area in the order of their angle round the
// user's centre, clockwise from the user's facing.
std::vector<ring_entry_t> ring_around(const unit::unit_t& user) {
    const unit::area_t& a = user.area();
    const std::int32_t facing = std::clamp(user.direction(), 0, 7);
    std::multimap<float, ring_entry_t> ring;
    for (std::int32_t y = a.y0 - 1; y <= a.y1; ++y)
        for (std::int32_t x = a.x0 - 1; x <= a.x1; ++x) {
            if (x >= a.x0 && x < a.x1 && y >= a.y0 && y < a.y1) continue;
            // Twice the offset from the centre keeps it whole for even sizes.
            const point_t doubled{2 * x - (a.x0 + a.x1 - 1), 2 * y - (a.y0 + a.y1 - 1)};
            const float angle = stratum::offset_to_angle(doubled);
            const float key =
                std::fmod(angle - static_cast<float>(facing) * std::numbers::pi_v<float> / 4.0f +
                              4.0f * std::numbers::pi_v<float>,
                          2.0f * std::numbers::pi_v<float>);
            const std::int32_t dir = stratum::dir_from_angle(angle);
            ring.emplace(key, ring_entry_t{{x, y}, (dir - facing + 8) % 8});
        }
    std::vector<ring_entry_t> ordered;
    for (auto& [key, entry] : ring) ordered.push_back(entry);
    return ordered;
}

// Conditions p3 and p4, where set and found.
std::vector<info::conditioninf_t> summon_conditions(const info::skillinf_t& effect) {
    std::vector<info::conditioninf_t> found;
    for (const std::uint32_t k : {3u, 4u}) {
        const std::int32_t id = effect.param(k);
        if (id == 0 || id == kUnset) continue;
        if (const info::conditioninf_t condition = info::conditioninf_by_id(id))
            found.push_back(condition);
    }
    return found;
}

act::subject_t& subject_of(act::action_t& order, const unit::unit_t& unit) {
    for (act::subject_t& subject : order.subjects)
        if (subject.id == unit.id()) return subject;
    return order.subjects.emplace_back(unit);
}

}  // namespace

bool call_t::apply(act::subject_t& subject, participant_t& target) {
    if (!call_reached(subject, target) || system == nullptr) return false;
    const unit::area_t& a = target.unit->area();
    // A count beyond what a floor can hold is bad data: it is held to
    // kMostCalled so that the call cannot stall the turn.
    const std::int32_t count = std::clamp(effect.param(0), 0, kMostCalled);
    const auto spawned =
        spawn_units(*system, {a.x0, a.y0}, kCallSearch, count, /*force=*/false, effect.weight(0));
    const new_units_t made(spawned.begin(), spawned.end());
    announce_called(*act, made, effect.param(1) != 0, kEntryDropIn);
    // Lacks: a forced use's code 13 on the target's record, which the act
    // model keeps no code list for yet.
    return true;
}

bool y_summon_t::apply(act::subject_t& subject, participant_t& target) {
    if (!call_reached(subject, target) || system == nullptr) return false;
    data::dungeon_t& record = data::dungeon_instance().change();
    ++record.summons;
    record.valets_summoned = 0;

    unit::unit_t& by = *user->unit;
    const std::int32_t count = effect.param(0);
    std::vector<info::unitinf_t> candidates = header_candidates(effect.param(1));
    if (candidates.empty()) candidates = floor_candidates(*system, count);

    const std::vector<ring_entry_t> ring = ring_around(by);
    const std::int32_t level = summoned_level(*system, by);
    const std::vector<info::conditioninf_t> conditions = summon_conditions(effect);

    summon_random_t random(by);
    random.shuffle(candidates.begin(), candidates.end());
    const std::vector<info::unitinf_t> all = candidates;
    const bool facing_valid = by.direction() >= 0 && by.direction() < 8;

    new_units_t made;
    std::size_t next_ring = 0;
    for (std::int32_t i = 0; i < count && !all.empty() && !ring.empty(); ++i) {
        if (candidates.empty()) {
            candidates = all;
            random.shuffle(candidates.begin(), candidates.end());
        }
        const info::unitinf_t record_of = candidates.back();
        candidates.pop_back();
        const ring_entry_t& entry = ring[next_ring];
        next_ring = (next_ring + 1) % ring.size();
        const std::int32_t facing =
            facing_valid ? (entry.offset + by.direction()) % 8 : entry.offset;
        const auto free = free_cell_of_nine(*system, record_of, entry.cell, facing);
        if (!free) continue;
        auto unit = create_called(*system, record_of, *free, facing, level);
        if (!unit) continue;
        for (const info::conditioninf_t& condition : conditions)
            unit_gain_condition(*unit, nullptr, condition, 0, kTurnsFromRecord, 0);
        subject_of(*act, *unit).hit_result = 2;
        made.push_back(std::move(unit));
    }
    announce_called(*act, made, true, kEntrySingly);
    return true;
}

bool y_summon_wanted(unit::unit_t& user, const info::skillinf_t& effect) {
    if (quiet_floor()) return false;
    const data::dungeon_t& record = data::dungeon_instance().get();
    // Right after the party called its companions a summon is wanted again,
    // however many were made on this floor.
    if (record.valets_summoned != 0) return true;
    if (record.summons >= 1) return false;
    const double share = user.hp() / std::max(1.0, user.max_hp());
    if (share >= kTwoThirds) return false;
    const double chance = share < kOneThird ? effect.weight(1) : effect.weight(0);
    if (!(chance > 0.0)) return false;
    if (chance >= 1.0) return true;
    if (ai_t* ai = computer_controller(user))
        return chance > Xorshift::canonical(ai->second_engine);
    return chance > Xorshift::canonical(action_stream(kSummonCellStream));
}

std::int32_t y_summon_evaluate(unit::unit_t& user, unit::unit_t& /*candidate*/,
                               const info::skillinf_t& effect, std::int32_t /*prior*/) {
    return y_summon_wanted(user, effect) ? kVerdictUseful : kVerdictNeutral;
}

}  // namespace vessik::battle::logic
