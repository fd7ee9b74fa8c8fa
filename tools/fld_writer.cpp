// Writing FLD containers.
#include "tools/fld_writer.h"

#include "platform/win/byte_writer.h"
#include "vlib/fld.h"

// Builds the container in memory: a four-byte tag ending in the version digit, the total size with
// the header included, for FLD1 the record size and count, then the records unchanged.
std::optional<std::vector<std::uint8_t>> fld_write(fld_version_t version, std::uint32_t record_size,
                                                   const std::vector<std::uint8_t>& records) {
    if (record_size == 0 || records.size() % record_size != 0) return std::nullopt;
    const std::uint64_t header = version == fld_version_t::fld0 ? kFldHeaderSize0 : kFldHeaderSize1;
    const std::uint64_t total = header + records.size();
    // The size field has 32 bits, so a larger container is refused before anything is built.
    if (total > 0xFFFFFFFFu) return std::nullopt;
    win::ByteWriter out;
    for (char c : {'F', 'L', 'D', version == fld_version_t::fld0 ? '0' : '1'}) out.U8(c);
    out.U32(static_cast<std::uint32_t>(total));
    if (version == fld_version_t::fld1) {
        out.U32(record_size);
        out.U32(static_cast<std::uint32_t>(records.size() / record_size));
    }
    out.Bytes(records);
    return out.Take();
}
