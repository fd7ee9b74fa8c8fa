// Fuzz target: reads any bytes as the room table's data file and looks
// ranks up by nearness and exactly; a record found must lie inside the
// loaded table and have the key the rules allow.
#include <cstddef>
#include <cstdint>

#include "core/log.h"
#include "dungeon/room_tables.h"
#include "dungeon/tests/fuzz/table_fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    log_enabled = 0;
    namespace stratum = vessik::stratum;
    dungeon_fuzz::WriteTable("btRoom", data, size);
    stratum::unload_floor_tables();
    stratum::room_table().ensure_loaded();
    for (std::uint32_t id : {0u, 1u, 3u, 500u, 999u, 1000u, 1001u, 0xFFFFFFFFu}) {
        vessik::core::xorshift128_t engine{1, 2, 3, 4};
        const stratum::roominf_t found = stratum::find_roominf(id, engine);
        if (!found) continue;
        const std::uint8_t* at = found.bytes();
        if (at < stratum::room_table().records_begin() ||
            at + stratum::roominf_t::kRecordSize > stratum::room_table().records_end())
            __builtin_trap();
        if (id >= 1000 && found.key() != id) __builtin_trap();
        if (id < 1000 && found.key() >= 1000) __builtin_trap();
        for (int k = 0; k < stratum::roominf_t::kParameters; ++k) (void)found.parameter(k);
    }
    stratum::unload_floor_tables();
    return 0;
}
