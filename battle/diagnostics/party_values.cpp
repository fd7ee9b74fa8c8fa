// The commands on the party's values and levels: drain or restore HP, MP,
// TP and DP, move the MP maximum, and raise or move the levels.
#include <algorithm>
#include <cfloat>

#include "battle/diagnostics/command_context.h"
#include "battle/diagnostics/hud_pushes.h"
#include "battle/diagnostics/unit_actions.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/valet_unit.h"
#include "core/typed_word.h"
#include "data/records/valet_records.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::battle::diagnostics {
namespace {

// Bit 6 of the dungeon record's flags: its levels are fixed.
constexpr std::uint32_t kFixedLevels = 0x40;
// The script variable that move_mp_maximum reads and writes as the party's MP maximum.
constexpr std::int32_t kMpMaxVariable = 14;
constexpr std::int32_t kTopLevel = 99;
// The largest 32-bit signed value. restore_party stores it to mean "full" for MP and TP, so that
// it need not ask for their maximums.
constexpr std::int32_t kFullValue = 0x7FFFFFFF;
constexpr float kFullDp = 32767.0f;

// A battle without a difficulty record counts as one whose levels may change.
bool levels_fixed(const system_t& system) {
    return system.difficulty && (system.difficulty.flags() & kFixedLevels) != 0;
}

// Calls the action on each object that is a unit and passes over the others. The loop walks the
// battle's own table, so an action should not add or remove units.
template <typename Action>
void for_each_unit(system_t& system, Action&& action) {
    for (const auto& [id, object] : system.units)
        if (auto* unit = dynamic_cast<unit::unit_t*>(object.get())) action(*unit);
}

// Ends a command that changed the party's values.
void done(const command_context_t& c) {
    c.consume();
    c.play("se001");
}

// The new HP has to be stored before the pushes, since they read it back from the player. The
// unit's gauge comes first and the party's HP gauge waits for it.
void dying(const command_context_t& c, const std::shared_ptr<unit::player_unit_t>& player) {
    if (!player) return;
    unit::set_player_hp(1.0);
    const driver::node_ptr gauge = push_actor_hp(c.system, *player);
    push_show_hp(c.system, player->hp(), player->max_hp(), gauge);
}

// The stored MP is read before the maximum changes and set again afterwards, so the current value
// is settled under the new maximum. Only a step down has a floor: from 3, a step of -2 gives
// max(1, 2) = 2.
void move_mp_maximum(const command_context_t& c, std::int32_t step) {
    const std::int32_t mp = unit::player_mp_stored();
    const std::int32_t maximum = data::ivalue_at(kMpMaxVariable);
    data::set_ivalue(kMpMaxVariable, step > 0 ? maximum + step : std::max(maximum + step, 2));
    unit::set_player_mp(mp);
    push_show_mp(c.system);
}

}  // namespace

// Tries the words in order and acts on the first one that was typed. A known word is consumed and
// answered with the sound even when there is no active player and nothing changed. False means
// that none of these words was typed, so the caller can try other commands.
bool party_value_commands(const command_context_t& c) {
    const auto player = active_player(c.system);
    if (debugdraw::typed_word("dying")) {
        c.log("@DYING");
        dying(c, player);
    } else if (debugdraw::typed_word("barely")) {
        c.log("@BARELY");
        for_each_unit(c.system, [&](unit::unit_t& unit) { refresh_companion_hp(c.system, unit); });
    } else if (debugdraw::typed_word("flabby")) {
        c.log("@FLABBY");
        if (player) {
            unit::set_player_mp(0);
            push_show_mp(c.system);
        }
    } else if (debugdraw::typed_word("denied")) {
        c.log("@DENIED");
        // DP that is already empty is neither written nor shown again.
        if (player && unit::player_dp_stored() > 0.0f) {
            unit::set_player_dp(0.0f);
            push_show_dp(c.system);
        }
    } else if (debugdraw::typed_word("hungry")) {
        c.log("@HUNGRY");
        if (player) {
            unit::set_player_tp(0);
            push_unit_display(c.system, player->id());
        }
    } else if (debugdraw::typed_word("spup")) {
        c.log("@SPUP");
        if (player) move_mp_maximum(c, 2);
    } else if (debugdraw::typed_word("spdn")) {
        c.log("@SPDN");
        if (player) move_mp_maximum(c, -2);
    } else {
        return false;
    }
    done(c);
    return true;
}

