// The range table: reading a document of 2,000 shape entries (a tenth of
// them references) into the table, and placing a large shape (41 x 41
// cells around the user) on a 60 x 60 room with the spreading option,
// beside the plain floor-aware option over the same shape.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "battle/ai/range_area.h"
#include "battle/ai/range_table.h"
#include "battle/system/lifecycle.h"
#include "battle/system/system.h"
#include "bench/support/data_folder.h"
#include "core/scene_core.h"
#include "data/save/data_store.h"
#include "tools/doc_json_reader.h"
#include "vlib/doc_reader.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;

constexpr int kIds = 1000;  // two volumes each

// Builds the JSON text of 1,000 ids with two volumes each and converts it to the binary document.
// Keys are decimal, so id 0 becomes "570425344".
std::vector<std::uint8_t> TableDocument() {
    std::string json = "{";
    for (int id = 0; id < kIds; ++id) {
        const std::string name = std::to_string(0x22000000 + id);
        if (id != 0) json += ',';
        // Ids ending in 9 refer to the id before, which ends in 8 and is always a plain shape, so
        // no reference leads to another one. That makes 100 of 1,000 ids.
        if (id % 10 == 9) {
            // A reference to the entry before, dropping the user's cells.
            const std::string target = std::to_string(0x22000000 + id - 1);
            json += '"' + name + "\": {\"1\": {\"id\": " + target + ", \"option\": 1}, " +
                    "\"2\": {\"id\": " + target + ", \"volume\": 2, \"option\": 1}}";
            continue;
        }
        std::string cells;
        // Writes id % 8 + 1 coordinate pairs, from 1 to 8 of them, so entry lengths vary. For id 2
        // the text is "0, -1, 1, -2, 2, -3".
        for (int k = 0; k <= id % 8; ++k)
            cells += (k ? ", " : "") + std::to_string(k) + ", -" + std::to_string(k + 1);
        json += '"' + name + "\": {\"1\": [0, [" + cells + "]], \"2\": [2048, [" + cells +
                "], [1, -1, 2, -2]]}";
    }
    json += '}';
    std::vector<std::uint8_t> bytes;
    std::string error;
    json_to_doc(json, {}, bytes, error);
    return bytes;
}

void BM_ReadRangeTable2000(benchmark::State& state) {
    // The document is built once outside the timing and has to outlive the node opened over its
    // bytes.
    const std::vector<std::uint8_t> bytes = TableDocument();
    std::size_t entries = 0;
    for (auto _ : state) {
        // Set anew each round, so that opening starts at the first byte whatever happened to `pos`
        // before.
        const std::uint8_t* pos = bytes.data();
        const doc_node_t root = doc_open(pos, bytes.data() + bytes.size(), false);
        const logic::range_table_t table = logic::read_range_table(root);
        entries = table.size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ReadRangeTable2000)->Unit(benchmark::kMicrosecond);

// A 60 x 60 room; the user stands in its middle.
struct room_fixture_t {
    DataFolder folder;
    battle::system_t* system = nullptr;
    // Loads the room only if a battle system exists. Whether the load gave a floor is not kept
    // here; the benchmark asks floor_ready for it.
    room_fixture_t() {
        battle::_BTL_Initialize(false, false);
        system = battle::current_system();
        if (system != nullptr)
            system->load_stratum_by_size(60, 60, basic_string_t<char>("room", 4), 0, false);
    }
    // The battle is released before the data store and the scene core are cleared.
    ~room_fixture_t() {
        battle::_BTL_Release();
        vessik::data::clear_data_store_for_testing();
        vessik::core::reset_scene_core_for_testing();
    }
};

// Both benchmarks run this same body and differ only in `option`, so the difference between their
// times comes from that option.
void RefineSquare(benchmark::State& state, std::uint32_t option) {
    room_fixture_t fixture;
    // The null test has to come first, since the second test calls through the pointer.
    if (fixture.system == nullptr || !fixture.system->floor_ready())
        return state.SkipWithError("no floor");
    // Offsets from -20 to 20 on both axes, 41 * 41 = 1,681 cells. Around the user at (30, 30) they
    // reach from 10 to 50, well within a room 60 cells wide.
    logic::cell_list_t square;
    for (int y = -20; y <= 20; ++y)
        for (int x = -20; x <= 20; ++x) square.push_back({x, y});
    logic::rangeinf_t entry;
    entry.option = option;
    std::size_t kept = 0;
    for (auto _ : state) {
        const logic::cell_list_t cells = logic::refine_area(square, &entry, fixture.system, nullptr,
                                                            {30, 30, 31, 31}, false, false);
        // The number of cells left by the last call is reported, which shows how much of the 1,681
        // each option keeps.
        kept = cells.size();
        benchmark::DoNotOptimize(cells.data());
    }
    state.counters["cells"] = static_cast<double>(kept);
}

void BM_RefineAreaSpread(benchmark::State& state) {
    RefineSquare(state, logic::kRangeSpread);
}
BENCHMARK(BM_RefineAreaSpread)->Unit(benchmark::kMicrosecond);

void BM_RefineAreaFloorAware(benchmark::State& state) {
    RefineSquare(state, logic::kRangeFloorAware);
}
BENCHMARK(BM_RefineAreaFloorAware)->Unit(benchmark::kMicrosecond);

}  // namespace
