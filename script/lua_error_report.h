// The readable error text of a failed Lua call: the message, then the Lua call
// stack with the upvalues and locals of each level, and the value dump used in
// it.
#pragma once

#include <string>

struct lua_State;

// The message handler of every protected call of the host: replaces the error
// value by BuildLuaCallStack's text.
int LuaErrorHandler(lua_State* state);

// The message on top of `state`'s stack, with separators normalised, then
// "-- Lua call stack", the levels of `thread` (of `state` when null) and "--",
// lines ended by "\r\n".
std::string BuildLuaCallStack(lua_State* state, lua_State* thread);

// Appends the levels of `thread`'s call stack; leaves its stack as it was.
void AppendLuaStackLevels(std::string& text, lua_State* thread);

struct DumpOptions {
    bool expand = false;         // write a table's entries, not only its address
    bool expand_nested = false;  // the same for values inside an expanded table
    int index = 0;               // stack index of the value
    lua_State* state = nullptr;
};

// Appends the value at options.index. A table met again inside its own dump,
// or nested deeper than a fixed limit, is written unexpanded.
void DumpLuaValue(std::string& text, const DumpOptions& options);

// Every "/" (and every pair "/\") becomes one "\".
std::string NormalizePathSeparators(const std::string& text);

// The path of a script name in the scripts' path category, for reports.
std::string ScriptReportPath(const std::string& name);
