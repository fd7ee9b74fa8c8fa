// Fuzz target: reads any bytes as a "btParam" document and asks every table
// of it (and the root itself) the numbers and weighted lists the battle asks,
// at indexes before, inside and past the arrays.
#include <cstddef>
#include <cstdint>

#include "data/rules/param_store.h"
#include "tests/support/fuzz_quiet_output.h"
#include "vlib/doc_reader.h"

namespace {

void Ask(const doc_node_t& table) {
    for (const char* key : {"deliverable", "usage-rate", "life", "distance", "area-ratio"}) {
        (void)info::param_number(table, key, 0.5);
        for (const std::uint32_t index : {0u, 1u, 7u, 0xFFFFFFFFu})
            (void)info::param_number_at(
                table, key, [index] { return index; }, -1.0);
    }
    for (const std::uint32_t index : {0u, 2u, 0xFFFFFFFFu}) {
        for (const bool share : {false, true}) {
            const auto list = info::deliverable_ids(table, index, share);
            // Every entry has a positive weight and an id; the sum is theirs.
            for (const auto& entry : list.entries)
                if (!(entry.weight > 0.0) || entry.value == 0) __builtin_trap();
            if (list.entries.empty() && list.sum != 0.0) __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    solvenk::testing::SilenceDebugOutput();
    const std::uint8_t* pos = data;
    const doc_node_t root = doc_open(pos, data + size, /*lower_keys=*/false);
    Ask(root);
    if (root.is_object())
        for (const auto& [key, value] : root.object()->members) Ask(value);
    return 0;
}
