// Tagged binary documents: parsing a 1 MB document beside a flat walk of the
// same bytes, and writing one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/paired_timing.h"
#include "vlib/doc_format.h"
#include "vlib/doc_reader.h"
#include "vlib/doc_writer.h"

namespace {

// A table-like document: an array of records, each an object of ten members
// (integers, reals, a short text, a nested array), as the game's tables are.
void WriteRecords(doc_writer& root, int records) {
    for (int k = 0; k < records; ++k) {
        doc_writer record(root, doc_writer::container_t::object);
        record.put_string("id");
        record.put_int(k);
        record.put_string("name");
        record.put_string("record_" + std::to_string(k));
        record.put_string("level");
        record.put_uint(static_cast<std::uint32_t>(k % 99));
        record.put_string("rate");
        record.put_double(k * 0.1);
        record.put_string("scale");
        record.put_double(0.5);
        record.put_string("flag");
        record.put_bool(k % 2 == 0);
        record.put_string("cost");
        record.put_int64(static_cast<std::int64_t>(k) * 100000);
        record.put_string("group");
        record.put_int(k % 7 - 3);
        record.put_string("note");
        record.put_string("an ordinary line of text");
        record.put_string("list");
        doc_writer list(record, doc_writer::container_t::array);
        for (int j = 0; j < 4; ++j) list.put_int(j * k);
    }
}

std::vector<std::uint8_t> MakeDocument(std::size_t target_bytes, bool key_table) {
    int records = 1000;
    for (;;) {
        doc_writer root(doc_writer::container_t::array, key_table);
        WriteRecords(root, records);
        std::vector<std::uint8_t> out;
        root.finish(out);
        if (out.size() >= target_bytes) return out;
        records = static_cast<int>(records * (static_cast<double>(target_bytes) / out.size()) + 1);
    }
}

// The floor of parsing: one pass over the encoding that steps over the key
// table and every value and follows the nesting, building nothing. Returns
// the number of values met, so that the walk cannot be left out.
std::size_t FlatParse(const std::uint8_t* p, const std::uint8_t* end) {
    if (p < end && *p == 0x00) {
        for (++p; p < end && *p != 0x00;) p += 1 + *p;
        ++p;
    }
    std::size_t values = 0;
    std::size_t depth = 0;
    while (p < end) {
        const std::uint8_t tag = *p;
        const unsigned type = doc::tag_type(tag);
        if (doc::tag_ends(tag)) {
            if (depth > 0 && --depth == 0) break;
            if (type == doc::kTypeNone) {
                ++p;
                continue;
            }
        }
        ++values;
        if (type == doc::kTypeArray || type == doc::kTypeObject) {
            ++depth;
            ++p;
            continue;
        }
        const std::size_t width = doc::size_class_bytes(doc::tag_size_class(tag));
        std::size_t step = 1 + width;
        if (type == doc::kTypeText || type == doc::kTypeBinary) {
            std::size_t length = 0;
            for (std::size_t k = 0; k < width; ++k) length |= std::size_t{p[1 + k]} << (8 * k);
            step += length;
        }
        p += step;
    }
    return values;
}

// doc_open and the release of its tree, against the flat walk.
void BM_DocOpen1MB(benchmark::State& state) {
    const bool key_table = state.range(0) != 0;
    const std::vector<std::uint8_t> document = MakeDocument(1 << 20, key_table);
    const std::uint8_t* const end = document.data() + document.size();
    const auto open = [&] {
        const std::uint8_t* pos = document.data();
        doc_node_t root = doc_open(pos, end, /*lower_keys=*/false);
        benchmark::DoNotOptimize(root);
    };
    std::size_t values = 0;
    const auto flat = [&] { benchmark::DoNotOptimize(values = FlatParse(document.data(), end)); };
    PairedTiming timing;
    timing.Run(state, open, flat);
    timing.Report(state, "flat_parse", static_cast<double>(values), "values");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
    state.counters["doc_bytes"] = static_cast<double>(document.size());
}
BENCHMARK(BM_DocOpen1MB)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("key_table")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_DocWriter(benchmark::State& state) {
    const bool key_table = state.range(0) != 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        doc_writer root(doc_writer::container_t::array, key_table);
        WriteRecords(root, 10000);
        std::vector<std::uint8_t> out;
        root.finish(out);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.SetItemsProcessed(state.iterations() * 10000 * 22);  // values per record
}
BENCHMARK(BM_DocWriter)->Arg(0)->Arg(1)->ArgName("key_table")->Unit(benchmark::kMillisecond);

}  // namespace
