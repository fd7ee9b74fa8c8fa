// Script function bodies over the memory variables and further script files.
#include "scenario/variable_functions.h"

#include "script/lua_script.h"
#include "vlib/path_table.h"

namespace scenario_functions {

bool include(const std::string& name) {
    CLuaScript* host = GetScriptHost();
    if (host == nullptr) return false;
    return host->LoadScript(CPathTable::Get(path_category::kScript, name.c_str()));
}

void redefinition_memory_var(const std::string&) {}

}  // namespace scenario_functions
