// Writing FLD containers.
#include "tools/fld_writer.h"

#include "vlib/fld.h"

namespace {

void put_u32(std::vector<std::uint8_t>& out, std::uint64_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

}  // namespace

std::optional<std::vector<std::uint8_t>> fld_write(fld_version_t version, std::uint32_t record_size,
                                                   const std::vector<std::uint8_t>& records) {
    if (record_size == 0 || records.size() % record_size != 0) return std::nullopt;
    const std::uint64_t header = version == fld_version_t::fld0 ? kFldHeaderSize0 : kFldHeaderSize1;
    const std::uint64_t total = header + records.size();
    if (total > 0xFFFFFFFFu) return std::nullopt;
    std::vector<std::uint8_t> out{
        'F', 'L', 'D', version == fld_version_t::fld0 ? std::uint8_t{'0'} : std::uint8_t{'1'}};
    put_u32(out, total);
    if (version == fld_version_t::fld1) {
        put_u32(out, record_size);
        put_u32(out, records.size() / record_size);
    }
    out.insert(out.end(), records.begin(), records.end());
    return out;
}
