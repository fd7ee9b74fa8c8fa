// Script functions of the battle: making, running, showing and ending a
// battle, choosing and changing floors, loading a floor's layout and stage,
// placing the party, the floor and unit queries, and filling the floor with
// units, enemies, traps, stops, items and rewards, the selected item handed
// to the floor or an enemy, the battle's switches, the defeat gates and
// popups, the summons announcement, the camera looks, the restore of a saved
// battle, and the functions kept for scripts that answer fixed values
// (reminiscences, rescue, the debug camera, the curse and mutant rates and
// the game server). Each is bound from its body's signature
// (script/api/bound_function.h) or an adapter below.
#include "battle/system/battle_restore.h"
#include "battle/system/battle_switches.h"
#include "battle/system/camera_looks.h"
#include "battle/system/defeat_checks.h"
#include "battle/system/enemy_spawning.h"
#include "battle/system/floor_change.h"
#include "battle/system/floor_queries.h"
#include "battle/system/floor_record_queries.h"
#include "battle/system/initial_items.h"
#include "battle/system/lifecycle.h"
#include "battle/system/reward_items.h"
#include "battle/system/selected_item_uses.h"
#include "battle/system/system.h"
#include "battle/system/unit_queries.h"
#include "battle/system/valet_unlocks.h"
#include "battle/units/floor_objects.h"
#include "battle/units/unit_creation.h"
#include "battle/units/unit_view.h"
#include "data/items/rescue_delivery.h"
#include "data/records/drop_table_names.h"
#include "data/records/master_tables.h"
#include "data/rules/party_ops.h"
#include "data/save/script_vars.h"
#include "interface/boxes/key_binding_texts.h"
#include "interface/boxes/operation_guide.h"
#include "interface/commands/implement.h"
#include "script/api/bound_function.h"
#include "script/api/script_api.h"
#include "script/script_binding.h"

#include <cmath>
#include <optional>
#include <string>

#include <lua.hpp>

