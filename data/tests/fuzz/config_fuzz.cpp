// Fuzz target: reads any bytes as a "btConfig" document, checks that every
// element keeps its position and one of the configuration's kinds, and
// converts and prints each value as the getters and the checker do.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "core/any_config.h"
#include "data/rules/config.h"
#include "tests/support/fuzz_quiet_output.h"
#include "vlib/doc_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    solvenk::testing::SilenceDebugOutput();
    const std::uint8_t* pos = data;
    const doc_node_t root = doc_open(pos, data + size, /*lower_keys=*/false);
    const std::vector<any::CAny> values = config_read_values(root);
    if (!root.is_array() && !values.empty()) __builtin_trap();
    if (root.is_array() && values.size() != root.size()) __builtin_trap();
    std::ostringstream out;
    for (const any::CAny& value : values) {
        switch (value.kind()) {
            case any::CAny::kEmpty:
            case any::CAny::kBool:
            case any::CAny::kInt64:
            case any::CAny::kUint64:
            case any::CAny::kFloat:
                break;
            default:
                if (!value.HoldsDouble()) __builtin_trap();
        }
        any::CAny::Print(out, config_value_to_int64(value));
        any::CAny::Print(out, config_value_to_float(value));
        any::CAny::Print(out, config_value_to_bool(value));
        any::CAny::Print(out, any::CAny::ToDouble(value));
    }
    return 0;
}
