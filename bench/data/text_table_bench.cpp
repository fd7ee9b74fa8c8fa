// The text table: the first load of a "btText" of 20,000 entries beside the
// document parse alone, and lookups beside a search of one sorted vector.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/paired_timing.h"
#include "core/log.h"
#include "data/records/text_table.h"
#include "vlib/doc_reader.h"
#include "vlib/doc_writer.h"

namespace {

// Weighs the text table against two simpler routes over one generated document. MakeTexts nests
// group objects of id-to-text members under a root object, and both benchmarks hand the finished
// bytes to read_document before calling get. Each then gives PairedTiming two callables, the
// table's work first and the baseline second, and Report labels the result with the baseline's
// name and the number of items in one run.
constexpr int kGroups = 10;
constexpr int kEntriesPerGroup = 2000;  // 20,000 entries in all

// Names and messages repeat, as they do in the game's file; every fourth
// entry has three alternatives.
std::vector<std::uint8_t> MakeTexts() {
    doc_writer root(doc_writer::container_t::object);
    for (int g = 0; g < kGroups; ++g) {
        root.put_string(std::to_string(g));
        doc_writer group(root, doc_writer::container_t::object);
        for (int id = 0; id < kEntriesPerGroup; ++id) {
            // Keys step by three, so a group holds 0, 3, 6 up to 5997 and leaves gaps for lookups
            // to miss.
            group.put_string(std::to_string(id * 3));
            const std::string text = "text of entry " + std::to_string(id % 700) + " <unit>";
            if (id % 4 == 0) {
                doc_writer variants(group, doc_writer::container_t::array);
                variants.put_string(text);
                variants.put_string(text + " (2)");
                variants.put_string(text + " (3)");
            } else {
                group.put_string(text);
            }
        }
    }
    std::vector<std::uint8_t> out;
    root.finish(out);
    return out;
}

void BM_TextTableLoad20k(benchmark::State& state) {
    log_enabled = 0;
    const std::vector<std::uint8_t> document = MakeTexts();
    // The table is built and destroyed inside the callable, so each run is a first load and its
    // time includes the teardown.
    const auto load = [&] {
        vessik::data::text_table_t table;
        table.read_document(document.data(), document.size());
        benchmark::DoNotOptimize(table.get(0, 0).c_str());
    };
    const auto parse = [&] {
        const std::uint8_t* pos = document.data();
        doc_node_t root = doc_open(pos, document.data() + document.size(), false);
        benchmark::DoNotOptimize(root);
    };
    PairedTiming timing;
    timing.Run(state, load, parse);
    timing.Report(state, "doc_open", kGroups * kEntriesPerGroup, "entries");
    state.counters["doc_bytes"] = static_cast<double>(document.size());
    // The flag outlives this function, so it is set again for whatever runs next.
    log_enabled = 1;
}
BENCHMARK(BM_TextTableLoad20k)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TextTableLookup20k(benchmark::State& state) {
    const std::vector<std::uint8_t> document = MakeTexts();
    vessik::data::text_table_t table;
    table.read_document(document.data(), document.size());
    // The baseline: the same keys in one sorted vector of (group, id) pairs.
    std::vector<std::pair<std::int64_t, const char*>> flat;
    for (int g = 0; g < kGroups; ++g) {
        for (int id = 0; id < kEntriesPerGroup; ++id) {
            // The group fills the high 32 bits and the id the low ones: group 2 with id 5 gives 2
            // << 32 | 15. Ids are never negative, so the OR cannot disturb the group.
            flat.emplace_back(std::int64_t{g} << 32 | (id * 3), table.get(g, id * 3).c_str());
        }
    }
    std::sort(flat.begin(), flat.end());
    constexpr int kLookups = 4096;
    std::vector<std::pair<int, int>> keys;
    std::mt19937 random(7);
    for (int k = 0; k < kLookups; ++k) {
        // Ids are drawn from 0 to 5999 but only multiples of three exist, so about two lookups in
        // three miss: 3000 is present, 3001 is not.
        keys.emplace_back(static_cast<int>(random() % kGroups),
                          static_cast<int>(random() % (kEntriesPerGroup * 3)));
    }
    const auto lookup = [&] {
        for (const auto& [group, id] : keys) benchmark::DoNotOptimize(table.get(group, id).c_str());
    };
    const auto search = [&] {
        for (const auto& [group, id] : keys) {
            const std::int64_t key = std::int64_t{group} << 32 | id;
            auto found =
                std::lower_bound(flat.begin(), flat.end(), std::make_pair(key, nullptr),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
            // The iterator is neither compared with the key nor dereferenced, as it may be end():
            // group 9 with id 5999 lies past the last key, 5997.
            benchmark::DoNotOptimize(found);
        }
    };
    PairedTiming timing;
    timing.Run(state, lookup, search);
    timing.Report(state, "sorted_vector", kLookups, "lookups");
}
BENCHMARK(BM_TextTableLookup20k)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
