// Fuzz target: loads any bytes as a saved game data document, then reads
// every section (so every decoder runs on whatever the document held), saves
// the store and loads that save again, which must succeed and read back the
// same script integers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/data_store.h"
#include "data/script_vars.h"
#include "platform/win/debug_output.h"

using namespace vessik::data;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        win::SetDebugOutputSink([](std::wstring_view) {});
        return true;
    }();
    (void)quiet;
    data_save_reader(data, data + size);
    data_sections_t& s = sections();
    for_each_cached_section(s, [](const char*, auto& section) { section.get(); });
    if (s.status)
        for (auto& [id, entry] : s.status->get().valets) entry.get();
    if (s.dungeon) s.dungeon->get().identify.get();
    const ivalue_vector_t integers = ivalue_section();
    s.ivalue.mark_changed();  // encode it again from the decoded form
    std::vector<std::uint8_t> saved;
    if (!data_save_writer(saved)) __builtin_trap();
    if (!data_save_reader(saved.data(), saved.data() + saved.size())) __builtin_trap();
    if (ivalue_section() != integers) __builtin_trap();
    return 0;
}
