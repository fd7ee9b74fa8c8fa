// Preparing the script host and following its frames with script processes.
#include "script/prepare_script.h"

#include "script/lua_call.h"
#include "script/lua_script.h"
#include "script/script_hooks.h"

namespace {

bool g_prepared_once = false;

}  // namespace

void PrepareScript() {
    CLuaScript& host = CreateScriptHost();
    host.Open();
    host.SetNotify(ScriptNotify, 0);
    host.LoadScript(script_hooks::files().path(script_hooks::kCategoryScript, "_global"));
    script_hooks::scenario().register_lua_functions(host.state());
    if (script_hooks::scenario().register_battle_script_api != nullptr) {
        lua::bind_once(host.state(), "_vessik::bind_to_global_for_lua",
                       script_hooks::scenario().register_battle_script_api);
    }
    host.CallGlobalFunction("reload", nullptr, 0, nullptr);
    if (!g_prepared_once) {
        g_prepared_once = true;
        host.CallGlobalFunction("init", nullptr, 0, nullptr);
    }
}

int ScriptNotify(CLuaScript*, int event, int, std::uintptr_t) {
    switch (event) {
        case FRAME_RETURNED:
            return script_hooks::processes().newest_is_script() ? 1 : 0;
        case FRAME_ENTERED:
            script_hooks::processes().push_script_process();
            break;
        case FRAME_DROPPED:
            script_hooks::processes().release_newest_process();
            break;
        default:
            break;
    }
    return 1;
}

void reset_prepare_script_for_testing() {
    g_prepared_once = false;
}
