// The battle's and camp's plain Lua functions: unlike the bound functions
// they read their arguments with the Lua auxiliary library (a missing or nil
// optional argument takes its default), clear the stack first and may give
// several results or a table. The script host registers them once per state.
//
// Their work lies in the game data, the camp opener "_DAT_Camp" and the
// battle's stop points ("BTL_AddInitialStopSp", battle/units/floor_objects.h).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <lua.hpp>

#include "battle/units/floor_objects.h"
#include "camp/facilities/opening.h"
#include "data/records/price_table.h"
#include "data/records/valet_records.h"
#include "data/rules/valet_ops.h"
#include "data/save/data_store.h"
#include "script/api/script_api.h"
#include "script/script_binding.h"
#include "script/script_hooks.h"

namespace {

namespace data = vessik::data;
using script_binding::to_int;

// An optional integer: absent or nil gives `fallback`; a value that is not a
// number raises Lua's argument error (before anything with a destructor
// exists). Converted with the binding's range and NaN checks.
std::int32_t OptInt(lua_State* state, int index, std::int32_t fallback) {
    if (lua_isnoneornil(state, index)) return fallback;
    return to_int(luaL_checknumber(state, index));
}

int TwoZeros(lua_State* state) {
    lua_settop(state, 0);
    lua_pushinteger(state, 0);
    lua_pushinteger(state, 0);
    return 2;
}

int EmptyTable(lua_State* state) {
    lua_settop(state, 0);
    lua_newtable(state);
    return 1;
}

int Nothing(lua_State* state) {
    lua_settop(state, 0);
    return 0;
}

// Opens the camp as the facility of kind 1 to 7 (any other kind opens
// nothing): kinds 2 and 6 take their ware ids from argument 2 (a table's
// numbers in order, or one number), kind 7 its background picture (a text;
// a number is taken as its text). The answer: the camp was opened.
int DatCamp(lua_State* state) {
    const std::int32_t kind = OptInt(state, 1, 0);
    // Read with raw accesses only: nothing here raises a Lua error once
    // the lists exist.
    std::vector<std::int32_t> ware_ids;
    std::optional<std::string> barn_name;
    if (kind == 2 || kind == 6) {
        if (lua_istable(state, 2)) {
            const int length = static_cast<int>(lua_objlen(state, 2));
            for (int i = 1; i <= length; ++i) {
                lua_rawgeti(state, 2, i);
                if (lua_type(state, -1) == LUA_TNUMBER)
                    ware_ids.push_back(to_int(lua_tonumber(state, -1)));
                lua_pop(state, 1);
            }
        } else if (lua_type(state, 2) == LUA_TNUMBER) {
            ware_ids.push_back(to_int(lua_tonumber(state, 2)));
        }
    } else if (kind == 7) {
        const int type = lua_type(state, 2);
        if (type == LUA_TSTRING || type == LUA_TNUMBER) {
            std::size_t length = 0;
            const char* text = lua_tolstring(state, 2, &length);
            barn_name.emplace(text, length);
        }
    }
    const bool opened = vessik::camp::open_facility(kind, ware_ids, std::move(barn_name));
    lua_settop(state, 0);
    lua_pushboolean(state, opened ? 1 : 0);
    return 1;
}

// 0: every valet of the save in ascending order; another id: {id} when the
// save has that valet, else an empty table.
int GetValets(lua_State* state) {
    const std::int32_t valet = OptInt(state, 1, 0);
    lua_settop(state, 0);
    lua_newtable(state);
    int key = 0;
    for (const auto& [id, record] : data::dvalet_section()) {
        if (valet != 0 && id != valet) continue;
        lua_pushinteger(state, id);
        lua_rawseti(state, -2, ++key);
    }
    return 1;
}

// The valet's build-up costs from the second on: key k holds the cost of k
// more levels.
int GetBuildUpCost(lua_State* state) {
    const std::int32_t valet = OptInt(state, 1, 0);
    const bool limited = lua_toboolean(state, 2) != 0;
    lua_settop(state, 0);
    const std::vector<std::int32_t> costs =
        data::valet_buildup_info(valet, limited, data::buildup_price_table());
    lua_newtable(state);
    for (std::size_t k = 1; k < costs.size(); ++k) {
        lua_pushinteger(state, costs[k]);
        lua_rawseti(state, -2, static_cast<int>(k));
    }
    return 1;
}

// Argument 1 read as Lua converts it (not a number: 0); the valet's id and
// whether it was made now.
int AddValet(lua_State* state) {
    const std::int32_t id = to_int(lua_tonumber(state, 1));
    lua_settop(state, 0);
    const auto [valet, made] = data::BTL_AddValet(id);
    lua_pushinteger(state, valet);
    lua_pushboolean(state, made ? 1 : 0);
    return 2;
}

// The outcome, resulting rank, requirement and cost; all 0 for valet 0.
int PushYourikiOutcome(lua_State* state, std::int32_t valet, const data::youriki_info_t& info) {
    const bool none = valet == 0;
    for (const std::int32_t value : {info.change, info.target, info.required, info.cost})
        lua_pushinteger(state, none ? 0 : value);
    return 4;
}

int TrySetValetYourikiRank(lua_State* state) {
    const std::int32_t valet = OptInt(state, 1, 0);
    const std::int32_t rank = OptInt(state, 2, 0);
    lua_settop(state, 0);
    return PushYourikiOutcome(
        state, valet, data::valet_youriki_info(valet, data::valet_youriki_rank(valet), rank));
}

int TryAddValetYourikiRank(lua_State* state) {
    const std::int32_t valet = OptInt(state, 1, 0);
    const std::int32_t amount = OptInt(state, 2, 1);
    lua_settop(state, 0);
    return PushYourikiOutcome(state, valet, data::valet_youriki_after(valet, amount));
}

constexpr script_function_t kBattleFunctions[] = {
    {"BTL_GetZakoLevel", &TwoZeros},
    {"_DAT_Camp", &DatCamp},
    {"BTL_GetValets", &GetValets},
    {"BTL_GetBuildUpCost", &GetBuildUpCost},
    {"BTL_ResetDisableZako", &Nothing},
    {"BTL_AddInitialStopSp", &vessik::battle::BTL_AddInitialStopSp},
    {"BTL_AddValet", &AddValet},
    {"BTL_GetCannotImportItems", &Nothing},
    {"_BTL_GetDungeonReminiscences", &TwoZeros},
    {"_BTL_GetReminiscenceNumbers", &EmptyTable},
    {"BTL_TrySetValetYourikiRank", &TrySetValetYourikiRank},
    {"BTL_TryAddValetYourikiRank", &TryAddValetYourikiRank},
};

class battle_functions_t final : public script_hooks::battle_script_api_i {
public:
    void register_functions(lua_State* state) override {
        for (const script_function_t& function : kBattleFunctions) {
            lua_pushcfunction(state, function.function);
            lua_setglobal(state, function.name);
        }
    }
};

}  // namespace

script_hooks::battle_script_api_i& battle_functions() {
    static battle_functions_t functions;
    return functions;
}
