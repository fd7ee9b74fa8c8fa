// The storage settings asked of the scripts.
#include "data/items/storage_settings.h"

#include <lua.hpp>

#include <algorithm>
#include <bit>

#include "data/save/data_store.h"
#include "script/lua_call.h"
#include "script/lua_script.h"
#include "script/script_binding.h"

namespace vessik::data {
namespace {

// Fetches the storage settings from a Lua function on first use and works out the storage limit
// from them. The record and its due flag live in one function-local static:
// refresh_storage_settings raises the flag, and the next storage_settings call that finds a script
// state lowers it and asks. expand_storage reads the settings through that same path.
struct settings_state_t {
    storage_settings_t record;
    bool due = true;
};

settings_state_t& state() {
    static settings_state_t settings;
    return settings;
}

// Bits 12 to 30 of an expansion mask: the expansions bought.
constexpr std::uint32_t kExpansionBits = 0x7FFFF000u;

void ask_scripts(lua_State* L, storage_settings_t& record) {
    lua::call_t call(L);
    lua_getglobal(L, "DAT_GetStorageSettings");
    const lua::call_result_t result = call.call();
    if (!result.ok || result.count < 3) return;
    const int first = result.base + 1;
    // The types are checked before anything is written, so the record is never half updated, and a
    // numeric string is refused although lua_tonumber would convert it.
    for (int k = 0; k < 3; ++k)
        if (lua_type(L, first + k) != LUA_TNUMBER) return;
    // NaN and numbers outside the 32-bit range read as -2147483648.
    const auto read = [&](int k) { return script_binding::to_int(lua_tonumber(L, first + k)); };
    record = {read(0), read(1), read(2), true};
}

}  // namespace

storage_settings_t storage_settings() {
    settings_state_t& s = state();
    if (s.due) {
        CLuaScript* host = GetScriptHost();
        if (host != nullptr && host->state() != nullptr) {
            // Lowered before the call, so a script that gets back here during it receives the old
            // record instead of recursing.
            s.due = false;
            ask_scripts(host->state(), s.record);
        }
    }
    return s.record;
}

void refresh_storage_settings() {
    state().due = true;
}

void reset_storage_settings_for_testing() {
    state() = settings_state_t{};
}

expand_result_t expand_storage(std::uint32_t mask) {
    const storage_settings_t settings = storage_settings();
    if (!settings.valid) return {};
    // Summed in 64 bits because step times the bit count can exceed 32. With base 100, step 10 and
    // maximum 150, mask 0x7000 has three bits and gives 130; six bits give 160, cut to 150.
    const std::int64_t capacity =
        std::int64_t{settings.base} +
        std::int64_t{settings.step} * std::popcount(mask & kExpansionBits);
    const std::int64_t limit =
        std::min<std::int64_t>(std::max(settings.maximum, 0), std::max<std::int64_t>(capacity, 0));
    item_list_value_t& storage = sections().strage.change();
    storage.limit = std::max<std::uint32_t>(storage.limit, static_cast<std::uint32_t>(limit));
    return {mask, true};
}

}  // namespace vessik::data
