// Unit creation: mutant substitution, level, flags and seed words, the unit
// and its registration, the preload, the actor and the boss records.
#include "battle/units/unit_creation.h"

#include <bit>
#include <cmath>
#include <vector>

#include "battle/system/system.h"
#include "battle/units/floor_objects.h"
#include "battle/units/unit_view.h"
#include "core/log.h"
#include "data/records/master_tables.h"
#include "data/rules/config.h"

namespace vessik::battle {
namespace {

constexpr info::passive kSubstitutePassive = 49;
constexpr info::passive kPreloadPassive = 41;
constexpr std::int32_t kMutantLevelRaise = 118;  // btConfig
// Marks a preload parameter that names nothing; such values are skipped when the ids are gathered.
constexpr std::int32_t kNoneId = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t kStoredNoLevel = static_cast<std::int32_t>(0x80000001u);
constexpr std::uint32_t kMutantBits = 0x0C00;

// The record a mutant of `record` turns into: the first kind-49 passive
// of its id naming an existing unit record; null when none does.
info::unitinf_t mutant_substitute(const info::unitinf_t& record) {
    for (const info::passiveinf_t passive : info::passive_table().equal_range(record.id())) {
        if (passive.kind() != kSubstitutePassive) continue;
        const info::unitinf_t other = info::find_unitinf(passive.param(0));
        if (other) return other;
    }
    return {};
}

// Gathers up to two ids from each matching passive and sends them in one setup command. With no
// ids nothing is pushed.
void preload_passive_ids(system_t& system, const unit::unit_t& unit) {
    std::vector<std::int32_t> ids;
    for (const auto& [bytes, count] : unit.collect_passives(kPreloadPassive)) {
        const info::passiveinf_t passive(bytes);
        for (const std::uint32_t k : {0u, 1u})
            if (passive.param(k) != kNoneId) ids.push_back(passive.param(k));
    }
    if (ids.empty()) return;
    Interface::command_t preload;
    preload.kind = Interface::command_kind_t::preload;
    preload.ints = std::move(ids);
    system.ui().push(Interface::role_t::setup, std::move(preload));
}

// Queues the hide after `after` and the show after the hide, both watching the request's
// visibility source. The show's node is returned, so whatever is chained to the result comes after
// both.
driver::node_ptr hide_behind_source(system_t& system, const unit::unit_t& unit,
                                    const driver::node_ptr& after, const unit_request_t& request) {
    using Interface::command_kind_t;
    Interface::command_t hide = Interface::actor_command(command_kind_t::hide_actors, unit.id());
    hide.ints = {1, 0, request.hide_option, 0, -1};
    hide.seconds = 0.0;
    hide.watch = request.visibility_source;
    const driver::node_ptr hidden =
        system.ui().push(Interface::role_t::command, std::move(hide), after);
    Interface::command_t show = Interface::actor_command(command_kind_t::show_actors, unit.id());
    show.ints = {1, 0, 1, 0, -2};
    show.watch = request.visibility_source;
    return system.ui().push(Interface::role_t::command, std::move(show), hidden);
}

}  // namespace

// Rotates each seed word left by an amount taken from the cell, so units of one floor seed get
// differing words by position. For (5,3) the amounts are 6, 5, 3 and 8; (0,0) leaves the words
// unchanged. The mask keeps the amount within 0 to 31, negative sums included: 33 turns by 1.
seed_t unit_seed_words(const seed_t& seed, std::int32_t x, std::int32_t y) {
    const auto turn = [](std::uint32_t word, std::int32_t by) {
        return std::rotl(word, static_cast<int>(static_cast<std::uint32_t>(by) & 31u));
    };
    return {turn(seed[0], x ^ y), turn(seed[1], x), turn(seed[2], y), turn(seed[3], x + y)};
}

// The first threshold not below the level chooses the offset, and a threshold of 0 ends the table
// early. With thresholds 10, 20, 0, level 10 takes the first offset, 11 the second, and 21 reaches
// the 0 and gets no offset.
std::int32_t level_offset(const info::difficultyinf_t& difficulty, std::int32_t level, bool boss) {
    for (std::uint32_t k = 0; k < 6; ++k) {
        const std::int16_t threshold =
            boss ? difficulty.boss_level_threshold(k) : difficulty.level_threshold(k);
        if (threshold == 0) break;
        if (threshold >= level)
            return boss ? difficulty.boss_level_offset(k) : difficulty.level_offset(k);
    }
    return 0;
}

creation_result_t create_unit(system_t& system, const info::unitinf_t& record, unit::cell_t cell,
                              std::int32_t facing, const unit_request_t& request) {
    if (!record) {
        LOG::get_logstream() << "battle/btSystem(-1): error: unit record missing. " << cell.x << ","
                             << cell.y << log_endl;
        return {};
    }
    // Substitution comes before anything is registered, so only the final record makes a unit. The
    // request is passed on unchanged, so the substitute is tested in the same way. When no
    // substitute exists, the mutant is made from the record itself.
    if (request.mutant && (record.flags73() & 0x02) != 0) {
        if (const info::unitinf_t other = mutant_substitute(record))
            return create_unit(system, other, cell, facing, request);
    }

    std::int32_t level = request.level == kNoLevel ? system.floor_desc.level : request.level;
    // The offset is looked up by the floor's level even when the request names its own. A request
    // for level 12 on a floor of level 10 whose offset is 3 gives 15.
    if (request.level_mode == 1)
        level += level_offset(system.difficulty, system.floor_desc.level, request.boss);
    std::uint32_t flags = request.boss ? unit::kBossFlag : unit::kOrdinaryEnemyFlag;
    if (request.mutant) {
        // Replaces the flags chosen above rather than adding to them; the boss flag is therefore
        // put in again.
        flags = kMutantBits | (request.boss ? unit::kBossFlag : 0u);
        level += ::battle_config().get_int(kMutantLevelRaise, 0);
    }

    const unit::unit_args_t args =
        unit::unit_t::args_new(&system, system.serial_counter, record, cell, facing,
                               unit_seed_words(system.seed, cell.x, cell.y), flags);
    // The test sees the level after all raises, so the stored marker is used only if the final
    // value still equals kNoLevel.
    const unit::enemy_creation_t creation{true, level == kNoLevel ? kStoredNoLevel : level, {}};
    auto made = std::make_shared<unit::enemy_unit_t>(args, creation, system.ritem);

    // The unit enters the map before it is enlisted and before its preload and actor commands are
    // queued. The map and the boss list share ownership with the returned pointer.
    system.units[made->id()] = made;
    ++system.unit_map_changes;
    made->enlist();
    if ((record.flags70() & 0x02) != 0) system.object_cells_cache.reset();
    preload_passive_ids(system, *made);

    driver::node_ptr chain;
    // Without an actor the returned chain stays null and the visibility source is not used.
    if (!request.no_actor) {
        chain = create_queued_actor(system, *made, request.visibility_source != nullptr);
        if (request.visibility_source) chain = hide_behind_source(system, *made, chain, request);
    }
    if ((flags & unit::kBossFlag) != 0) {
        const double d = system.ui().motion_length(made->id(), "DEAD");
        // Keeps the longest finite length over the bosses made: 1.5 followed by 2.25 leaves 2.25.
        // A non-finite length changes nothing, but the boss is still listed.
        if (std::isfinite(d))
            system.boss_death_time =
                std::isfinite(system.boss_death_time) ? std::max(system.boss_death_time, d) : d;
        system.bosses.push_back(made);
    }
    return {made, chain};
}

// Gives 0 when there is no current system or no boss has supplied a finite length, so callers
// never receive a NaN or an infinity.
double BTL_GetDeadTime() {
    const system_t* system = current_system();
    if (system == nullptr || !std::isfinite(system->boss_death_time)) return 0.0;
    return system->boss_death_time;
}

}  // namespace vessik::battle