// Works in three steps: the player, the companions present as units, then the saved companion
// records. The last step also reaches companions who are not in the battle. Fixed levels stop it
// before anything changes.
void raise_levels(const command_context_t& c) {
    if (levels_fixed(c.system)) return;
    const std::int32_t cap = data::level_cap(0, kTopLevel);
    if (unit::set_player_level(cap, 0).change != 0) push_pc_level(c.system);
    for_each_unit(c.system, [&](unit::unit_t& unit) { raise_companion_level(c.system, unit); });
    for (auto& [id, record] : data::sections().dvalet.get()) {
        // This level is a working copy. Raising it leaves the record as it was until store_level
        // writes it back below.
        data::level_t level = data::level_of(record);
        // A record already at its cap reports no change and is left out, so it gets no store, no
        // peak note and no panel push.
        if (level.set_level(kTopLevel, data::max_valet_level(), 0).change == 0) continue;
        data::store_level(data::sections().dvalet.change()[id], level);
        // The peak is noted after the store, so that the record already holds the new level.
        data::note_valet_peak_of(id, record);
        // The table keeps weak references. A companion without a live unit has only the record
        // changed, as there is no panel to update.
        if (const auto unit = c.system.by_unit_id[id].lock())
            push_valet_level(c.system, unit->id(), level.level);
    }
}

// A zero step or fixed levels end the call without a log line. Otherwise the tag is logged even if
// there is no active player to change.
void change_level(const command_context_t& c, std::int32_t step, const char* tag) {
    if (step == 0 || levels_fixed(c.system)) return;
    c.log(tag);
    if (!active_player(c.system)) return;
    if (unit::set_player_level(data::pc_section().level + step, 0).change != 0)
        push_pc_level(c.system);
}

// Fills the player's values first and then the companions' HP. The companions are handled even
// when there is no active player.
void restore_party(const command_context_t& c) {
    if (const auto player = active_player(c.system)) {
        // The largest HP stands for "full": every read limits it to the
        // maximum.
        unit::set_player_hp(DBL_MAX);
        // HP is read back through the player, so the gauge gets the limited value and not DBL_MAX.
        // The party gauge goes first here and the unit's gauge follows it, the reverse of dying().
        const driver::node_ptr hp = push_show_hp(c.system, player->hp(), player->max_hp());
        push_actor_hp(c.system, *player, hp);
        unit::set_player_mp(kFullValue);
        push_show_mp(c.system);
        unit::set_player_tp(kFullValue);
        push_unit_display(c.system, player->id());
        unit::set_player_dp(kFullDp);
        push_show_dp(c.system);
    }
    // This pass only stores each companion's HP within its maximum and shows it. The filling up
    // follows in the loop below.
    for_each_unit(c.system,
                  [&](unit::unit_t& unit) { refresh_companion_hp_panel_first(c.system, unit); });
    for (const auto& [id, record] : data::dvalet_section()) {
        // Companions below 1 HP stay as they are, so this command does not bring back the fallen.
        if (data::valet_hp(id) < 1.0) continue;
        if (const auto object = c.system.by_unit_id[id].lock()) {
            if (auto* valet = dynamic_cast<unit::valet_unit_t*>(object.get())) {
                valet->set_hp_direct(valet->max_hp(), false);
                push_valet_hp(c.system, *valet);
            }
        } else {
            // Without a live unit there is no maximum at hand, so the record takes the largest
            // value, as the player's HP does above.
            data::set_valet_hp(id, DBL_MAX);
        }
    }
    done(c);
}

}  // namespace vessik::battle::diagnostics
