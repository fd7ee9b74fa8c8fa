// Defeat checks, the gate cancellers and the two popups.
#include "battle/system/defeat_checks.h"

#include <cmath>

#include "battle/system/log_command.h"
#include "battle/system/reference_floors.h"
#include "battle/system/script_callbacks.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "data/records/master_tables.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "data/records/valet_records.h"
#include "data/rules/config.h"
#include "data/rules/random_picks.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "script/lua_script.h"

namespace vessik::battle {
namespace {

using Interface::command_kind_t;
using Interface::role_t;

constexpr std::int32_t kKotodamaChance = 43;    // btConfig real
constexpr std::int32_t kBossRewardFactor = 52;  // btConfig real
constexpr std::int32_t kYoukonLimit = 185;      // btConfig integer
constexpr std::uint32_t kYoukonVar = 4;         // the party's youkon
// The dungeon record's streams of the kotodama, youkon and youriki rolls.
constexpr std::size_t kKotodamaStream = 1;
constexpr std::size_t kYoukonStream = 2;
constexpr std::size_t kYourikiStream = 3;
// Unit flags that make a defeated enemy special: a mutant, or bits 2, 3.
constexpr std::uint32_t kSpecialFlags = 0x0400 | 0x0004 | 0x0008;
constexpr double kWaitBeforeLog = 0.25;

bool clear_gates(std::initializer_list<std::size_t> gates) {
    system_t* system = current_system();
    if (system == nullptr) return false;
    for (const std::size_t gate : gates) system->defeat_gates[gate] = 0;
    return true;
}

// The active player's cell as the pop commands take it.
bool player_cell(system_t& system, double& x, double& y) {
    const auto player = active_player(system);
    if (!player) return false;
    x = player->area().x0;
    y = player->area().y0;
    return true;
}

// The log command is tied to the wait node, so the wait is pushed first and the node it returns is
// handed on as the last argument of the second push.
void push_log_after_wait(system_t& system, std::string text) {
    const driver::node_ptr wait =
        system.ui().push(role_t::command, Interface::wait_command(kWaitBeforeLog));
    system.ui().push(role_t::command, stamped_log_command(std::move(text)), wait);
}

std::string narrow(const data::text_builder_t& builder) {
    return builder.to_text().c_str();
}

}  // namespace

std::int32_t group_of(std::int32_t id) {
    return id / 10 * 10;
}

std::int32_t kotodama_id(std::int32_t base, std::int32_t variant) {
    if (base == 0 || variant == 0) return 0;
    // The mask drops the id's top byte before the last decimal digit is cleared, and the variant
    // is ORed into bits 20 to 23, not added. Base 12347 with variant 1 gives group 12340 (0x3034),
    // inner 0x103034 and the id 0x08103034.
    const std::int32_t inner =
        static_cast<std::int32_t>((static_cast<std::uint32_t>(variant & 0xF) << 20) |
                                  static_cast<std::uint32_t>(group_of(base & 0xFFFFFF)));
    // inner is 0 only when the variant's low four bits and the masked group are both 0, as for
    // variant 16 with base 7. It fits in 24 bits, so the addition cannot carry into the prefix.
    return inner == 0 ? 0 : 0x08000000 + inner;
}

// Stops at the first boss from the back with at least 1 hp, so entries in front of it are not
// examined and may be dead. The call changes system.bosses: a boss with 0.5 hp counts as dead and
// is removed.
bool any_boss_alive(system_t& system) {
    while (!system.bosses.empty()) {
        const auto boss = system.bosses.back().lock();
        if (boss && boss->hp() >= 1.0) return true;
        system.bosses.pop_back();
    }
    return false;
}

// The group, text and gate tests come before the draw, so a refusal there leaves the stream
// untouched. A special enemy skips both the chance and the record's flag test; after group and
// text, its own gate decides.
std::int32_t kotodama_check(system_t& system, std::int32_t base_id, bool special) {
    const std::int32_t group = group_of(base_id);
    CLuaScript* host = GetScriptHost();
    if (!logic::kotodama_closed(host != nullptr ? host->state() : nullptr, group)) return 0;
    const std::int32_t id = kotodama_id(group, 1);
    if (data::text_table().get(1, id).c_str()[0] == '\0') return 0;
    if (special) return system.defeat_gates[kKotodamaGate + 1] != 0 ? id : 0;
    if (system.defeat_gates[kKotodamaGate] == 0) return 0;
    auto& engine = data::dungeon_instance().change().stream(kKotodamaStream);
    // A copy of the state, because engine refers to the stream inside the dungeon record and the
    // rewind below must restore that object. A failed chance is not rewound and stays drawn.
    const auto before = engine;
    if (!Xorshift::chance(engine, ::battle_config().get_real(kKotodamaChance, 0.0))) return 0;
    info::unitinf_t record = info::find_unitinf(group);
    if (!record) record = info::find_unitinf(base_id);
    if (record && (record.flags74() & 0x40) != 0) {
        engine = before;  // a refused word leaves the draw unmade
        return 0;
    }
    return id;
}

std::int32_t youkon_check(system_t& system, bool special, bool second) {
    const std::int32_t youkon = data::ivalue_at(kYoukonVar);
    if (youkon >= std::max(0, ::battle_config().get_int(kYoukonLimit, 999))) return 0;
    if (system.defeat_gates[kYoukonGate + (special ? 1 : 0)] == 0) return 0;
    const info::floorinf_t floor = reference_floor_3(system);
    if (!floor) return 0;
    // Rates are percentages: 25 becomes 0.25 and passes when the draw is below it. A special enemy
    // gets 1.0, which the next test accepts without drawing, so the stream does not move; a rate
    // of 0 draws nothing either.
    const double rate = (special ? 100.0 : floor.drop_rate(second ? 1 : 0)) * 0.01;
    data::dungeon_t& dungeon = data::dungeon_instance().change();
    const bool yes =
        rate >= 1.0 || (rate > 0.0 && Xorshift::canonical(dungeon.stream(kYoukonStream)) < rate);
    return yes ? (special ? 2 : 1) : 0;
}

std::int32_t youkon_amount(system_t& system, std::int32_t kind) {
    if (kind == 0) return 0;
    const info::floorinf_t floor = reference_floor_3(system);
    if (!floor) return 1;
    return floor.youkon(kind == 2 ? 1 : 0);
}

std::int32_t youriki_check(system_t& system, std::int32_t record_id, const unit::unit_t& unit,
                           bool second) {
    if (record_id == 0) return 0;
    const info::unitinf_t record = info::find_unitinf(record_id);
    if (!record || (record.flags73() & 0x04) != 0) return 0;
    if (data::valet_youriki(record_id) >= data::youriki_limit()) return 0;
    // last_of_group runs only when none of the special flags is set, and it may enter the family
    // in youriki_groups. That happens before the gate and floor tests, and a 0 from those does not
    // take the entry back.
    const bool special =
        (unit.flags() & kSpecialFlags) != 0 || last_of_group(system, system.youriki_groups, unit);
    if (system.defeat_gates[kYourikiGate + (special ? 1 : 0)] == 0) return 0;
    const info::floorinf_t floor = reference_floor_4(system);
    if (!floor) return 0;
    const double rate = (special ? 100.0 : floor.drop_rate(second ? 1 : 0)) * 0.01;
    data::dungeon_t& dungeon = data::dungeon_instance().change();
    const bool yes =
        rate >= 1.0 || (rate > 0.0 && Xorshift::canonical(dungeon.stream(kYourikiStream)) < rate);
    return yes ? (special ? 2 : 1) : 0;
}

// A unit without flag 0x0200 is refused outright, and one whose record lacks 0x20 in flags71
// passes without a look at its family or an entry in counted. For the rest, the first true answer
// stores the group, so later members get false from the same set.
bool last_of_group(system_t& system, std::set<std::int32_t>& counted, const unit::unit_t& unit) {
    if ((unit.flags() & 0x0200) == 0) return false;
    if ((unit.base_record().flags71() & 0x20) == 0) return true;
    const std::int32_t group = group_of(unit.base_record().id());
    if (counted.contains(group)) return false;
    for (const auto& [id, object] : system.units) {
        const auto* other = dynamic_cast<const unit::unit_t*>(object.get());
        if (other == nullptr || other == &unit || (other->flags() & 0xFF) != 0) continue;
        if (group_of(other->base_record().id()) == group && other->hp() >= 1.0) return false;
    }
    counted.insert(group);
    return true;
}

std::int32_t reward_amount(system_t& system, std::int32_t amount, bool boss_factor) {
    double v = amount;
    if (boss_factor) v *= ::battle_config().get_real(kBossRewardFactor, 1.0);
    const std::int32_t level = system.reward_level_index;
    // The level factors lie three config ids apart, starting at 56, so index 2 reads id 62. A
    // negative index applies no level factor.
    if (level >= 0) v *= ::battle_config().get_real(3 * level + 56, 1.0);
    // The cast cuts off the fraction, so adding 0.5 rounds halves up for results from 0 up: 7.5
    // gives 8, 7.4 gives 7.
    return static_cast<std::int32_t>(system.difficulty.reward_rate() * v + 0.5);
}

std::int32_t reward_for_config(system_t& system, std::int32_t config_id) {
    // The order of the tests matters: for ids 49 and 50 any_boss_alive is not called, so the boss
    // list is not trimmed either.
    const bool boss_factor = config_id != 49 && config_id != 50 && any_boss_alive(system);
    return reward_amount(system, ::battle_config().get_int(config_id, 1), boss_factor);
}

std::int32_t base_reward(system_t& system) {
    return reward_amount(system, 1, any_boss_alive(system));
}

bool _BTL_ZakoKotodamaCanceller() {
    return clear_gates({kKotodamaGate});
}
bool _BTL_ZakoYoukonCanceller() {
    return clear_gates({kYoukonGate});
}
bool _BTL_ZakoYourikiCanceller() {
    return clear_gates({kYourikiGate});
}
// Clears indices 1, 3 and 5, the gates of special enemies. The three cancellers above clear 0, 2
// and 4, so neither side affects the other.
bool _BTL_BossGrabCanceller() {
    return clear_gates({kKotodamaGate + 1, kYoukonGate + 1, kYourikiGate + 1});
}

void _BTL_PopupKotodama(std::int32_t base, std::int32_t variant, bool show_log) {
    system_t* system = current_system();
    double x = 0.0, y = 0.0;
    if (system == nullptr || variant == 0 || !player_cell(*system, x, y)) return;
    // A base of 0 gives id 0. The pop is still pushed with it, but the log line is left out
    // because there is no id to name.
    const std::int32_t id = kotodama_id(base, variant);
    Interface::command_t pop;
    pop.kind = command_kind_t::pop_any;
    pop.ints = {id};
    pop.reals = {x, y};
    system->ui().push(role_t::command, std::move(pop));
    if (!show_log || id == 0) return;
    data::text_builder_t line = data::text_table().plain(206);
    push_log_after_wait(*system, narrow(line.set_name(id)));
}

void _BTL_PopupYoukon(std::int32_t count, bool show_log) {
    system_t* system = current_system();
    double x = 0.0, y = 0.0;
    if (system == nullptr || count < 1 || !player_cell(*system, x, y)) return;
    Interface::command_t pop;
    pop.kind = command_kind_t::pop_any_at;
    pop.ints = {0};
    pop.reals = {x, y};
    system->ui().push(role_t::command, std::move(pop));
    if (!show_log) return;
    data::text_builder_t line = data::text_table().plain(count == 1 ? 207 : 208);
    if (count != 1) line.set_number(count);
    push_log_after_wait(*system, narrow(line));
}

}  // namespace vessik::battle
