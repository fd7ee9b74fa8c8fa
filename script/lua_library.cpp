// The host's "print" and "coroutine_resume".
#include "script/lua_library.h"

#include <cstring>
#include <string>

#include <lua.hpp>

#include "core/log.h"
#include "script/lua_error_report.h"

namespace {

const char* CoroutineStatus(lua_State* state, lua_State* co) {
    if (state == co) return "running";
    switch (lua_status(co)) {
        case LUA_YIELD:
            return "suspended";
        case 0: {
            lua_Debug info;
            if (lua_getstack(co, 0, &info) > 0) return "normal";
            return lua_gettop(co) == 0 ? "dead" : "suspended";
        }
        default:
            return "dead";
    }
}

// Replaces the error value on top of `state` by the message with the
// coroutine's call stack.
void ReplaceByCallStack(lua_State* state, lua_State* co) {
    // Kept outside the frame: the push below may raise and skip destructors.
    static std::string text;
    text = BuildLuaCallStack(state, co);
    lua_pop(state, 1);
    lua_pushlstring(state, text.data(), text.size());
}

// Resumes `co` with the `narg` values on top of `state`. Returns the number of
// results moved onto `state`, or -1 with the error message on top.
int ResumeCoroutine(lua_State* state, lua_State* co, int narg) {
    const char* status = CoroutineStatus(state, co);
    if (!lua_checkstack(co, narg)) return luaL_error(state, "too many arguments to resume");
    if (std::strcmp(status, "suspended") != 0) {
        lua_pushfstring(state, "cannot resume %s coroutine", status);
        return -1;
    }
    lua_xmove(state, co, narg);
    lua_setlevel(state, co);
    const int result = lua_resume(co, narg);
    if (result == 0 || result == LUA_YIELD) {
        const int count = lua_gettop(co);
        if (!lua_checkstack(state, count + 1))
            return luaL_error(state, "too many results to resume");
        lua_xmove(co, state, count);
        return count;
    }
    lua_xmove(co, state, 1);
    ReplaceByCallStack(state, co);
    return -1;
}

}  // namespace

int LuaPrint(lua_State* state) {
    const int count = lua_gettop(state);
    lua_getglobal(state, "tostring");
    const bool has_tostring = lua_isfunction(state, -1);
    for (int i = 1; i <= count; ++i) {
        const char* text = nullptr;
        if (has_tostring) {
            lua_pushvalue(state, -1);
            lua_pushvalue(state, i);
            lua_call(state, 1, 1);
            text = lua_tostring(state, -1);
        } else {
            text = lua_tostring(state, i);
        }
        if (i > 1) log_write_narrow("\t");
        log_write_narrow(text != nullptr ? text : "");
        if (has_tostring) lua_pop(state, 1);
    }
    log_write_narrow("\r\n");
    return 0;
}

int LuaCoroutineResume(lua_State* state) {
    lua_State* co = lua_tothread(state, 1);
    luaL_argcheck(state, co != nullptr, 1, "coroutine expected");
    const int count = ResumeCoroutine(state, co, lua_gettop(state) - 1);
    if (count < 0) {
        lua_pushboolean(state, 0);
        lua_insert(state, -2);
        return 2;
    }
    lua_pushboolean(state, 1);
    lua_insert(state, -(count + 1));
    return count + 1;
}
