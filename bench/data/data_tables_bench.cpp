// The game data's tables, each beside its bare baseline in the same run:
// lookups by id in a 10,000-record btUnit table beside std::lower_bound over
// a plain array of the same keys; the first load of a 1 MB btPassive table
// (read, checked and, when its file is shuffled, sorted) beside reading the
// file whole with std::fread into a new buffer;
// and config_t::get_int per call beside indexing a vector of integers.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "bench/support/data_folder.h"
#include "bench/support/paired_timing.h"
#include "core/product.h"
#include "data/records/master_tables.h"
#include "data/rules/config.h"
#include "platform/win/byte_order.h"
#include "platform/win/folders.h"
#include "tools/fld_writer.h"
#include "vlib/pack.h"
#include "vlib/path_table.h"

namespace {

// `count` records of `size` bytes with the ids given, in that order.
std::vector<std::uint8_t> Table(std::uint32_t size, const std::vector<std::int32_t>& ids) {
    std::vector<std::uint8_t> records(ids.size() * size);
    for (std::size_t k = 0; k < ids.size(); ++k)
        win::WriteLe32(records.data() + k * size, static_cast<std::uint32_t>(ids[k]));
    return *fld_write(fld_version_t::fld1, size, records);
}

void BM_UnitLookupOf10000(benchmark::State& state) {
    DataFolder folder;
    std::vector<std::int32_t> ids(10000);
    for (std::size_t k = 0; k < ids.size(); ++k) ids[k] = 0x01000000 + 3 * std::int32_t(k);
    folder.Write("btUnit", Table(info::unitinf_t::kRecordSize, ids));
    std::mt19937 random(7);
    std::vector<std::int32_t> wanted(1024);
    for (std::int32_t& id : wanted) id = ids[random() % ids.size()] + (random() % 4 == 0);
    info::find_unitinf(0);  // loaded before timing
    PairedTiming timing;
    std::size_t found = 0;
    timing.Run(
        state,
        [&] {
            for (std::int32_t id : wanted) found += bool(info::find_unitinf(id));
        },
        [&] {
            for (std::int32_t id : wanted) {
                const auto at = std::lower_bound(ids.begin(), ids.end(), id);
                found += at != ids.end() && *at == id;
            }
        });
    benchmark::DoNotOptimize(found);
    timing.Report(state, "lower_bound", double(wanted.size()), "lookups");
}
BENCHMARK(BM_UnitLookupOf10000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PassiveFirstLoad1MB(benchmark::State& state) {
    DataFolder folder;
    const std::uint32_t size = info::passiveinf_t::kRecordSize;
    std::vector<std::int32_t> ids((1 << 20) / size);
    std::mt19937 random(11);
    for (std::int32_t& id : ids) id = std::int32_t(random() % 5000);  // repeated ids
    // Tables are mostly written in key order; a shuffled one is sorted on load.
    if (state.range(0) == 0) std::sort(ids.begin(), ids.end());
    const std::filesystem::path path = folder.Write("btPassive", Table(size, ids));
    PairedTiming timing;
    timing.Run(
        state,
        [&] {
            fld_unload(info::passive_table());
            benchmark::DoNotOptimize(info::passive_table().find(17));
        },
        [&] {
            std::FILE* file = std::fopen(path.c_str(), "rb");
            if (file == nullptr) return;
            std::vector<std::uint8_t> bare(std::filesystem::file_size(path));
            benchmark::DoNotOptimize(std::fread(bare.data(), 1, bare.size(), file));
            std::fclose(file);
        });
    timing.Report(state, "fread", double(ids.size()), "records");
}
BENCHMARK(BM_PassiveFirstLoad1MB)
    ->ArgName("shuffled")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_ConfigGetInt(benchmark::State& state) {
    DataFolder folder;
    // A root array of 240 integers, the sentinel at the checker positions.
    std::vector<std::uint8_t> document{0x08};
    std::vector<std::int32_t> plain(240);
    for (std::uint32_t k = 0; k < plain.size(); ++k) {
        plain[k] = std::find(std::begin(config_checker_ids), std::end(config_checker_ids), k) !=
                           std::end(config_checker_ids)
                       ? std::int32_t(kConfigSentinel)
                       : std::int32_t(k);
        document.push_back(0x34);
        for (int b = 0; b < 4; ++b)
            document.push_back(std::uint8_t(std::uint32_t(plain[k]) >> (8 * b)));
    }
    document.push_back(0x80);
    folder.Write("btConfig", document);
    config_t& config = battle_config();
    config.prepare();
    PairedTiming timing;
    std::int64_t sum = 0;
    constexpr int kCalls = 1000;
    timing.Run(
        state,
        [&] {
            for (int k = 0; k < kCalls; ++k) sum += config.get_int(k % 240, 0);
        },
        [&] {
            for (int k = 0; k < kCalls; ++k) {
                const std::vector<std::int32_t>& values = plain;
                sum += std::size_t(k % 240) < values.size() ? values[k % 240] : 0;
            }
        });
    benchmark::DoNotOptimize(sum);
    timing.Report(state, "vector", kCalls, "calls");
}
BENCHMARK(BM_ConfigGetInt)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
