// Dungeon floors: generating a floor and building its layout (rooms, exits,
// passages, route graph) for the default 5 x 5 blocks and for 8 x 8 blocks;
// a route between the two rooms farthest apart; and the whole open map of
// a 70 x 70 floor redrawn from its marks on the recording device.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/support/recording_device_folder.h"
#include "core/random_uniform_int.h"
#include "dungeon/create_rogue_map.h"
#include "dungeon/layout.h"
#include "dungeon/layout_holder.h"

namespace {

namespace stratum = vessik::stratum;
using params_t = std::array<std::int32_t, 14>;

// Measures the three costs of a floor separately: making it, finding a way through it and drawing
// its map. Builder wraps the room parameters and a seed in a callback, and stratum::implement_t
// takes that callback to fill its map; the redraw benchmark passes a fixed room builder instead.
// Only the first benchmark builds layouts inside the timed loop. The grid is shared state outside
// the layout objects, so each benchmark that builds a layout resets it before it ends.
constexpr params_t kDefault = vessik::ROGUE::kDefaultRoomParameters;
constexpr params_t kEightByEight = {8, 8, 1, 1, 2, 2, 20, 24, 10, 10, 13, 13, 6, 6};

stratum::layout_builder_t Builder(const params_t& p, const stratum::floor_seed_t& seed) {
    // Both values are captured by copy, so the callback stays valid after the caller's parameters
    // and seed are gone.
    return [p, seed](vessik::ROGUE::CRogueMap& map) {
        vessik::ROGUE::CreateRogueMapWith(map, p, seed);
    };
}

void BM_DungeonGenerateAndBuild(benchmark::State& state) {
    const params_t& p = state.range(0) == 8 ? kEightByEight : kDefault;
    std::uint32_t n = 0;
    std::int64_t cells = 0;
    for (auto _ : state) {
        // Only the first word changes, so successive iterations build different floors, while the
        // sequence 1, 2, 3 and so on is the same whenever the benchmark starts again.
        const stratum::floor_seed_t seed{++n, 0x9E3779B9u, 0x7F4A7C15u, 0x2545F491u};
        stratum::implement_t layout(&seed, nullptr, nullptr, Builder(p, seed));
        cells += layout.count();
        benchmark::DoNotOptimize(layout.route_graph().size());
    }
    state.counters["cells"] = benchmark::Counter(double(cells) / double(state.iterations()));
    stratum::reset_grid_for_testing();
}
BENCHMARK(BM_DungeonGenerateAndBuild)->Arg(5)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_DungeonRoute(benchmark::State& state) {
    const stratum::floor_seed_t seed{7, 0x9E3779B9u, 0x7F4A7C15u, 0x2545F491u};
    stratum::implement_t layout(&seed, nullptr, nullptr, Builder(kEightByEight, seed));
    const stratum::rect_t first = layout.room_rect(0);
    const stratum::rect_t last = layout.room_rect(layout.room_count() - 1);
    // grid_index is given a cell but no layout, so it is called only after the layout has been
    // built.
    const stratum::grid_no a = stratum::grid_index({first.x0, first.y0});
    // The far edges of a rectangle are exclusive, hence the - 1: with x1 = 20 the last column
    // inside is 19.
    const stratum::grid_no b = stratum::grid_index({last.x1 - 1, last.y1 - 1});
    std::size_t length = 0;
    for (auto _ : state) {
        const std::vector<stratum::grid_no> route = layout.route(a, b, {});
        // The end points and the floor stay fixed, so the length from the last iteration stands
        // for them all.
        length = route.size();
        benchmark::DoNotOptimize(route.data());
    }
    state.counters["waypoints"] = double(length);
    state.counters["graph_nodes"] = double(layout.route_graph().size());
    stratum::reset_grid_for_testing();
}
BENCHMARK(BM_DungeonRoute)->Unit(benchmark::kMicrosecond);

void BM_DungeonOpenMapRedraw70(benchmark::State& state) {
    RecordingDeviceFolder device("dungeon-bench");
    if (!device.started()) {
        state.SkipWithError("no recording device");
        return;
    }
    {
        // The inner block ends the layout's life before the grid is reset and while the recording
        // device still exists.
        const stratum::floor_seed_t seed{1, 2, 3, 4};
        const std::int32_t x = 66, z = 65;  // a 70 x 70 floor
        stratum::implement_t layout(&seed, nullptr, nullptr, stratum::fixed_room_builder{x, z});
        // The marks are set once before timing, so the redraws all work from the same map.
        layout.marks_view().reveal_map();
        layout.marks_view().visit_cell({35, 35}, 10);
        for (auto _ : state) layout.map().RedrawOpenMap();
        state.counters["cells"] = double(layout.count());
    }
    stratum::reset_grid_for_testing();
}
BENCHMARK(BM_DungeonOpenMapRedraw70)->Unit(benchmark::kMillisecond);

}  // namespace
