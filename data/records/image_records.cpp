/*
 * Builds each picture table on the first call of its accessor and finds image records by id in the
 * loaded table.
 */
#include "data/records/image_records.h"

namespace info {

fld_table_t<imageinf_t>& image_table() {
    static fld_table_t<imageinf_t> table("btImage");
    return table;
}

fld_table_t<charcodeinf_t>& charcode_table() {
    static fld_table_t<charcodeinf_t> table("btChCode");
    return table;
}

imageinf_t imageinf_t::find(std::int32_t id) {
    return image_table().find(id);
}

std::string imageinf_t::name() const {
    std::string text;
    // The bound ends a name that fills all 32 bytes without a zero.
    for (std::uint32_t k = 0; k < kNameSize; ++k) {
        const std::uint8_t byte = get<kName>(k);
        if (byte == 0) break;
        text.push_back(static_cast<char>(byte));
    }
    return text;
}

}  // namespace info
