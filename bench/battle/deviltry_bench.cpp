// Building the full deviltry set (limit 99) over 200 "btDeviltry" records
// joined with their "btSkill" records, beside its bare baseline: the same
// records walked with a binary search for each skill and the kept ones
// sorted by the same key. And the passive table of a unit with a 200-item
// bag, beside adding the same items' passive records without the bag rules.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/support/data_folder.h"
#include "data/rules/deviltry.h"
#include "data/rules/unit_passives.h"
#include "data/save/data_store.h"
#include "platform/win/byte_order.h"
#include "tools/fld_writer.h"

namespace {

// Compares two data rules with plain loops that do the least work for a similar result. For the
// deviltry pair, Skills and Deviltries make matching tables in memory; the rule reads them from a
// data folder, the baseline straight from the bytes. For the passives pair, bag_t writes the
// tables and fills the global item store, which both benchmarks then read for unit 5. Setup stays
// outside the timed loops, and the four benchmarks report their rate per 200 input records, not
// per record kept.
constexpr int kRecords = 200;
constexpr std::int32_t kFirstSkill = 0x10000100;

std::vector<std::uint8_t> Skills() {
    std::vector<std::uint8_t> records(kRecords * 88);
    for (int k = 0; k < kRecords; ++k) {
        std::uint8_t* record = records.data() + k * 88;
        // Ids rise with k, which the binary searches of the baseline depend on.
        win::WriteLe32(record, static_cast<std::uint32_t>(kFirstSkill + k));
        win::WriteLe16(record + 6, static_cast<std::uint16_t>(1 + k / 4));       // rank
        // As 37 is odd, the flags run through all 64 values before they repeat: 0, 37, 10, 47 and
        // so on. The sort therefore gets unordered keys, and also ties, such as k = 0 and k = 64.
        win::WriteLe32(record + 24, static_cast<std::uint32_t>((k * 37) % 64));  // item flags
    }
    return *fld_write(fld_version_t::fld1, 88, records);
}

std::vector<std::uint8_t> Deviltries() {
    std::vector<std::uint8_t> records(kRecords * 28);
    for (int k = 0; k < kRecords; ++k) {
        std::uint8_t* record = records.data() + k * 28;
        win::WriteLe32(record, static_cast<std::uint32_t>(kFirstSkill + k));
        // The need equals the index, so a limit of 99 splits the table in half: records 0 to 99
        // pass and 100 to 199 do not.
        win::WriteLe16(record + 6, static_cast<std::uint16_t>(k));  // need
        win::WriteLe32(record + 16, static_cast<std::uint32_t>(kFirstSkill + k));
    }
    return *fld_write(fld_version_t::fld1, 28, records);
}

void BM_BuildDeviltry99(benchmark::State& state) {
    DataFolder folder;
    folder.Write("btSkill", Skills());
    folder.Write("btDeviltry", Deviltries());
    info::build_deviltry(99);  // tables loaded before timing
    for (auto _ : state) benchmark::DoNotOptimize(info::build_deviltry(99).entries.data());
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_BuildDeviltry99);

void BM_BuildDeviltryBareBaseline(benchmark::State& state) {
    const std::vector<std::uint8_t> skills = Skills();
    const std::vector<std::uint8_t> deviltries = Deviltries();
    // The records start 16 bytes into the written file, here and in the deviltry table below.
    const std::uint8_t* skill_records = skills.data() + 16;
    const std::uint8_t* records = deviltries.data() + 16;
    std::vector<std::int32_t> skill_ids(kRecords);
    for (int k = 0; k < kRecords; ++k) skill_ids[k] = win::ReadLeI32(skill_records + k * 88);
    // The search result is used without a check for a miss. That holds because the loop below
    // keeps only records whose id was found, and Deviltries writes the same id at offset 0, which
    // is tested, and at offset 16, where the entry begins.
    const auto key = [&](const std::uint8_t* entry) {
        const auto found =
            std::lower_bound(skill_ids.begin(), skill_ids.end(), win::ReadLeI32(entry));
        return win::ReadLe32(skill_records + (found - skill_ids.begin()) * 88 + 24);
    };
    for (auto _ : state) {
        std::vector<const std::uint8_t*> kept;
        for (int k = 0; k < kRecords; ++k) {
            const std::uint8_t* record = records + k * 28;
            if (win::ReadLe16(record + 6) > 99) continue;
            if (!std::binary_search(skill_ids.begin(), skill_ids.end(), win::ReadLeI32(record)))
                continue;
            kept.push_back(record + 16);
        }
        // A stable sort leaves entries with equal flags in table order, so k = 0 stays ahead of k
        // = 64.
        std::stable_sort(
            kept.begin(), kept.end(),
            [&](const std::uint8_t* a, const std::uint8_t* b) { return key(a) < key(b); });
        benchmark::DoNotOptimize(kept.data());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_BuildDeviltryBareBaseline);

// 200 equipment pieces of 20 masters, half worn by unit 5, each master with
// two passive records.
struct bag_t {
    DataFolder folder;
    bag_t() {
        std::vector<std::uint8_t> units(20 * 76);
        std::vector<std::uint8_t> passives(40 * 48);
        for (int k = 0; k < 20; ++k) {
            win::WriteLe32(units.data() + k * 76, static_cast<std::uint32_t>(0x21000100 + k));
            win::WriteLe32(units.data() + k * 76 + 12, 9);
            for (int r = 0; r < 2; ++r) {
                // The two records of a master lie side by side: master 3 has records 6 and 7.
                // Their values at offset 12 are k and k + 1, so neighbouring masters share one
                // value.
                std::uint8_t* passive = passives.data() + (2 * k + r) * 48;
                win::WriteLe32(passive, static_cast<std::uint32_t>(0x21000100 + k));
                win::WriteLe32(passive + 12, static_cast<std::uint32_t>(k + r));
            }
        }
        folder.Write("btUnit", *fld_write(fld_version_t::fld1, 76, units));
        folder.Write("btPassive", *fld_write(fld_version_t::fld1, 48, passives));
        // The item store is global, so it is emptied before filling; otherwise items left by
        // earlier code would be counted with these 200. The destructor empties it again.
        vessik::data::clear_data_store_for_testing();
        auto& items = vessik::data::sections().items.change().items;
        for (int n = 0; n < kRecords; ++n) {
            // The master is looked up in the btUnit table, which must therefore be written before
            // this loop.
            vessik::data::item_t item =
                vessik::data::item_t::make(info::find_unitinf(0x21000100 + n % 20).bytes(), 2);
            // Since 20 is even, n and n % 20 are both even or both odd. The 100 worn pieces are
            // thus ten copies of each of the ten even masters, and no odd master is worn.
            item.count_or_owner = n % 2 == 0 ? 5 : 0;
            items.push_back(item);
        }
    }
    ~bag_t() { vessik::data::clear_data_store_for_testing(); }
};

void BM_BuildUnitPassivesOf200ItemBag(benchmark::State& state) {
    // The object is not used by name: it is held for its constructor, which fills the tables and
    // the store, and for its destructor, which clears the store after the loop.
    const bag_t bag;
    for (auto _ : state) {
        vessik::data::unordered_multimap_ex table;
        vessik::data::build_unit_passives(table, 5);
        benchmark::DoNotOptimize(table.size());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_BuildUnitPassivesOf200ItemBag);

void BM_BuildUnitPassivesBareBaseline(benchmark::State& state) {
    const bag_t bag;
    const auto& items = vessik::data::sections().items.get().items;
    for (auto _ : state) {
        // A new table for each iteration, as a multimap kept across them would grow and make later
        // iterations slower.
        vessik::data::unordered_multimap_ex table;
        for (const vessik::data::item_t& item : items)
            if (item.count_or_owner == 5) table.add_passive_records(item.id, 1);
        benchmark::DoNotOptimize(table.size());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_BuildUnitPassivesBareBaseline);

}  // namespace
