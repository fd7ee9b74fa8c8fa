// Fuzz target: reads any bytes as a text table document, then looks texts up
// and reduces the templates of the ids the input names.
#include <cstddef>
#include <cstdint>

#include "core/log.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    log_enabled = 0;  // warnings are expected; keep the run's output quiet
    vessik::data::text_table_t table;
    table.read_document(data, size);
    if (table.load_pending()) __builtin_trap();
    for (std::int32_t group : {0, 1, 2, 12}) {
        for (std::int32_t id = -1; id < 16; ++id) {
            for (std::int32_t index = -1; index < 4; ++index) {
                const auto& text = table.get_variant(group, id, index);
                if (text.c_str() == nullptr || text.c_str()[text.length()] != '\0')
                    __builtin_trap();
            }
        }
    }
    for (std::int32_t id = 0; id < 8; ++id) (void)table.plain(id).set_slot(6, L"$&$$").to_text();
    return 0;
}
