// Plain values for calls by name.
#include "script/script_value_list.h"

#include <utility>

#include <lua.hpp>

// Carries values between C++ and Lua for a call by name: the caller adds arguments, PushArguments
// puts them on the Lua stack, and CollectResults copies the results into a list. The type code of
// an entry decides which of its fields is valid.
void ScriptValueList::AddNumber(double value) {
    Entry& entry = entries_.emplace_back();
    entry.type = kNumber;
    entry.number = value;
}

void ScriptValueList::AddString(std::string text) {
    Entry& entry = entries_.emplace_back();
    entry.type = kString;
    entry.text = std::move(text);
}

void ScriptValueList::AddBoolean(bool value) {
    Entry& entry = entries_.emplace_back();
    entry.type = kBoolean;
    entry.boolean = value;
}

// The caller must make sure that the Lua stack has room for size() more values.
int ScriptValueList::PushArguments(lua_State* state) const {
    for (const Entry& entry : entries_) {
        switch (entry.type) {
            case kBoolean:
                lua_pushboolean(state, entry.boolean ? 1 : 0);
                break;
            case kNumber:
                lua_pushnumber(state, entry.number);
                break;
            case kString:
                lua_pushlstring(state, entry.text.data(), entry.text.size());
                break;
            default:
                lua_pushnil(state);
                break;
        }
    }
    return static_cast<int>(entries_.size());
}

// Reads from the deepest value up, so with n = 3 the value at -3 becomes the first new entry. The
// values stay on the stack for the caller to pop.
void ScriptValueList::CollectResults(lua_State* state, int n) {
    for (int i = -n; i <= -1; ++i) {
        switch (lua_type(state, i)) {
            case LUA_TBOOLEAN:
                AddBoolean(lua_toboolean(state, i) != 0);
                break;
            case LUA_TNUMBER:
                AddNumber(lua_tonumber(state, i));
                break;
            case LUA_TSTRING: {
                std::size_t length = 0;
                // Reached only for real strings: on a number lua_tolstring would change the stack
                // value itself. The length keeps zero bytes inside the text.
                const char* text = lua_tolstring(state, i, &length);
                AddString(std::string(text, length));
                break;
            }
            default:
                // The nil entry holds the place, so later results keep their index.
                entries_.emplace_back();
                break;
        }
    }
}

const char* ScriptValueList::GetString(std::size_t i) const {
    if (i >= entries_.size() || entries_[i].type != kString) return nullptr;
    // The pointer is good only until the list is changed or destroyed.
    return entries_[i].text.c_str();
}
