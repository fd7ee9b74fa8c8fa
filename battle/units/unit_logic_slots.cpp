// The unit operations that live with the turn logic because they read or
// write a unit's controllers: the lazily cleared turn toggles, the visited
// exits of computer units, the boss reseed, the nap test of enemies and the
// player's view scope handed to its screen actor.
#include "battle/units/enemy_unit.h"
#include "battle/units/npc_unit.h"
#include "battle/units/player_unit.h"
#include "battle/units/unit_ai.h"

namespace vessik::battle::unit {
namespace {

// The passives that keep the turn toggles in force.
constexpr info::passive kExtraTurnPassive = 27;
constexpr info::passive kTurnTogglePassive = 28;
// The nap condition of enemies.
constexpr std::int32_t kNapCondition = 0x24000019;

}  // namespace

std::int32_t unit_t::turn_toggle() {
    logic::log_t& log = unit_log_get(*this);
    if (log.turn_toggle != 0 && !has_passive(kTurnTogglePassive)) log.turn_toggle = 0;
    return log.turn_toggle;
}

bool unit_t::extra_turn_toggle() {
    logic::pc_t& pc = unit_pc_get(*this);
    if (pc.extra_turn_toggle && !has_passive(kExtraTurnPassive)) pc.extra_turn_toggle = false;
    return pc.extra_turn_toggle;
}

std::vector<std::int32_t> npc_unit_t::visited_exits() {
    const logic::ai_t& ai = unit_ai_get(*this);
    return {ai.visited_exits.begin(), ai.visited_exits.end()};
}

bool enemy_unit_t::has_harmless_condition() const {
    return has_passive_id(kNapCondition);
}

void enemy_unit_t::reseed() {
    if ((flags() & kBossFlag) == 0) return;
    reseed_state(seeds);
    logic::ai_t& ai = unit_ai_get(*this);
    for (engine64_t* engine : {&ai.ai_engine, &ai.second_engine, &ai.third_engine,
                               &ai.fourth_engine, ai.condition_engine.get()})
        if (engine != nullptr) reseed_state(*engine);
}

void player_unit_t::attach_to_actor() {
    const auto& pc = controllers().pc;
    if (pc && pc->view_scope) push_to_actor(pc->view_scope);
    unit_t::attach_to_actor();
}

}  // namespace vessik::battle::unit
