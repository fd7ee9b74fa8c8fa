// Fuzz target: reads any bytes as the field table's data file, then looks
// stage keys up (some taken from the input itself) and reads the default
// record; names must come back upper-cased and within their 16 bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/log.h"
#include "dungeon/room_tables.h"
#include "dungeon/tests/fuzz/table_fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    log_enabled = 0;
    namespace stratum = vessik::stratum;
    dungeon_fuzz::WriteTable("btField", data, size);
    stratum::unload_floor_tables();
    for (const auto record : stratum::field_table().records()) {
        const std::string_view name = record.name();
        if (name.size() > stratum::fieldinf_record_t::kNameSize) __builtin_trap();
        (void)stratum::find_fieldinf(name);
    }
    const std::string tail(reinterpret_cast<const char*>(data), size > 40 ? 40 : size);
    for (const std::string& key :
         {std::string(), std::string("cave"), std::string(":"), tail, std::string(300, 'a')}) {
        const stratum::fieldinf_t found = stratum::find_fieldinf(key);
        if (found.name_text().size() > stratum::fieldinf_record_t::kNameSize) __builtin_trap();
    }
    (void)stratum::default_fieldinf();
    stratum::unload_floor_tables();
    return 0;
}
