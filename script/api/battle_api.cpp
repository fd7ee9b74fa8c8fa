// Script functions of the battle: making, running, showing and ending a
// battle, choosing and changing floors, loading a floor's layout and stage,
// placing the party, the floor queries, and filling the floor with units,
// enemies, traps, stops, items and rewards, the defeat gates and popups, the
// summons announcement, the camera looks and the restore of a saved battle.
// Each is bound from its battle body's signature (script/api/bound_function.h)
// or an adapter below.
#include "battle/system/battle_restore.h"
#include "battle/system/camera_looks.h"
#include "battle/system/defeat_checks.h"
#include "battle/system/enemy_spawning.h"
#include "battle/system/floor_change.h"
#include "battle/system/floor_queries.h"
#include "battle/system/initial_items.h"
#include "battle/system/lifecycle.h"
#include "battle/system/reward_items.h"
#include "battle/system/system.h"
#include "battle/system/valet_unlocks.h"
#include "battle/units/floor_objects.h"
#include "battle/units/unit_creation.h"
#include "battle/units/unit_view.h"
#include "data/master_tables.h"
#include "data/party_ops.h"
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

// The fourth flag is checked and has no effect.
bool NextFloor(bool first, bool second, bool third, bool) {
    return battle::_BTL_NextFloor(first, second, third);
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
    bind<"_BTL_Initialize", &Initialize>(),
    bind<"_BTL_InitFloor", &battle::_BTL_InitFloor>(),
    bind<"BTL_FindEntryFloorSerial", &battle::BTL_FindEntryFloorSerial>(),
    bind<"_BTL_NextFloor", &NextFloor>(),
    bind<"_BTL_LoadStratum", &LoadStratum>(),
    bind<"_BTL_LoadRawStratum", &LoadRawStratum>(),
    bind<"_BTL_GetTerrain", &battle::_BTL_GetTerrain>(),
    bind<"_BTL_GetFloorName", &battle::_BTL_GetFloorName>(),
    bind<"_BTL_GetFloorNameEx", &battle::_BTL_GetFloorNameEx>(),
    bind<"_Btl_GetOppositeDir", &battle::_Btl_GetOppositeDir>(),
    bind<"_BTL_SetPlayer", &SetPlayer>(),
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
    bind<"BTL_GetDeadTime", &battle::BTL_GetDeadTime>(),
    bind<"_BTL_AddInitialEnemy", &battle::_BTL_AddInitialEnemy>(),
    bind<"_BTL_AddInitialRescueEnemy", &battle::_BTL_AddInitialRescueEnemy>(),
    bind<"_BTL_AddInitialTrap", &battle::_BTL_AddInitialTrap>(),
    bind<"BTL_AddInitialStop", &battle::BTL_AddInitialStop>(),
    bind<"BTL_AddInitialItem", &battle::BTL_AddInitialItem>(),
    {"_BTL_AddRewardItem", &AddRewardItem},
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
    bind<"_BTL_SetOperationGuide", &SetOperationGuide>(),
    bind<"BTL_IsOperationGuide", &IsOperationGuide>(),
    {"_BTL_GetInputKeyText", &GetInputKeyText},
    bind<"BTL_HasRestore", &battle::BTL_HasRestore>(),
    bind<"BTL_RestoreData", &battle::BTL_RestoreData>(),
};

}  // namespace

void open_battle_api(lua_State* state) {
    register_script_functions(state, kBattleFunctions);
}
