// The two values the battle asks of the game's scripts: the stage rank
// ("BTL_GetStageRank") and whether a kotodama group is opened
// ("BTL_GetOpenedKotodama").
#pragma once

#include <cstdint>

#include "script/lua_call.h"

struct lua_State;

namespace vessik::battle::logic {

// Calls the global function with `value` on `state`. Without a state: a
// result holding nothing whose success flag is clear. A script error is
// reported by the script host and clears the success flag. The result owns
// the returned values on the stack.
lua::call_result_t script_stage_rank(lua_State* state, std::int32_t value);
lua::call_result_t script_opened_kotodama(lua_State* state, std::int32_t value);

// The stage rank callers use: the first returned value when the call
// succeeded and it is a number of at least 1; otherwise 1.
std::int32_t stage_rank(lua_State* state, std::int32_t value);
// Whether the group is still closed: only when the first returned value is
// the number 0 (a failed call offers nothing, so it reads as opened).
bool kotodama_closed(lua_State* state, std::int32_t value);

}  // namespace vessik::battle::logic
