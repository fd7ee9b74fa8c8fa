// Feeds arbitrary bytes to the host as a script source chunk, then steps it as
// a call frame: every outcome must be a logged error or a success, never a
// crash, and the stack must stay balanced.
//
// Compiled chunks are left out: Lua 5.1 does not verify loaded bytecode fully,
// so only compiled chunks built from our own scripts may be loaded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <lua.hpp>

#include "core/log.h"
#include "script/lua_script.h"

namespace {

// Lua's allocator with a ceiling, so that a chunk asking for huge strings or
// tables gets Lua's memory error instead of exhausting the fuzzer.
// Blocks made before the switch are counted only when freed, so the count may
// go below zero.
constexpr long long kMemoryLimit = 64 << 20;
long long g_in_use = 0;

void* LimitedAlloc(void*, void* block, std::size_t old_size, std::size_t new_size) {
    if (new_size == 0) {
        std::free(block);
        g_in_use -= static_cast<long long>(old_size);
        return nullptr;
    }
    const long long growth = static_cast<long long>(new_size) - static_cast<long long>(old_size);
    if (growth > 0 && g_in_use + growth > kMemoryLimit) return nullptr;
    void* grown = std::realloc(block, new_size);
    if (grown != nullptr) g_in_use += growth;
    return grown;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0 && data[0] == 0x1B) return 0;  // the signature of compiled chunks
    log_enabled = 0;
    CLuaScript& host = CreateScriptHost();
    host.Open();
    g_in_use = 0;
    lua_setallocf(host.state(), LimitedAlloc, nullptr);
    // Bounds the work a fuzzed chunk can do: stop it after a number of instructions.
    lua_sethook(
        host.state(), [](lua_State* state, lua_Debug*) { luaL_error(state, "instruction limit"); },
        LUA_MASKCOUNT, 1000000);
    const std::string path = "script\\fuzz.scb";
    const int top = lua_gettop(host.state());
    host.LoadScriptBuffer(path, reinterpret_cast<const char*>(data), size);
    if (lua_gettop(host.state()) != top) std::abort();
    host.RunScript();
    if (lua_gettop(host.state()) != top) std::abort();
    DestroyScriptHost();
    return 0;
}
