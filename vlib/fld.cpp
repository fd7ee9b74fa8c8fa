// FLD container checks and the data library's error lines.
#include "vlib/fld.h"
#include "platform/win/byte_order.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <stdexcept>

#include "core/log.h"
#include "platform/win/format.h"

namespace {

// Turns the raw bytes of a table file into a bounded run of records, and formats the log lines and
// exceptions for data that fails. vdl_table_records is the entry for both kinds of file: it passes
// containers to fld_view and divides a plain file by the record size itself. The helpers that
// write log lines take no lock, so their callers hold the log lock first.
constexpr const char* kFldSource = "vlib\\vdlFLD";
constexpr const char* kDeserializeSource = "vlib\\vdlDeserialize";

std::ostream& begin_line(const char* source, const char* level) {
    return vessik::LOG::get_logstream() << source << "(-1): " << level << ": ";
}

// A zero record size would divide by zero; no table has one.
void log_zero_record_size(const char* name) {
    begin_line(kFldSource, "error") << "element size."
                                    << " request size:0 " << name << log_endl;
}

}  // namespace

fld_records_t fld_view(const std::uint8_t* begin, const std::uint8_t* end, const char* name,
                       std::uint32_t record_size) {
    std::lock_guard lock(vessik::LOG::get_lock());
    const auto size = static_cast<std::uint64_t>(end - begin);
    // This test comes first because the tag and the total size are read from the first 8 bytes.
    if (size < kFldHeaderSize0) {
        begin_line(kFldSource, "error") << "unknown file format. " << name << log_endl;
        return {};
    }
    const std::uint32_t total = win::ReadLe32(begin + 4);
    if (total != size) {
        begin_line(kFldSource, "error")
            << "file size."
            << " read size:" << size << " wrote size:" << total << ' ' << name << log_endl;
        return {};
    }
    if (record_size == 0) {
        log_zero_record_size(name);
        return {};
    }
    // Bytes after the last whole record are ignored: a 47-byte FLD0 file with 10-byte records
    // gives (47 - 8) / 10 = 3 records and leaves 9 bytes unused.
    if (std::memcmp(begin, "FLD0", 4) == 0) {
        return {begin + kFldHeaderSize0,
                static_cast<std::uint32_t>((size - kFldHeaderSize0) / record_size)};
    }
    if (std::memcmp(begin, "FLD1", 4) != 0) {
        begin_line(kFldSource, "error") << "unknown file version. " << name << log_endl;
        return {};
    }
    // Must precede the reads at offsets 8 and 12, which an FLD0-sized header does not have.
    if (size < kFldHeaderSize1) {
        begin_line(kFldSource, "error")
            << "header size."
            << " read size:" << size << " header size:" << kFldHeaderSize1 << ' ' << name
            << log_endl;
        return {};
    }
    fld_records_t result{begin + kFldHeaderSize1,
                         static_cast<std::uint32_t>((size - kFldHeaderSize1) / record_size)};
    const std::uint32_t recorded_size = win::ReadLe32(begin + 8);
    const std::uint32_t recorded_count = win::ReadLe32(begin + 12);
    // A file without a whole record passes even when the sizes differ, since no record would be
    // misread.
    if (recorded_size != record_size && result.count != 0) {
        begin_line(kFldSource, "error")
            << "element size."
            << " request size:" << record_size << " recorded size:" << recorded_size << ' ' << name
            << log_endl;
        result.records = nullptr;
    }
    if (recorded_count != result.count) {
        begin_line(kFldSource, "warning")
            << "element count."
            << " read count:" << result.count << " recorded count:" << recorded_count << ' ' << name
            << log_endl;
        // The smaller count wins, so records past the file's end are never reported: with 5 in the
        // file, a recorded 7 gives 5 and a recorded 4 gives 4.
        result.count = std::min(result.count, recorded_count);
    }
    return result;
}

fld_range_t vdl_table_records(const std::uint8_t* begin, const std::uint8_t* end, const char* name,
                              bool container, std::uint32_t record_size) {
    // An empty or null buffer gives no records and no log line.
    if (begin == nullptr || end <= begin) return {};
    fld_records_t view;
    if (container) {
        view = fld_view(begin, end, name, record_size);
    } else if (record_size == 0) {
        std::lock_guard lock(vessik::LOG::get_lock());
        log_zero_record_size(name);
    } else {
        view = {begin,
                static_cast<std::uint32_t>(static_cast<std::uint64_t>(end - begin) / record_size)};
    }
    // Both conditions matter: a record size mismatch leaves a null pointer with a nonzero count,
    // and an empty table a valid pointer with count 0.
    if (view.records == nullptr || view.count == 0) return {};
    // The product is formed in 64 bits, as count times size may not fit in 32.
    return {view.records, view.records + std::uint64_t{view.count} * record_size};
}

void vdl_log_deserialize_error(const std::exception& error, const char* name) {
    std::lock_guard lock(vessik::LOG::get_lock());
    begin_line(kDeserializeSource, "error")
        << "deserialize. " << error.what() << " \"" << name << '"' << log_endl;
}

// Rethrowing at each nesting level builds a path: "3:bad" caught at element 7 becomes "7:3:bad".
void vdl_element_error(std::uint32_t index, const std::exception& error) {
    throw std::runtime_error(win::Format("%u:%s", index, error.what()));
}
