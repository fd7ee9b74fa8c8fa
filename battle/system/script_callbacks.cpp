// Script callbacks of the battle.
#include "battle/system/script_callbacks.h"

#include <lua.hpp>

namespace vessik::battle::logic {
namespace {

// Calls into the scripts go through one path that turns whatever comes back into a plain answer.
// The two wrappers pass a fixed global name to call_global, and stage_rank and kotodama_closed
// read the outcome through first_number, so a null state, a failed call or a result that is not a
// number ends in the same fallback.
lua::call_result_t call_global(lua_State* state, const char* name, std::int32_t value) {
    if (state == nullptr) return lua::call_result_t(nullptr, -1, 0, false);
    lua::call_t frame(state);
    lua_getfield(state, LUA_GLOBALSINDEX, name);
    lua_pushinteger(state, value);
    return frame.call();
}

// The first returned value of a successful call, when it is a number.
bool first_number(const lua::call_result_t& result, lua_Number& out) {
    // The type test is strict: a string such as "3", which lua_isnumber would accept, is refused
    // here.
    if (!result.ok || result.count < 1 || lua_type(result.state, result.base + 1) != LUA_TNUMBER)
        return false;
    out = lua_tonumber(result.state, result.base + 1);
    return true;
}

}  // namespace

lua::call_result_t script_stage_rank(lua_State* state, std::int32_t value) {
    return call_global(state, "BTL_GetStageRank", value);
}

lua::call_result_t script_opened_kotodama(lua_State* state, std::int32_t value) {
    return call_global(state, "BTL_GetOpenedKotodama", value);
}

std::int32_t stage_rank(lua_State* state, std::int32_t value) {
    const auto result = script_stage_rank(state, value);
    lua_Number rank = 0;
    // Written as a negated comparison so that NaN, which compares false with everything, also
    // gives 1.
    if (!first_number(result, rank) || !(rank >= 1.0)) return 1;
    // The limit is tested before the cast, since converting a double beyond the int32 range is
    // undefined; 2.9 becomes 2.
    return rank >= 2147483647.0 ? 2147483647 : static_cast<std::int32_t>(rank);
}

bool kotodama_closed(lua_State* state, std::int32_t value) {
    const auto result = script_opened_kotodama(state, value);
    lua_Number opened = 1;
    return first_number(result, opened) && opened == 0;
}

}  // namespace vessik::battle::logic
