// Script function bodies over the memory variables and further script files.
#include "scenario/player/variable_functions.h"

#include "scenario/saves/save_game.h"
#include "script/lua_script.h"
#include "vlib/path_table.h"

namespace scenario_functions {

bool include(const std::string& name) {
    CLuaScript* host = GetScriptHost();
    if (host == nullptr) return false;
    return host->LoadScript(CPathTable::Get(path_category::kScript, name.c_str()));
}

void redefinition_memory_var(const std::string& name) {
    if (name.empty()) return;
    _RedefinitionMemoryVar(name[0] == '*' ? nullptr : name.c_str());
}

}  // namespace scenario_functions
