// Loading master tables.
#include "vlib/fld_load.h"

#include "vlib/doc_load.h"
#include "vlib/fld.h"

// Loads the file and locates its records inside the returned buffer, so the range lives only as
// long as that buffer; a refused file keeps its bytes but has a null range.
vdl_table_t vdl_load_table(const char* name, bool container, std::uint32_t record_size) {
    vdl_table_t result;
    result.buffer = vdl_load_data_file(name);
    if (!result.buffer.empty()) {
        const std::uint8_t* data = result.buffer.data();
        const fld_range_t range =
            vdl_table_records(data, data + result.buffer.size(), name, container, record_size);
        result.begin = range.begin;
        result.end = range.end;
    }
    return result;
}
