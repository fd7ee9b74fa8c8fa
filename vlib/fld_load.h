// Loading a master table's records from the data folder.
#pragma once

#include <cstdint>
#include <vector>

// The loaded file and the records inside it (begin and end both null when
// there are none). Moving it keeps the record pointers valid; copying would
// not, so it only moves.
struct vdl_table_t {
    vdl_table_t() = default;
    vdl_table_t(vdl_table_t&&) = default;
    vdl_table_t& operator=(vdl_table_t&&) = default;

    std::vector<std::uint8_t> buffer;
    const std::uint8_t* begin = nullptr;
    const std::uint8_t* end = nullptr;
};

// Reads "data\<name>" and finds its records of `record_size` bytes: inside
// an FLD0/FLD1 container when `container` is set (checked as fld_view does),
// else the whole file. A missing or refused file gives no records.
vdl_table_t vdl_load_table(const char* name, bool container, std::uint32_t record_size);
