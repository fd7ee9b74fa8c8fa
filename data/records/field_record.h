// The 44-byte record of "btField": per stage, the terrain word, the stage
// scale, the two floor-effect chances, the turn factor and the stage and
// stop flags. The table is sorted by name; names are upper-cased when it
// loads, and a record whose terrain word is 0x2DFFFFFF is named ":".
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "data/records/record_field.h"

namespace vessik::stratum {

// The stored name of a record: its bytes up to the first zero, never more
// than the record's 16 name bytes.
std::string_view field_name_of(const std::uint8_t* record);
// Compares two names as code page 932 text: a double-byte character counts
// as one character of value lead * 256 + trail, a single byte as itself.
int compare_field_names(std::string_view a, std::string_view b);

// A view of one record inside the loaded table.
class fieldinf_record_t : public record_view_t {
public:
    using record_view_t::record_view_t;
    static constexpr std::uint32_t kRecordSize = 44;
    static constexpr std::uint32_t kNameSize = 16;
    static constexpr std::uint32_t kNamedColon = 0x2DFFFFFF;

    struct name_key_t {
        std::string_view name;
        bool operator<(const name_key_t& other) const {
            return compare_field_names(name, other.name) < 0;
        }
        bool operator==(const name_key_t& other) const { return name == other.name; }
    };
    struct fld_less {
        static name_key_t key_of(const std::uint8_t* record) { return {field_name_of(record)}; }
    };
    // At load, in file order: names a record whose terrain word is
    // 0x2DFFFFFF ":" and upper-cases every other name's ASCII letters within
    // its 16 bytes (never the trail byte of a double-byte character).
    struct presort_t {
        void operator()(std::uint8_t* begin, std::uint8_t* end) const;
    };

    static constexpr record_field_t kTerrain{"terrain", 0, field_kind_t::u32};
    static constexpr record_field_t kName{"name", 4, field_kind_t::u8, kNameSize, 1};
    static constexpr record_field_t kScale{"scale", 20, field_kind_t::f64};
    static constexpr record_field_t kEffectChance1{"effect_chance_1", 28, field_kind_t::f32};
    static constexpr record_field_t kEffectChance2{"effect_chance_2", 32, field_kind_t::f32};
    static constexpr record_field_t kTurnFactor{"turn_factor", 36, field_kind_t::f32};
    // 1 draw layer 5; 4 and 16 filler margins; 8 floor effect 1 from the start.
    static constexpr record_field_t kStageFlags{"stage_flags", 40, field_kind_t::u8};
    // Bits 0, 1, 2, 3 and 5 enable the stop types.
    static constexpr record_field_t kStopFlags{"stop_flags", 42, field_kind_t::u8};
    static constexpr const record_field_t* kFields[] = {
        &kTerrain,       &kName,       &kScale,      &kEffectChance1,
        &kEffectChance2, &kTurnFactor, &kStageFlags, &kStopFlags};

    std::string_view name() const { return field_name_of(bytes()); }
};

// A stage record by value: the layout and the callers keep copies.
struct fieldinf_t {
    std::uint32_t terrain = 0;
    std::array<char, fieldinf_record_t::kNameSize> name{};
    double scale = 0.0;
    float effect_chance_1 = 0.0f;
    float effect_chance_2 = 0.0f;
    float turn_factor = 0.0f;
    std::uint8_t stage_flags = 0;
    std::uint8_t reserved_1 = 0;
    std::uint8_t stop_flags = 0;
    std::uint8_t reserved_2 = 0;

    // The record's 44 bytes decoded field by field.
    static fieldinf_t from_bytes(const std::uint8_t* record);
    std::string_view name_text() const;
};

}  // namespace vessik::stratum