namespace {

namespace battle = vessik::battle;
using script_api_binding::bind;

bool Initialize(bool init_flag) {
    return battle::_BTL_Initialize(init_flag, /*fresh=*/true);
}

// The script's cell is the grid's less 2 (shifted back by the party
// operation); the companions keep their HP.
bool SetPlayer(std::int32_t x, std::int32_t z, std::int32_t direction) {
    return vessik::data::_BTL_SetPlayer(x, z, direction, /*flag=*/true);
}

bool LoadStratum(bool flag) {
    battle::system_t* system = battle::current_system();
    return system != nullptr && system->load_stratum(flag);
}

// The rank truncated towards zero; no name is an empty stage name.
bool LoadRawStratum(std::int32_t rank, const std::string& name, bool flag) {
    battle::system_t* system = battle::current_system();
    if (system == nullptr) return false;
    const basic_string_t<char> stage(name.c_str(), static_cast<std::int32_t>(name.size()));
    return system->load_stratum_by_rank(0, rank, stage, 2, flag);
}

// The script's order (x, z, id); the last two numbers are checked and
// have no effect.
double AddAnyUnit(std::int32_t x, std::int32_t z, std::int32_t id, std::int32_t direction,
                  std::int32_t level, std::int32_t options, std::int32_t, std::int32_t) {
    return battle::_BTL_AddAnyUnit(id, x, z, direction, level, options);
}

// Prepares the figure of the unit record's actor, so that its first actor
// finds it loaded; nothing without a battle or a record of the id.
void PreLoad(std::int32_t id) {
    battle::system_t* system = battle::current_system();
    if (system == nullptr) return;
    const info::unitinf_t record = info::find_unitinf(id);
    if (!record) return;
    system->ui().implement().preloaded().preload(battle::actor_record_of(record));
}

// The drop table names as a pooled text (valid for 32 further ones).
const char* GetDropInfName() {
    const std::string names = info::BTL_GetDropInfName();
    return vessik::data::svalue_text(
        basic_string_t<char>(names.c_str(), static_cast<std::int32_t>(names.size())));
}

// Functions kept for the scripts whose work the game no longer does: their
// arguments are checked, and they answer a fixed value and change nothing.
template <typename... Args>
bool AlwaysFalse(Args...) {
    return false;
}
template <typename... Args>
std::int32_t AlwaysZero(Args...) {
    return 0;
}
template <typename... Args>
void NoEffect(Args...) {}

// No request is ever made: the answer is always empty.
const char* RequestGameServer(const char* /*request*/, const char* /*parameters*/) {
    return "";
}

using script_binding::arg_t;

// (x, y, direction, rare switch, enemy id, exclude flag); the last two may
// be left out.
int AddRewardItem(lua_State* state) {
    script_binding::check_args(state, "_BTL_AddRewardItem",
                               {arg_t::number, arg_t::number, arg_t::number, arg_t::number,
                                arg_t::optional_number, arg_t::optional_boolean});
    const double result = battle::_BTL_AddRewardItem(
        script_binding::int_arg(state, 1), script_binding::int_arg(state, 2),
        script_binding::int_arg(state, 3), script_binding::float_arg(state, 4),
        script_binding::int_arg(state, 5), script_binding::boolean_arg(state, 6));
    return script_binding::push_number(state, result);
}

// (first, second, third, fourth): each a boolean, nil or left out, which
// counts as false; the fourth is checked and has no effect.
int NextFloor(lua_State* state) {
    script_binding::check_args(state, "_BTL_NextFloor",
                               {arg_t::optional_boolean, arg_t::optional_boolean,
                                arg_t::optional_boolean, arg_t::optional_boolean});
    return script_binding::push_boolean(
        state, battle::_BTL_NextFloor(script_binding::boolean_arg(state, 1),
                                      script_binding::boolean_arg(state, 2),
                                      script_binding::boolean_arg(state, 3)));
}

// (time); a missing time is 0.
int LookPlayer(lua_State* state) {
    script_binding::check_args(state, "_BTL_LookPlayer", {arg_t::optional_number});
    return script_binding::push_boolean(
        state, battle::_BTL_LookPlayer(script_binding::number_arg(state, 1)));
}

// (mode, x, height, z, yaw, pitch, distance, fov, focus, time): the last six
// may be left out (0); yaw, pitch and the field of view come in degrees.
int LookBoss(lua_State* state) {
    script_binding::check_args(
        state, "_BTL_LookBoss",
        {arg_t::number, arg_t::number, arg_t::number, arg_t::number, arg_t::optional_number,
         arg_t::optional_number, arg_t::optional_number, arg_t::optional_number,
         arg_t::optional_number, arg_t::optional_number});
    const auto value = [state](int index) { return script_binding::float_arg(state, index); };
    const auto radians = [&value](int index) {
        const float degrees = value(index);
        return std::isnan(degrees) ? degrees : degrees * 0.017453292f;
    };
    return script_binding::push_boolean(
        state,
        battle::_BTL_LookBoss(script_binding::int_arg(state, 1), value(2), value(3), value(4),
                              radians(5), radians(6), value(7), radians(8), value(9), value(10)));
}

using std::int32_t;

// (show, height ratio, fade seconds): the operation guide fades in at the
// ratio of the free height, or every shown guide fades out.
void SetOperationGuide(bool show, float y_ratio, double fade) {
    vessik::Interface::set_operation_guide(show, y_ratio, fade);
}

bool IsOperationGuide() {
    return vessik::Interface::is_operation_guide();
}

// (id, column, alone, first only) -> the key text, nil when no key is bound
// to an input action.
int GetInputKeyText(lua_State* state) {
    script_binding::check_args(state, "_BTL_GetInputKeyText",
                               {arg_t::number, arg_t::number, arg_t::boolean, arg_t::boolean});
    const std::optional<std::string> text = vessik::Interface::input_key_text(
        script_binding::int_arg(state, 1), script_binding::int_arg(state, 2),
        script_binding::boolean_arg(state, 3), script_binding::boolean_arg(state, 4));
    return script_binding::push_string(state, text ? text->c_str() : nullptr);
}

constexpr script_function_t kBattleFunctions[] = {
    bind<"BTL_GetReminiscence", &AlwaysFalse<int32_t>>(),
    bind<"_BTL_CarryReminiscence", &AlwaysFalse<int32_t, bool>>(),
    bind<"_BTL_DropReminiscence", &AlwaysFalse<int32_t, bool>>(),
    bind<"_BTL_ClearReminiscence", &AlwaysFalse<bool>>(),
    bind<"_BTL_Initialize", &Initialize>(),
    bind<"_BTL_InitFloor", &battle::_BTL_InitFloor>(),
    bind<"_BTL_GetStageID", &battle::_BTL_GetStageID>(),
    bind<"BTL_GetDropInfName", &GetDropInfName>(),
    bind<"BTL_FindEntryFloorSerial", &battle::BTL_FindEntryFloorSerial>(),
    bind<"BTL_FindBossFloorSerial", &battle::BTL_FindBossFloorSerial>(),
    bind<"_BTL_GetFloorNo", &battle::_BTL_GetFloorNo>(),
    bind<"_BTL_GetFloorLevel", &battle::_BTL_GetFloorLevel>(),
    bind<"BTL_IsAccelHungry", &battle::BTL_IsAccelHungry>(),
    bind<"BTL_IsSnowFloor", &battle::BTL_IsSnowFloor>(),
    bind<"BTL_IsRainFloor", &battle::BTL_IsRainFloor>(),
    {"_BTL_NextFloor", &NextFloor},
    bind<"_BTL_LoadStratum", &LoadStratum>(),
    bind<"_BTL_LoadRawStratum", &LoadRawStratum>(),
    bind<"_BTL_GetTerrain", &battle::_BTL_GetTerrain>(),
    bind<"_BTL_GetFloorName", &battle::_BTL_GetFloorName>(),
    bind<"_BTL_GetFloorNameEx", &battle::_BTL_GetFloorNameEx>(),
    bind<"BTL_GetRoomSizeX", &battle::BTL_GetRoomSizeX>(),
    bind<"BTL_GetRoomSizeZ", &battle::BTL_GetRoomSizeZ>(),
    bind<"_Btl_GetOppositeDir", &battle::_Btl_GetOppositeDir>(),
    bind<"BTL_IsStayEnemy", &battle::BTL_IsStayEnemy>(),
    bind<"_BTL_SetPlayer", &SetPlayer>(),
    bind<"BTL_GetPlayerX", &battle::BTL_GetPlayerX>(),
    bind<"BTL_GetPlayerZ", &battle::BTL_GetPlayerZ>(),
    bind<"BTL_GetPlayerDir", &battle::BTL_GetPlayerDir>(),
    bind<"BTL_Initialized", &battle::BTL_Initialized>(),
    bind<"BTL_ReserveZako", &battle::BTL_ReserveZako>(),
    bind<"BTL_ReserveMutant", &battle::BTL_ReserveMutant>(),
    bind<"_BTL_SetActive", &battle::_BTL_SetActive>(),
    bind<"BTL_SetVisible", &battle::BTL_SetVisible>(),
    bind<"BTL_IsVisible", &battle::BTL_IsVisible>(),
    bind<"BTL_IsActive", &battle::BTL_IsActive>(),
    bind<"_BTL_Run", &battle::_BTL_Run>(),
    bind<"_BTL_Release", &battle::_BTL_Release>(),
    bind<"_BTL_AddAnyUnit", &AddAnyUnit>(),
    bind<"_BTL_AddSelectItem", &battle::_BTL_AddSelectItem>(),
    bind<"_BTL_CarryEnemy", &battle::_BTL_CarryEnemy>(),
    bind<"BTL_GetDeadTime", &battle::BTL_GetDeadTime>(),
    bind<"_BTL_AddInitialEnemy", &battle::_BTL_AddInitialEnemy>(),
    bind<"_BTL_AddInitialRescueEnemy", &battle::_BTL_AddInitialRescueEnemy>(),
    bind<"_BTL_AddInitialTrap", &battle::_BTL_AddInitialTrap>(),
    bind<"BTL_AddInitialStop", &battle::BTL_AddInitialStop>(),
    bind<"BTL_AddInitialItem", &battle::BTL_AddInitialItem>(),
    bind<"BTL_IsFinishAsSoonAsPossible", &battle::BTL_IsFinishAsSoonAsPossible>(),
    bind<"BTL_FinishAsSoonAsPossible", &battle::BTL_FinishAsSoonAsPossible>(),
    bind<"BTL_DisableSave", &battle::BTL_DisableSave>(),
    {"_BTL_AddRewardItem", &AddRewardItem},
    bind<"_BTL_AddRescuedItem", &AlwaysFalse<int32_t, int32_t, int32_t>>(),
    bind<"_BTL_ZakoKotodamaCanceller", &battle::_BTL_ZakoKotodamaCanceller>(),
    bind<"_BTL_ZakoYoukonCanceller", &battle::_BTL_ZakoYoukonCanceller>(),
    bind<"_BTL_ZakoYourikiCanceller", &battle::_BTL_ZakoYourikiCanceller>(),
    bind<"_BTL_BossGrabCanceller", &battle::_BTL_BossGrabCanceller>(),
    bind<"_BTL_PopupKotodama", &battle::_BTL_PopupKotodama>(),
    bind<"_BTL_PopupYoukon", &battle::_BTL_PopupYoukon>(),
    bind<"BTL_AddedSummons", &battle::BTL_AddedSummons>(),
    {"_BTL_LookPlayer", &LookPlayer},
    {"_BTL_LookBoss", &LookBoss},
    bind<"BTL_PreLoad", &PreLoad>(),
    bind<"BTL_GetEnemyCount", &battle::BTL_GetEnemyCount>(),
    bind<"BTL_GetCurseRate", &AlwaysZero<>>(),
    bind<"BTL_SetCurseRate", &NoEffect<double>>(),
    bind<"BTL_GetMutantRate", &AlwaysZero<>>(),
    bind<"BTL_SetMutantRate", &NoEffect<double>>(),
    bind<"BTL_GetMutantLevel", &AlwaysZero<>>(),
    bind<"BTL_SetMutantLevel", &NoEffect<double>>(),
    bind<"_BTL_SetOperationGuide", &SetOperationGuide>(),
    bind<"BTL_IsOperationGuide", &IsOperationGuide>(),
    {"_BTL_GetInputKeyText", &GetInputKeyText},
    bind<"BTL_HasRestore", &battle::BTL_HasRestore>(),
    bind<"BTL_RestoreData", &battle::BTL_RestoreData>(),
    bind<"BTL_GetDebugCameraAtX", &AlwaysZero<>>(),
    bind<"BTL_GetDebugCameraAtY", &AlwaysZero<>>(),
    bind<"BTL_GetDebugCameraAtZ", &AlwaysZero<>>(),
    bind<"BTL_SetDebugCameraAt", &NoEffect<double, double, double>>(),
    bind<"_BTL_ReserveWinEvent", &battle::_BTL_ReserveWinEvent>(),
    bind<"BTL_IsStopTheWorld", &battle::BTL_IsStopTheWorld>(),
    bind<"_BTL_StoreMusicNo", &battle::_BTL_StoreMusicNo>(),
    bind<"BTL_RequestRescue", &AlwaysFalse<int32_t>>(),
    bind<"BTL_GetRescueID", &AlwaysZero<>>(),
    bind<"BTL_RescueIDtoEnemyRace", &AlwaysZero<int32_t>>(),
    bind<"BTL_CanRescue", &AlwaysZero<>>(),
    bind<"BTL_SucceedRescue", &AlwaysFalse<int32_t>>(),
    bind<"BTL_IsSucceedRescue", &AlwaysFalse<>>(),
    bind<"BTL_CollectRescue", &vessik::data::BTL_CollectRescue>(),
    bind<"RequestGameServer", &RequestGameServer>(),
};

}  // namespace

void open_battle_api(lua_State* state) {
    register_script_functions(state, kBattleFunctions);
}
