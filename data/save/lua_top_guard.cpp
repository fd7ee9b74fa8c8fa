// The Lua stack guard.
#include "data/save/lua_top_guard.h"

#include <lua.hpp>

namespace vessik::data {

lua_top_guard::~lua_top_guard() {
    if (state_ != nullptr && top_ >= 0) lua_settop(state_, top_);
}

}  // namespace vessik::data
