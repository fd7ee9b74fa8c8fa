// Loading a master table's records from the data folder.
#pragma once

#include <cstdint>

#include "platform/win/local_alloc.h"

// The loaded file and the records inside it (begin and end both null when
// there are none).
struct vdl_table_t {
    win::LocalPtr<std::uint8_t> buffer;
    const std::uint8_t* begin = nullptr;
    const std::uint8_t* end = nullptr;
};

// Reads "data\<name>" and finds its records of `record_size` bytes: inside
// an FLD0/FLD1 container when `container` is set (checked as fld_view does),
// else the whole file. A missing or refused file gives no records.
vdl_table_t vdl_load_table(const char* name, bool container, std::uint32_t record_size);
