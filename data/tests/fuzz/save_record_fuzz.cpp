// Fuzz target: loads any bytes as a saved game data document, then reads
// every section (so every decoder runs on whatever the document held) and
// runs every keyed lookup on every member of the root map, saves
// the store and loads that save again, which must succeed and read back the
// same script integers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "tests/support/fuzz_quiet_output.h"
#include "vlib/doc_reader.h"

using namespace vessik::data;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    solvenk::testing::SilenceDebugOutput();
    data_save_reader(data, data + size);
    data_sections_t& s = sections();
    for_each_cached_section(s, [](const char*, auto& section) { section.get(); });
    if (s.status)
        for (auto& [id, entry] : s.status->get().valets) entry.get();
    const std::uint8_t* pos = data;
    const doc_node_t root = doc_open(pos, data + size, false);
    if (const doc_object_t* object = root.object()) {
        for (const auto& [key, value] : object->members) {
            const std::string name(key);
            seed_block_t seed{};
            doc_get_seed_block(root, name, seed);
            auto engine = std::make_shared<vessik::Xorshift::xorshift_t<64>>();
            doc_get_shared_engine(root, name, engine);
            const std::int64_t integer = doc_get_int64_or(root, name, 0);
            if (doc_get_int64_or(root, name, 1) != integer && integer != 0) __builtin_trap();
            const auto bytes = doc_get_bytes(root, name);
            const bool decoded = doc_get_decoded(root, name, [](const doc_node_t& inner) {
                for (std::size_t k = 0; k < inner.size(); ++k) value_as_int64(inner.at(k));
            });
            if (!bytes.empty() && !decoded) __builtin_trap();
            const doc_node_t container = doc_get_container(root, name);
            if (!container.empty() && !container.is_array() && !container.is_object())
                __builtin_trap();
        }
    }
    if (s.dungeon) s.dungeon->get().identify.get();
    const ivalue_vector_t integers = ivalue_section();
    s.ivalue.mark_changed();  // encode it again from the decoded form
    std::vector<std::uint8_t> saved;
    if (!data_save_writer(saved)) __builtin_trap();
    if (!data_save_reader(saved.data(), saved.data() + saved.size())) __builtin_trap();
    if (ivalue_section() != integers) __builtin_trap();
    return 0;
}
