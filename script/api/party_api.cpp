// Script functions of the party: status resets and debug set-ups, the player
// characters, the valets, their youkon and youriki, and the shortcut slots.
// Each is bound from a signature (script/api/bound_function.h): its game-data
// operation's, or that of an adapter below that converts or drops arguments.
#include "data/records/valet_records.h"
#include "data/rules/party_ops.h"
#include "data/rules/valet_ops.h"
#include "data/save/game_data_reset.h"
#include "script/api/bound_function.h"
#include "script/api/script_api.h"

namespace {

namespace data = vessik::data;
using script_api_binding::bind;
using script_binding::to_int;

// Functions kept for scripts that do nothing.
void Nothing() {}
// Takes no parameter, so it suits a name that scripts call without arguments, such as
// BTL_IsDemoMode.
bool AlwaysFalse() {
    return false;
}
// The unused parameter matters: the binding reads the signature, so the script name still takes
// one number although the answer is fixed.
bool FalseOf(double) {
    return false;
}
// Accepts four numbers, drops them and gives no result.
void IgnoreFour(double, double, double, double) {}

// Fixes the script's view of the operation as one boolean in and one boolean out.
bool ResetStatus(bool restart) {
    return data::_BTL_ResetStatus(restart);
}

// Arguments 5 and 6 are read and not used.
void TestStatus(double level, double hp, double mp, double single, double, double, double second,
                double valet_level, double valet_hp) {
    // Dropping two arguments shifts the later ones: script argument 7 becomes the operation's
    // fifth. A call with 10, 500, 3, 1.5, 7, 8, 2, 4, 90 passes on 10, 500, 3, 1.5f, 2, 4, 90; the
    // 7 and 8 vanish. Both hp values stay doubles, while the fourth argument is narrowed to single
    // precision.
    data::_BTL_TestStatus(to_int(level), hp, to_int(mp), static_cast<float>(single), to_int(second),
                          to_int(valet_level), valet_hp);
}

// Arguments 6 to 9 are read and not used. The float value is truncated to
// an integer first, with the binding's range and NaN checks.
void TestStatus2(double level, double hp, double mp, double single, double second, double, double,
                 double, double) {
    // The fourth argument is where this differs from TestStatus: 1.5 arrives as 1 here and as 1.5f
    // there. The value called second is script argument 5 here, but argument 7 there.
    data::_BTL_TestStatus2(to_int(level), hp, to_int(mp), to_int(single), to_int(second));
}

// The number passed in is ignored, so one limit holds for every valet a script asks about.
std::int32_t MaxValetLevel(double) {
    return data::max_valet_level();
}

// Rows bound to FalseOf, IgnoreFour or Nothing still have to be here: without them the name would
// be nil in Lua, and a script calling it would stop with an error. _BTL_TestStatus,
// _BTL_TestStatus2 and _BTL_ResetStatus go through the adapters above, so a change in the
// operation's parameters has to be carried over there, not in the table.
constexpr script_function_t kPartyFunctions[] = {
    bind<"_BTL_ResetStatus", &ResetStatus>(),
    bind<"BTL_ResetItem", &data::BTL_ResetItem>(),
    bind<"BTL_ResetGameData", &data::BTL_ResetGameData>(),
    bind<"BTL_TestLatestValetLevel", &FalseOf>(),
    bind<"_BTL_TestStatus", &TestStatus>(),
    bind<"_BTL_TestStatus2", &TestStatus2>(),
    bind<"_BTL_TestPoint", &IgnoreFour>(),
    bind<"_BTL_SetBogy", &FalseOf>(),
    bind<"BTL_NormalizeSpoofer", &Nothing>(),
    bind<"BTL_IsExistPlayer", &data::BTL_IsExistPlayer>(),
    bind<"BTL_EnterPlayer", &data::BTL_EnterPlayer>(),
    bind<"BTL_LeavePlayer", &data::BTL_LeavePlayer>(),
    bind<"BTL_GetActivePlayer", &data::BTL_GetActivePlayer>(),
    bind<"_BTL_SetActivePlayer", &data::_BTL_SetActivePlayer>(),
    bind<"BTL_NextActivePlayer", &data::BTL_NextActivePlayer>(),
    bind<"BTL_PrevActivePlayer", &data::BTL_PrevActivePlayer>(),
    bind<"BTL_IsPlayerAlive", &data::BTL_IsPlayerAlive>(),
    bind<"BTL_IsBossAlive", &data::BTL_IsBossAlive>(),
    bind<"BTL_GetPlayerLevel", &data::BTL_GetPlayerLevel>(),
    bind<"BTL_GetPlayerBestLevel", &data::BTL_GetPlayerBestLevel>(),
    bind<"BTL_GetPlayerExp", &data::BTL_GetPlayerExp>(),
    bind<"BTL_SetPlayerLevel", &data::BTL_SetPlayerLevel>(),
    bind<"BTL_SetPlayerExp", &data::BTL_SetPlayerExp>(),
    bind<"_BTL_IsValetAlive", &data::_BTL_IsValetAlive>(),
    bind<"BTL_IsValetExist", &data::BTL_IsValetExist>(),
    bind<"BTL_IsValetActive", &data::BTL_IsValetActive>(),
    bind<"BTL_GetValetLevel", &data::BTL_GetValetLevel>(),
    bind<"BTL_GetValetExp", &data::BTL_GetValetExp>(),
    bind<"BTL_GetValetMinLevel", &data::BTL_GetValetMinLevel>(),
    bind<"_BTL_GetValetMaxLevel", &MaxValetLevel>(),
    bind<"BTL_GetRemainExp", &data::BTL_GetRemainExp>(),
    bind<"BTL_GetTenderExp", &data::BTL_GetTenderExp>(),
    bind<"BTL_GetValetCount", &data::BTL_GetValetCount>(),
    bind<"BTL_SetValetActive", &data::BTL_SetValetActive>(),
    bind<"BTL_SetValetLevel", &data::BTL_SetValetLevel>(),
    bind<"BTL_SetValetExp", &data::BTL_SetValetExp>(),
    bind<"BTL_AddValetExp", &data::BTL_AddValetExp>(),
    bind<"BTL_BuildUpValet", &data::BTL_BuildUpValet>(),
    bind<"BTL_EraseValet", &data::BTL_EraseValet>(),
    bind<"BTL_ResetActiveValets", &data::BTL_ResetActiveValets>(),
    bind<"BTL_OnChangeMP", &data::BTL_OnChangeMP>(),
    bind<"BTL_OnInitializedFloor", &data::BTL_OnInitializedFloor>(),
};

// The script name and the C++ name often differ here: BTL_AddValetYoukon runs add_valet_youkon,
// and BTL_GetValetYourikiLimit runs youriki_limit. Start from the row, not from a search for the
// script name, to find the code behind a call. BTL_ActivateYouriki and BTL_InactivateYouriki are
// bound to Nothing and change no state, and BTL_IsDemoMode is false in every case.
constexpr script_function_t kGrowthFunctions[] = {
    bind<"BTL_GetYoukon", &data::BTL_GetYoukon>(),
    bind<"BTL_GetYoukonLimit", &data::BTL_GetYoukonLimit>(),
    bind<"BTL_SetYoukon", &data::BTL_SetYoukon>(),
    bind<"BTL_AddYoukon", &data::BTL_AddYoukon>(),
    bind<"_BTL_GetValetYoukon", &data::valet_youkon>(),
    bind<"_BTL_GetValetYoukonLimit", &data::_BTL_GetValetYoukonLimit>(),
    bind<"BTL_SetValetYoukon", &data::BTL_SetValetYoukon>(),
    bind<"BTL_AddValetYoukon", &data::add_valet_youkon>(),
    bind<"BTL_ComputeSetYoukonCost", &data::BTL_ComputeSetYoukonCost>(),
    bind<"BTL_ComputeAddYoukonCost", &data::BTL_ComputeAddYoukonCost>(),
    bind<"BTL_GetValetYourikiLimit", &data::youriki_limit>(),
    bind<"BTL_GetValetYouriki", &data::BTL_GetValetYouriki>(),
    bind<"BTL_SetValetYouriki", &data::set_valet_youriki>(),
    bind<"BTL_AddValetYouriki", &data::BTL_AddValetYouriki>(),
    bind<"_BTL_IsActiveYouriki", &data::_BTL_IsActiveYouriki>(),
    bind<"BTL_CheckYouriki", &data::BTL_CheckYouriki>(),
    bind<"BTL_ActivateYouriki", &Nothing>(),
    bind<"BTL_InactivateYouriki", &Nothing>(),
    bind<"BTL_GetValetYourikiRank", &data::BTL_GetValetYourikiRank>(),
    bind<"BTL_GetValetYourikiRankLimit", &data::valet_youriki_rank_limit>(),
    bind<"BTL_GetValetYourikiRankSkill", &data::BTL_GetValetYourikiRankSkill>(),
    bind<"BTL_SetValetYourikiRank", &data::set_valet_youriki_rank>(),
    bind<"BTL_AddValetYourikiRank", &data::BTL_AddValetYourikiRank>(),
    bind<"_BTL_SetShortcut", &data::_BTL_SetShortcut>(),
    bind<"BTL_IsDemoMode", &AlwaysFalse>(),
};

}  // namespace

// Fills the module open at the time; script_api_open calls it after the game values and before the
// items.
void open_party_api(lua_State* state) {
    register_script_functions(state, kPartyFunctions);
    // The split into two tables is for reading only: both end up in the same module, and no name
    // stands in both.
    register_script_functions(state, kGrowthFunctions);
}
