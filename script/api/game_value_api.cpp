// Script functions of the game data's values: the numbered integer, real and
// text variables saved with the game, the maze rank, names by id and the
// name of an equipped item. Each is bound from its game-data operation's
// signature (script/api/bound_function.h); variable numbers and unsigned
// values take the binding's unsigned conversion.
#include "data/items/item_ops.h"
#include "data/rules/game_style.h"
#include "data/save/script_vars.h"
#include "script/api/bound_function.h"
#include "script/api/script_api.h"

namespace {

namespace data = vessik::data;
using script_api_binding::bind;

bool IsMazeLike() {
    return data::game_style().maze_rank > 0;
}

std::int32_t GetMazeRank() {
    return data::game_style().maze_rank;
}

constexpr script_function_t kGameValueFunctions[] = {
    bind<"DAT_GetSigned", &data::DAT_GetSigned>(),
    bind<"DAT_GetUnsigned", &data::DAT_GetUnsigned>(),
    bind<"DAT_SetSigned", &data::DAT_SetSigned>(),
    bind<"DAT_SetUnsigned", &data::DAT_SetUnsigned>(),
    bind<"DAT_GetReal", &data::DAT_GetReal>(),
    bind<"DAT_SetReal", &data::DAT_SetReal>(),
    bind<"DAT_GetString", &data::DAT_GetString>(),
    bind<"DAT_SetString", &data::DAT_SetString>(),
    bind<"DAT_IsMazeLike", &IsMazeLike>(),
    bind<"DAT_GetMazeRank", &GetMazeRank>(),
    bind<"DAT_ToName", &data::DAT_ToName>(),
    bind<"_DAT_GetEquipName", &data::_DAT_GetEquipName>(),
};

}  // namespace

void open_game_value_api(lua_State* state) {
    register_script_functions(state, kGameValueFunctions);
}
