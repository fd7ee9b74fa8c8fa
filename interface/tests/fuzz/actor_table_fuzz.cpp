// Fuzz target: reads any bytes as the actor table's data file, looks ids up,
// makes every record's model path and loads its figure; a record found must
// lie inside the loaded table with the id asked for, and a path never climbs
// above the resource root nor passes its length limit.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/log.h"
#include "dungeon/tests/fuzz/table_fuzz_folder.h"
#include "interface/actors/actor.h"
#include "interface/actors/actor_table.h"

namespace {

// Whether a part of the path between separators is "..".
bool climbs(const std::string& path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t cut = path.find_first_of("\\/", start);
        if (cut == std::string::npos) cut = path.size();
        if (path.compare(start, cut - start, "..") == 0) return true;
        start = cut + 1;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    log_enabled = 0;
    namespace Interface = vessik::Interface;
    dungeon_fuzz::WriteTable("btActor", data, size);
    Interface::unload_actor_table();
    for (const Interface::actorinf_t record : Interface::actor_table().records()) {
        const Interface::actorinf_t found = Interface::find_actorinf(record.id());
        if (!found || found.id() != record.id()) __builtin_trap();
        if (found.bytes() < Interface::actor_table().records_begin() ||
            found.bytes() + Interface::actorinf_t::kRecordSize >
                Interface::actor_table().records_end())
            __builtin_trap();
        const std::string path = Interface::model_path(record);
        if (path.size() > Interface::kModelPathLimit) __builtin_trap();
        if (climbs(path)) __builtin_trap();
        (void)record.overlay_motion();
        (void)Interface::world_width(record, 1.0f, 1.0f);
        (void)Interface::load_figure(/*scene=*/nullptr, record, /*unit_flag=*/true, 1.0f,
                                     /*alpha=*/0.5f, /*figure_option=*/false);
    }
    for (const std::int32_t id : {0, 1, -1, 0x7FFFFFFF, static_cast<std::int32_t>(0x80000000u)})
        (void)Interface::find_actorinf(id);
    Interface::unload_actor_table();
    return 0;
}
