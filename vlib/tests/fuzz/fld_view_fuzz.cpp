// Fuzz target: checks any bytes as a table file, with and without container,
// and reads every record it yields. The first byte picks the record size.
#include <cstddef>
#include <cstdint>

#include "tests/support/fuzz_quiet_output.h"
#include "vlib/fld.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    solvenk::testing::SilenceDebugOutput();
    if (size == 0) return 0;
    const std::uint32_t record_size = data[0] % 33;
    const std::uint8_t* begin = data + 1;
    const std::uint8_t* end = data + size;
    for (bool container : {true, false}) {
        const fld_range_t range = vdl_table_records(begin, end, "fuzz", container, record_size);
        if ((range.begin == nullptr) != (range.end == nullptr)) __builtin_trap();
        if (range.begin != nullptr && (range.begin < begin || range.end > end)) __builtin_trap();
        volatile std::uint8_t sum = 0;
        for (const std::uint8_t* p = range.begin; p != range.end; ++p) sum = sum + *p;
    }
    return 0;
}
