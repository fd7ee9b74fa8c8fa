// Sets a Lua stack's top back when game code is done with what a call into
// a script left on it.
#pragma once

struct lua_State;

namespace vessik::data {

class lua_top_guard {
public:
    // Remembers `top` of `state` (a negative top or no state: nothing to
    // restore).
    lua_top_guard(lua_State* state, int top) : state_(state), top_(top) {}
    lua_top_guard(const lua_top_guard&) = delete;
    lua_top_guard& operator=(const lua_top_guard&) = delete;
    ~lua_top_guard();

private:
    lua_State* state_;
    int top_;
};

}  // namespace vessik::data
