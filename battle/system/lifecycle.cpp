// The battle's script lifecycle.
#include "battle/system/lifecycle.h"

#include <algorithm>
#include <exception>
#include <ios>

#include <lua.hpp>

#include "battle/system/auto_save.h"
#include "battle/system/floor_change.h"
#include "battle/system/floor_records.h"
#include "battle/system/system.h"
#include "core/log.h"
#include "core/pre_shared.h"
#include "data/records/table_queries.h"
#include "data/rules/game_style.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "script/lua_script.h"

namespace vessik::battle {
namespace {

// Takes a battle from creation to release on behalf of the scripts. _BTL_Initialize replaces any
// held battle with a new system, _BTL_InitFloor sets the game style and enters a floor record,
// _BTL_Run opens the floor, BTL_Initialized reports it as started and saves, and _BTL_Release lets
// the battle go. They share the single battle process and its body. _BTL_Run returns false without
// a current system, so the battle has to be created first.
constexpr std::uint32_t kMaxMpVar = 14;

lua_State* host_state() {
    CLuaScript* host = GetScriptHost();
    return host != nullptr ? host->state() : nullptr;
}

// Frees what the battle left to the script ("btl_backuped_resource") with
// a full collection; nothing without a host.
void free_backuped_resource() {
    if (lua_State* state = host_state()) {
        // The global is cleared first, since a value it still refers to would survive the
        // collection.
        lua_pushnil(state);
        lua_setfield(state, LUA_GLOBALSINDEX, "btl_backuped_resource");
        lua_gc(state, LUA_GCCOLLECT, 0);
    }
}

void drop_hold() {
    auto& process = battle_process();
    if (process.body != nullptr) ReleaseProcess(process.body);
}

// The party's current MP rises by one below max(maximum, 1); reported
// raised only when it did and the maximum is at least 1.
bool raise_party_mp() {
    // With a maximum of 10, a stored 4 becomes 5 and reports true, while a stored 12 is clamped to
    // 10 for the test and left alone. With a maximum of 0, a stored 0 still becomes 1, but the
    // result is false.
    const std::int32_t x = data::ivalue_at(kMaxMpVar);
    const std::int32_t limit = std::max(x, 1);
    auto& status = data::status_instance();
    const std::int32_t m = std::clamp(status.get().first, 0, std::max(x, 0));
    if (m >= limit) return false;
    status.change().first = m + 1;
    return x >= 1;
}

std::int32_t mode_of_dungeon(std::uint32_t dungeon) {
    switch (dungeon) {
        case 0x25100008u:
        case 0x25100009u:
            return 1;
        case 0x2510000Au:
            return 3;
        default:
            return 0;
    }
}

bool is_dungeon_serial(std::int32_t id) {
    // The unsigned cast keeps the shift free of sign bits; 0x25100008 leaves 0x25.
    return (static_cast<std::uint32_t>(id) >> 24) == 0x25u;
}

}  // namespace

bool _BTL_Initialize(bool init_flag, bool fresh) {
    // The held battle is released and its saved section cleared before the new system is started,
    // so nothing of them carries over.
    drop_hold();
    data::sections().battle.clear();
    bool mp_raised = false;
    if (fresh) {
        mp_raised = raise_party_mp();
        data::dungeon_instance().change().value1 = 0;
    }
    // Both flags are captured by value, so the callable does not depend on this call's locals.
    battle_process().start([init_flag, mp_raised] {
        data::dungeon_instance();
        return pre_shared::make<system_t>(init_flag, mp_raised);
    });
    return true;
}

std::int32_t _BTL_InitFloor(std::int32_t id, std::int32_t use_mode, std::int32_t level, bool flag) {
    std::int32_t mode = 0;
    if (use_mode != 0) {
        std::uint32_t dungeon = static_cast<std::uint32_t>(id);
        // A floor id is traced to its dungeon through its record. An unknown id leaves the dungeon
        // 0 and so the mode 0.
        if (!is_dungeon_serial(id)) {
            const info::floorinf_t found = info::floorinf_by_id_or_serial(id);
            dungeon = found ? found.serial() : 0;
        }
        mode = mode_of_dungeon(dungeon);
    }
    // The style is first set with rank 1 for a special mode, then set again below once the record
    // gives the real rank. For 0x25100009 with use_mode on, that means mode 1 with rank 1, then
    // rank 2. When the floor is not found, this first setting stays in force.
    data::set_game_style(mode, mode != 0 ? 1 : 0, level, flag);
    const info::floorinf_t record = info::floorinf_by_id_or_serial(id);
    if (!record) {
        LOG::get_logstream() << "battle/btSystem(-1): error: floor not found. " << std::hex << id
                             << std::dec << log_endl;
        return 0;
    }
    if (mode != 0) data::set_game_style(mode, dungeon_rank_of(record.serial()), level, flag);
    return enter_floor_record(record) ? static_cast<std::int32_t>(record.serial()) : 0;
}

std::int32_t BTL_FindEntryFloorSerial(std::int32_t id) {
    // A dungeon id resolves to its first floor in one more round; any other
    // chain ends at once.
    for (int round = 0; round < 2; ++round) {
        // A dungeon serial returns in the first round. A floor id is swapped for its dungeon's
        // serial there, and the second round returns the id of that dungeon's first floor.
        const info::floorinf_t record = info::floorinf_by_id_or_serial(id);
        if (!record) return 0;
        if (is_dungeon_serial(id)) return record.id();
        id = static_cast<std::int32_t>(record.serial());
        if (!is_dungeon_serial(id)) return 0;
    }
    return 0;
}

void _BTL_SetActive(bool on, bool alternative) {
    battle_process().activate(on, alternative);
}

void BTL_SetVisible(bool visible) {
    if (auto* body = battle_process().body) body->visible = visible;
}

bool BTL_IsVisible() {
    const auto* body = battle_process().body;
    return body != nullptr && body->visible;
}

bool BTL_IsActive() {
    const auto* body = battle_process().body;
    return body != nullptr && body->run_state == 1;
}

bool _BTL_Run() {
    auto& process = battle_process();
    system_t* system = current_system();
    if (system == nullptr) return false;
    try {
        process.enter();
        system->open_floor();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void BTL_Initialized() {
    // The resource release and the save call below run even without a current system.
    if (system_t* system = current_system()) system->floor_started();
    free_backuped_resource();
    // The floor stands: the automatic save image is refreshed unless the
    // battle's saves are disabled, and no save is pending any more.
    auto_save(/*write=*/true, /*snapshot=*/true);
}

void _BTL_Release() {
    // The battle is let go first and the style reset last, so the style stays in place while the
    // battle is released.
    drop_hold();
    free_backuped_resource();
    data::reset_game_style();
}

// Only records the request on the system; without a battle there is nothing to hold it, and the
// result is false.
bool BTL_ReserveZako() {
    system_t* system = current_system();
    if (system == nullptr) return false;
    system->zako_reserved = true;
    return true;
}

bool BTL_ReserveMutant() {
    system_t* system = current_system();
    if (system == nullptr) return false;
    system->mutant_reserved = 1;
    return true;
}

}  // namespace vessik::battle
