// The FLD table container and the checks that turn a loaded table file into
// its records. Layout (little-endian): "FLD0" or "FLD1", the total size
// (must equal the file's size), and for FLD1 the record size and count as
// written; records follow back to back from offset 8 (FLD0) or 16 (FLD1).
// Problems are written to the log stream as one line each, in the form
//   vlib\vdlFLD(-1): error: <message><details> <data name>
#pragma once

#include <cstdint>
#include <exception>

inline constexpr std::uint32_t kFldHeaderSize0 = 8;
inline constexpr std::uint32_t kFldHeaderSize1 = 16;

// The records of a table file: the first record and their count. `records`
// is null when the file is refused (the count may still be set when only the
// record size was wrong).
struct fld_records_t {
    const std::uint8_t* records = nullptr;
    std::uint32_t count = 0;
};

// Checks the container in [begin, end) for records of `record_size` bytes.
// `name` is the data name used in the log lines. A record size of 0 is
// refused with an error line.
fld_records_t fld_view(const std::uint8_t* begin, const std::uint8_t* end, const char* name,
                       std::uint32_t record_size);

// The records of a loaded table file, with or without container; begin and
// end are both null when there are none.
struct fld_range_t {
    const std::uint8_t* begin = nullptr;
    const std::uint8_t* end = nullptr;
};
fld_range_t vdl_table_records(const std::uint8_t* begin, const std::uint8_t* end, const char* name,
                              bool container, std::uint32_t record_size);

// Logs "vlib\vdlDeserialize(-1): error: deserialize. <what> "<name>"" when
// turning a loaded document into records failed.
void vdl_log_deserialize_error(const std::exception& error, const char* name);

// Raises std::runtime_error "<index>:<what>" so that the failing element's
// position travels with the first error's text.
[[noreturn]] void vdl_element_error(std::uint32_t index, const std::exception& error);
