// Preparing the script host and following its frames with script processes.
#include "script/prepare_script.h"

#include <cstring>

#include "core/process.h"
#include "script/lua_call.h"
#include "script/lua_script.h"
#include "script/script_hooks.h"
#include "script/script_variables.h"
#include "vlib/path_table.h"

namespace {

// Outlives the host: after DestroyScriptHost a new host loads "_global" and calls "reload" again,
// but not "init".
bool g_prepared_once = false;

void RegisterBattleFunctions(lua_State* state) {
    if (script_hooks::battle_script_api_i* api = script_hooks::battle_script_api())
        api->register_functions(state);
}

// Tells the script process by its name alone; an empty list or a null newest entry counts as no
// script.
bool NewestIsScript() {
    const auto& list = ProcessList();
    return !list.empty() && list.back() != nullptr &&
           std::strcmp(list.back()->Name(), "Script") == 0;
}

}  // namespace

bool PrepareScript() {
    if (GetScriptHost() != nullptr) return true;
    CLuaScript& host = CreateScriptHost();
    host.Open();
    // Must follow Open, which clears the notify callback.
    host.SetNotify(ScriptNotify, 0);
    host.LoadScript(CPathTable::Get(path_category::kScript, "_global"));
    script_hooks::scenario().register_lua_functions(host.state());
    if (script_hooks::battle_script_api() != nullptr)
        lua::bind_once(host.state(), "_vessik::bind_to_global_for_lua", RegisterBattleFunctions);
    // Called after "_global" is loaded and the host functions are registered, so "reload" can use
    // both. The result is not read; PrepareScript returns true even if the call fails.
    host.CallGlobalFunction("reload", nullptr, 0, nullptr);
    if (!g_prepared_once) {
        // Set before the call, so an "init" that fails is not tried again for a later host.
        g_prepared_once = true;
        host.CallGlobalFunction("init", nullptr, 0, nullptr);
    }
    DefineSystemMemoryVars();
    return true;
}

int ScriptNotify(CLuaScript*, int event, int, std::uintptr_t) {
    switch (event) {
        case FRAME_RETURNED:
            // With another process newest the answer 0 ends the step, and the frames below wait.
            return NewestIsScript() ? 1 : 0;
        case FRAME_ENTERED:
            script_hooks::script_processes().push_script_process();
            break;
        case FRAME_DROPPED:
            script_hooks::script_processes().release_newest_process();
            break;
        default:
            break;
    }
    return 1;
}

void reset_prepare_script_for_testing() {
    g_prepared_once = false;
}
