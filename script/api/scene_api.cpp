// Script functions of the ambient 3D scene and of the staff roll.
//
// Each wrapper passes its arguments on to the scene manager of the effect layer
// or the staff roll of the scenario, and is bound from the body's signature
// (script/api/bound_function.h).
#include <lua.hpp>

#include "effect/engine/scene_manager.h"
#include "scenario/title/staff_roll.h"
#include "script/api/bound_function.h"
#include "script/api/script_api.h"

namespace {

using script_api_binding::bind;

bool SceneIsActive() {
    const CSceneMgr* manager = SceneManager();
    return manager != nullptr && manager->active;
}

bool SceneIsVisible() {
    const CSceneMgr* manager = SceneManager();
    return manager != nullptr && manager->visible;
}

void SceneSetActive(bool active) {
    if (CSceneMgr* manager = SceneManager()) manager->active = active;
}

void SceneSetVisible(bool visible) {
    if (CSceneMgr* manager = SceneManager()) manager->visible = visible;
}

// In the order of registration. _BeginStaffroll's second argument makes the
// roll's end dark; whether the player may skip it is the "StaffSkip"
// setting's.
constexpr script_function_t kFunctions[] = {
    bind<"_SceneIsActive", &SceneIsActive>(),   bind<"_SceneIsVisible", &SceneIsVisible>(),
    bind<"_SceneSetActive", &SceneSetActive>(), bind<"_SceneSetVisible", &SceneSetVisible>(),
    bind<"_SceneRelease", &SceneRelease>(),     bind<"_SceneExec", &SceneExec>(),
    bind<"_SceneSetInfo", &SceneSetInfo>(),     bind<"_SceneSetArea", &SceneSetArea>(),
    bind<"_SceneSetCamera", &SceneSetCamera>(), bind<"_SceneSetFov", &SceneSetFov>(),
    bind<"_BeginStaffroll", &BeginStaffroll>(),
};

}  // namespace

std::span<const script_function_t> scene_api_functions() {
    return kFunctions;
}

void open_scene_api(lua_State* state) {
    register_script_functions(state, kFunctions);
}
