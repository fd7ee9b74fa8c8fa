// The battle's queries as scripts call them, per call through Lua: the
// enemy count over 300 units on the floor, and the boss floor of a dungeon
// over 2,000 floor records (its boss floor the last). Beside them the bare
// baseline: a Lua call of a C function that only pushes a number.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <memory>
#include <string>

#include "bench/battle/bench_battle_floor.h"
#include "bench/battle/bench_npc_unit.h"
#include "bench/support/lua_chunk.h"

namespace {

constexpr int kUnits = 300;
constexpr int kFloors = 2000;

void BM_EnemyCountFromLua300(benchmark::State& state) {
    bench_battle_floor_t floor(40, 40);
    if (floor.cells.size() < static_cast<std::size_t>(kUnits)) {
        state.SkipWithError("no floor");
        return;
    }
    for (int k = 0; k < kUnits; ++k) {
        // Every other one an enemy (flag byte 1), the rest of the player's side.
        const std::uint32_t flags = k % 2 == 0 ? 0x0100u : 0x0002u;
        auto made = std::make_shared<bench_npc_t>(floor.args(floor.cells[k], 4, flags));
        floor.system->units[made->id()] = made;
    }
    RunLuaChunk(state, "return BTL_GetEnemyCount()");
    floor.system->units.clear();
}
BENCHMARK(BM_EnemyCountFromLua300);

void BM_BossFloorFromLua2000(benchmark::State& state) {
    // One dungeon of 2,000 floors whose last is its boss floor.
    std::string recipe = "table btFloor\n";
    for (int k = 1; k <= kFloors; ++k)
        recipe += "record\nid " + std::to_string(k) + "\nserial 0x25000001\nfloor_word " +
                  (k == kFloors ? "0x00030000" : "0x00000000") + "\n";
    bench_battle_floor_t floor(20, 20, false, {recipe});
    RunLuaChunk(state, "return BTL_FindBossFloorSerial(1)");
}
BENCHMARK(BM_BossFloorFromLua2000);

int PushZero(lua_State* state) {
    lua_pushnumber(state, 0);
    return 1;
}

void BM_BareLuaCallBaseline(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    lua_register(L, "Zero", &PushZero);
    luaL_loadstring(L, "return Zero()");
    for (auto _ : state) {
        lua_pushvalue(L, -1);
        benchmark::DoNotOptimize(lua_pcall(L, 0, 1, 0));
        lua_pop(L, 1);
    }
    lua_close(L);
}
BENCHMARK(BM_BareLuaCallBaseline);

}  // namespace
