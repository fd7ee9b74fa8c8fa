// The scene core's script host, answered by the running script host.
#include "script/core_script_host.h"

#include <lua.hpp>

#include "core/script_requests.h"
#include "script/lua_script.h"
#include "vlib/path_table.h"

namespace vessik::script {
namespace {

class core_script_host_t final : public core::script_host_i {
public:
    // The frames' script names (not their paths): the queue resolves the name
    // it picks in the script category.
    std::vector<std::string> call_frames() const override {
        std::vector<std::string> frames;
        if (const CLuaScript* host = GetScriptHost()) {
            for (const ScriptCallFrame& frame : host->frames()) frames.push_back(frame.base_name);
        }
        return frames;
    }
    std::string resolve_script(const std::string& file) const override {
        return CPathTable::Get(path_category::kScript, file.c_str());
    }
    void collect_garbage() override {
        CLuaScript* host = GetScriptHost();
        if (host != nullptr && host->state() != nullptr) lua_gc(host->state(), LUA_GCCOLLECT, 0);
    }
};

core_script_host_t g_core_script_host;

}  // namespace

void register_core_script_host() {
    core::set_script_host(&g_core_script_host);
}

void unregister_core_script_host() {
    core::set_script_host(nullptr);
}

}  // namespace vessik::script
