// Tagged binary documents: parsing a 1 MB document, and writing one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vlib/doc_reader.h"
#include "vlib/doc_writer.h"

namespace {

// A table-like document: an array of records, each an object of ten members
// (integers, reals, a short text, a nested array), as the game's tables are.
void WriteRecords(doc_writer& root, int records) {
    // Member names and string values go through the same put_string, so order alone tells them
    // apart: each name must be followed by exactly one value.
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
        // Widening k before the multiplication keeps the product from overflowing a 32-bit int,
        // which would happen from k = 21475 on.
        record.put_int64(static_cast<std::int64_t>(k) * 100000);
        record.put_string("group");
        record.put_int(k % 7 - 3);
        record.put_string("note");
        record.put_string("an ordinary line of text");
        record.put_string("list");
        // The array comes last because list lives to the end of the loop body; a member added to
        // record below it would be written while list is still open. Being declared later, list is
        // also destroyed before record.
        doc_writer list(record, doc_writer::container_t::array);
        for (int j = 0; j < 4; ++j) list.put_int(j * k);
    }
}

// Rebuilds the whole document with more records until it reaches target_bytes, so the result may
// be somewhat larger than asked, never smaller.
std::vector<std::uint8_t> MakeDocument(std::size_t target_bytes, bool key_table) {
    int records = 1000;
    for (;;) {
        doc_writer root(doc_writer::container_t::array, key_table);
        WriteRecords(root, records);
        std::vector<std::uint8_t> out;
        root.finish(out);
        if (out.size() >= target_bytes) return out;
        // Scales the count by the shortfall: if 1000 records gave 130,000 bytes, a 1 << 20 target
        // makes the next try 8066. The added 1 guarantees growth even when the ratio is barely
        // above one.
        records = static_cast<int>(records * (static_cast<double>(target_bytes) / out.size()) + 1);
    }
}

void BM_DocOpen1MB(benchmark::State& state) {
    const bool key_table = state.range(0) != 0;
    const std::vector<std::uint8_t> document = MakeDocument(1 << 20, key_table);
    for (auto _ : state) {
        // doc_open gets a new pos in each iteration, so each parse starts at the first byte.
        const std::uint8_t* pos = document.data();
        doc_node_t root = doc_open(pos, document.data() + document.size(), false);
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
    state.counters["doc_bytes"] = static_cast<double>(document.size());
}
BENCHMARK(BM_DocOpen1MB)->Arg(0)->Arg(1)->ArgName("key_table")->Unit(benchmark::kMillisecond);

void BM_DocWriter(benchmark::State& state) {
    const bool key_table = state.range(0) != 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        doc_writer root(doc_writer::container_t::array, key_table);
        WriteRecords(root, 10000);
        std::vector<std::uint8_t> out;
        root.finish(out);
        // The record count is fixed, so the size from the last iteration holds for all of them and
        // can be multiplied by the iteration count below.
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.SetItemsProcessed(state.iterations() * 10000 * 22);  // values per record
}
BENCHMARK(BM_DocWriter)->Arg(0)->Arg(1)->ArgName("key_table")->Unit(benchmark::kMillisecond);

}  // namespace
