// The host's own Lua globals: "print", which writes to the log, and
// "coroutine_resume", which resumes a coroutine and reports its errors with
// the coroutine's call stack.
#pragma once

struct lua_State;

// print(...): the values through "tostring", tab-separated, then "\r\n".
// Also the panic function.
int LuaPrint(lua_State* state);

// coroutine_resume(co, ...) -> true, results... | false, message.
int LuaCoroutineResume(lua_State* state);
