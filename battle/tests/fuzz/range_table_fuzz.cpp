// Fuzz target: any bytes read as a range table document, then every entry's
// cells asked for each facing and variant, the union of every facing, and
// the lookup with its ladders; none may crash or trip a sanitizer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "battle/ai/range_cells.h"
#include "battle/ai/range_table.h"
#include "vlib/doc_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace logic = vessik::battle::logic;
    const std::uint8_t* pos = data;
    const doc_node_t root = doc_open(pos, data + size, false);
    logic::set_range_table_for_testing(logic::read_range_table(root));
    const logic::range_table_t& table = logic::load_range_table();
    // A range-bonus record of 3, for the bonus ladder.
    std::array<std::uint8_t, 48> bonus{};
    bonus[16] = 3;
    for (const auto& [key, entry] : table.entries()) {
        for (std::int32_t variant = 0; variant < 2; ++variant) {
            for (std::int32_t direction = -1; direction < 9; ++direction)
                (void)logic::range_cells_sorted(&entry, variant, direction);
            (void)logic::range_cells_all_directions(&entry, variant);
        }
        logic::range_query_t query{static_cast<std::int32_t>(entry.id), {}, 0};
        (void)logic::range_offsets(query, 3);
        query.bonus.emplace(bonus.data(), 2u);
        (void)logic::range_offsets(query, static_cast<std::int32_t>(entry.volume));
    }
    logic::release_range_table();
    return 0;
}
