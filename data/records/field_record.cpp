// The btField record: its name rules and its decoding.
#include "data/records/field_record.h"

#include <cstring>

#include "platform/win/code_page.h"

namespace vessik::stratum {

// The result points into the record and is valid only as long as those bytes are. A name that
// fills its whole field has no ending zero and gets the full kNameSize as length.
std::string_view field_name_of(const std::uint8_t* record) {
    const char* name = reinterpret_cast<const char*>(record + fieldinf_record_t::kName.offset);
    const void* zero = std::memchr(name, 0, fieldinf_record_t::kNameSize);
    const std::size_t length = zero
                                   ? static_cast<std::size_t>(static_cast<const char*>(zero) - name)
                                   : fieldinf_record_t::kNameSize;
    return {name, length};
}

int compare_field_names(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    const auto next = [](std::string_view text, std::size_t& at) {
        const auto lead = static_cast<unsigned char>(text[at++]);
        // A double-byte character is compared as one number, 0x83 0x41 as 0x8341, so it sorts
        // after every single byte. A lead byte at the very end is taken alone instead of reading
        // past the text.
        if (win::IsLeadByte932(lead) && at < text.size())
            return (unsigned{lead} << 8) | static_cast<unsigned char>(text[at++]);
        return unsigned{lead};
    };
    while (i < a.size() && j < b.size()) {
        const unsigned ca = next(a, i);
        const unsigned cb = next(b, j);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // All shared characters are equal here, so the longer name is the greater one.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

// Rewrites the names in place. compare_field_names does not fold case, so the folding has to
// happen here.
void fieldinf_record_t::presort_t::operator()(std::uint8_t* begin, std::uint8_t* end) const {
    for (std::uint8_t* record = begin; end - record >= std::ptrdiff_t{kRecordSize};
         record += kRecordSize) {
        std::uint8_t* name = record + kName.offset;
        if (win::ReadLe32(record) == kNamedColon) {
            std::memset(name, 0, kNameSize);
            name[0] = ':';
            continue;
        }
        for (std::uint32_t k = 0; k < kNameSize && name[k] != 0; ++k) {
            if (win::IsLeadByte932(name[k])) {
                // A trail byte can lie in the range of a to z; folding 0x83 0x61 would turn it
                // into 0x83 0x41, another character.
                ++k;  // the trail byte stays as it is
            } else if (name[k] >= 'a' && name[k] <= 'z') {
                name[k] = static_cast<std::uint8_t>(name[k] - 'a' + 'A');
            }
        }
    }
}

// Reads 44 bytes from `record`, which must all be there.
fieldinf_t fieldinf_t::from_bytes(const std::uint8_t* record) {
    fieldinf_t field;
    field.terrain = win::ReadLe32(record);
    std::memcpy(field.name.data(), record + 4, field.name.size());
    field.scale = win::ReadLeDouble(record + 20);
    field.effect_chance_1 = win::ReadLeFloat(record + 28);
    field.effect_chance_2 = win::ReadLeFloat(record + 32);
    field.turn_factor = win::ReadLeFloat(record + 36);
    field.stage_flags = record[40];
    field.reserved_1 = record[41];
    field.stop_flags = record[42];
    field.reserved_2 = record[43];
    return field;
}

// The view points into this object's own name array and must not outlive it.
std::string_view fieldinf_t::name_text() const {
    const void* zero = std::memchr(name.data(), 0, name.size());
    return {name.data(),
            zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - name.data())
                 : name.size()};
}

}  // namespace vessik::stratum
