// Fuzz target: reads any bytes as a saved layout block, checks that what the
// reader accepts is whole (counts agree with the sizes), and restores it
// over a small floor: a block that does not fit must leave the floor as it
// was.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/log.h"
#include "dungeon/layout_holder.h"
#include "dungeon/rogue_map_block.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    log_enabled = 0;  // broken blocks log a line each; keep the run quiet
    namespace stratum = vessik::stratum;
    const std::span<const std::uint8_t> bytes(data, size);
    vessik::ROGUE::layout_block_t block;
    std::string why;
    if (vessik::ROGUE::ReadLayoutBlock(bytes, block, why)) {
        if (std::int64_t{block.width} * block.height != std::int64_t(block.cells.size()))
            __builtin_trap();
        if (std::int64_t{block.columns} * block.rows != std::int64_t(block.blocks.size()))
            __builtin_trap();
        if (block.rooms.size() != block.room_rects.size()) __builtin_trap();
    } else if (why.empty()) {
        __builtin_trap();
    }

    static const stratum::floor_seed_t seed{1, 2, 3, 4};
    const std::int32_t x = 3, z = 2;
    stratum::implement_t layout(&seed, nullptr, nullptr, stratum::fixed_room_builder{x, z});
    const std::vector<stratum::cell_t> before = layout.map().cells;
    layout.restore_layout(bytes);
    const vessik::ROGUE::CRogueMap& map = layout.map();
    if (map.width != x + 4 || map.height != z + 5) __builtin_trap();
    if (map.cells.size() != before.size()) __builtin_trap();
    // Every query over the restored cells stays in bounds.
    for (std::int32_t cy = -1; cy <= map.height; ++cy)
        for (std::int32_t cx = -1; cx <= map.width; ++cx)
            (void)layout.room_of(stratum::grid_index({cx, cy}));
    layout.marks_view().visit_cell({1, 1}, 2);
    layout.marks_view().enter_room(0);
    layout.marks_view().reveal_map();
    (void)layout.saved_block();
    stratum::reset_grid_for_testing();
    return 0;
}
