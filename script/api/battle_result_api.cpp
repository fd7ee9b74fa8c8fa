// Script functions of the latest battle outcome that the game data keeps:
// the sacrifice mark and the result, value and flags. Bound from the
// game-data operations' signatures (script/api/bound_function.h); the flags
// are unsigned numbers for scripts. The other battle families come with the
// battle.
#include <cstdint>

#include "data/rules/party_ops.h"
#include "script/api/bound_function.h"
#include "script/api/script_api.h"

namespace {

namespace data = vessik::data;
using script_api_binding::bind;

std::uint32_t GetLatestFlags() {
    return static_cast<std::uint32_t>(data::BTL_GetLatestFlags());
}

bool SetLatestFlags(std::uint32_t flags) {
    return data::BTL_SetLatestFlags(static_cast<std::int32_t>(flags));
}

constexpr script_function_t kBattleResultFunctions[] = {
    bind<"BTL_IsSacrifice", &data::BTL_IsSacrifice>(),
    bind<"BTL_GetLatestResult", &data::BTL_GetLatestResult>(),
    bind<"BTL_GetLatestValue", &data::BTL_GetLatestValue>(),
    bind<"BTL_GetLatestFlags", &GetLatestFlags>(),
    bind<"BTL_SetLatestResult", &data::BTL_SetLatestResult>(),
    bind<"BTL_SetLatestValue", &data::BTL_SetLatestValue>(),
    bind<"BTL_SetLatestFlags", &SetLatestFlags>(),
};

}  // namespace

void open_battle_result_api(lua_State* state) {
    register_script_functions(state, kBattleResultFunctions);
}
