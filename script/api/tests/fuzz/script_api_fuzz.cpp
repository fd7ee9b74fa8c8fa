// Calls the registered script functions with arguments made from the input:
// each call must return or raise a Lua error, never crash. Input: repeated
// groups of one byte choosing the function, one byte giving the argument
// count (0 to 7), then one byte per argument choosing its kind and, for
// numbers and strings, bytes of its value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <lua.hpp>

#include "core/log.h"
#include "script/api/script_api.h"
#include "script/lua_script.h"

namespace {

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool empty() const { return at >= size; }
    std::uint8_t next() { return at < size ? data[at++] : 0; }
};

void PushArgument(lua_State* state, Input& input) {
    static const double kNumbers[] = {
        0,     1,      -1,       0.5,       -0.5,         2147483647, 2147483648.0, -2147483649.0,
        1e300, -1e300, HUGE_VAL, -HUGE_VAL, std::nan(""), 110,        111,          -10001};
    const std::uint8_t kind = input.next();
    switch (kind % 7) {
        case 0:
            lua_pushnil(state);
            break;
        case 1:
            lua_pushboolean(state, kind & 8);
            break;
        case 2:
            lua_pushnumber(state, kNumbers[input.next() % (sizeof kNumbers / sizeof kNumbers[0])]);
            break;
        case 3: {
            const std::size_t length = input.next() % 16;
            std::string text;
            for (std::size_t i = 0; i < length && !input.empty(); ++i)
                text += static_cast<char>(input.next());
            lua_pushlstring(state, text.data(), text.size());
            break;
        }
        case 4:
            lua_newtable(state);
            break;
        case 5:
            lua_pushcfunction(state, [](lua_State*) { return 0; });
            break;
        default:
            lua_newuserdata(state, 4);
            break;
    }
}

// The functions write the registry store and the user's files: unless a
// home is given, they go to a folder of this run's own, removed at the end.
void UseOwnHome() {
    static const bool done = [] {
        if (std::getenv("SOLVENK_HOME") != nullptr) return true;
        static char folder[] = "/tmp/solvenk-fuzz-XXXXXX";
        if (mkdtemp(folder) == nullptr) return false;
        setenv("SOLVENK_HOME", folder, /*overwrite=*/1);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        return true;
    }();
    (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    UseOwnHome();
    log_enabled = 0;
    RegisterScriptApi();
    CLuaScript& host = CreateScriptHost();
    host.Open();
    lua_State* state = host.state();

    std::vector<std::string> names;
    lua_pushnil(state);
    while (lua_next(state, LUA_GLOBALSINDEX) != 0) {
        if (lua_type(state, -2) == LUA_TSTRING && lua_iscfunction(state, -1)) {
            const char* name = lua_tostring(state, -2);
            if (name[0] == '_' || std::strcmp(name, "GetTimer") == 0) names.emplace_back(name);
        }
        lua_pop(state, 1);
    }
    if (names.empty()) std::abort();

    Input input{data, size};
    while (!input.empty()) {
        const std::string& name = names[input.next() % names.size()];
        const int top = lua_gettop(state);
        lua_getglobal(state, name.c_str());
        const int count = input.next() % 8;
        for (int i = 0; i < count; ++i) PushArgument(state, input);
        lua_pcall(state, count, 0, 0);
        lua_settop(state, top);
    }
    DestroyScriptHost();
    return 0;
}
