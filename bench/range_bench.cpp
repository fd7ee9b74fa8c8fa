// The range table: reading a document of 2,000 shape entries (a tenth of
// them references) into the table.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "battle/range_table.h"
#include "tools/doc_json_reader.h"
#include "vlib/doc_reader.h"

namespace {

namespace logic = vessik::battle::logic;

// Builds a JSON document in memory once, converts it to the reader's binary form, then times
// opening that form and reading it into a new table on each pass. Building and converting stay
// outside the timed loop, and the entry count and byte size are reported as counters.
constexpr int kIds = 1000;  // two volumes each

std::vector<std::uint8_t> TableDocument() {
    std::string json = "{";
    for (int id = 0; id < kIds; ++id) {
        const std::string name = std::to_string(0x22000000 + id);
        if (id != 0) json += ',';
        // Ids ending in 9 point at the id before, so 19 refers to 18. That one is always written
        // in full, so no reference leads to another reference.
        if (id % 10 == 9) {
            // A reference to the entry before, dropping the user's cells.
            const std::string target = std::to_string(0x22000000 + id - 1);
            json += '"' + name + "\": {\"1\": {\"id\": " + target + ", \"option\": 1}, " +
                    "\"2\": {\"id\": " + target + ", \"volume\": 2, \"option\": 1}}";
            continue;
        }
        std::string cells;
        // Writes id % 8 + 1 cell pairs, so entry sizes vary: id 2 gives "0, -1, 1, -2, 2, -3".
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
    const std::vector<std::uint8_t> bytes = TableDocument();
    // Declared outside the loop so that the last pass's count is still there for the counter.
    std::size_t entries = 0;
    for (auto _ : state) {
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

}  // namespace
