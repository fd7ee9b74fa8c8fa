// The 36-byte drop records of the nine drop tables ("btDropped" and its
// difficulty variants): one layout, one type per table, sorted by id.
#pragma once

#include <cstdint>

#include "data/records/record_field.h"

namespace info {

class droppedinf_t : public record_view_t {
public:
    using record_view_t::record_view_t;
    using fld_less = fld_less_i32_t;
    static constexpr std::uint32_t kRecordSize = 36;

    // The top byte is the kind of the dropped thing (0x00, 0x01, 0x29 ...).
    static constexpr record_field_t kId{"id", 0, field_kind_t::u32};
    static constexpr record_field_t kLevelLo{"level_lo", 4, field_kind_t::i16};
    static constexpr record_field_t kLevelHi{"level_hi", 6, field_kind_t::i16};
    // The level minus level_lo must be a multiple of it.
    static constexpr record_field_t kLevelStep{"level_step", 8, field_kind_t::i32};
    // Two {lo, hi, from, to} rows of the weight interpolation.
    static constexpr record_field_t kWeightLo{"weight_lo", 16, field_kind_t::i16, 2, 8};
    static constexpr record_field_t kWeightHi{"weight_hi", 18, field_kind_t::i16, 2, 8};
    static constexpr record_field_t kWeightFrom{"weight_from", 20, field_kind_t::i16, 2, 8};
    static constexpr record_field_t kWeightTo{"weight_to", 22, field_kind_t::i16, 2, 8};
    // Availability by game style and maze rank.
    static constexpr record_field_t kStyleBits{"style_bits", 32, field_kind_t::u8};

    static constexpr const record_field_t* kFields[] = {&kId,         &kLevelLo,  &kLevelHi,
                                                        &kLevelStep,  &kWeightLo, &kWeightHi,
                                                        &kWeightFrom, &kWeightTo, &kStyleBits};

    std::uint32_t id() const { return get<kId>(); }
    std::int16_t level_lo() const { return get<kLevelLo>(); }
    std::int16_t level_hi() const { return get<kLevelHi>(); }
    std::int32_t level_step() const { return get<kLevelStep>(); }
    // Row `row` (0 or 1) of the weight interpolation.
    std::int16_t weight_lo(std::uint32_t row) const { return get<kWeightLo>(row); }
    std::int16_t weight_hi(std::uint32_t row) const { return get<kWeightHi>(row); }
    std::int16_t weight_from(std::uint32_t row) const { return get<kWeightFrom>(row); }
    std::int16_t weight_to(std::uint32_t row) const { return get<kWeightTo>(row); }
    std::uint8_t style_bits() const { return get<kStyleBits>(); }
};

// The drop table types, one per table.
template <int Table>
class dropped_table_record_t : public droppedinf_t {
public:
    using droppedinf_t::droppedinf_t;
};
using droppedinf_kaeraz1_t = dropped_table_record_t<1>;
using droppedinf_kaeraz2_t = dropped_table_record_t<2>;
using droppedinf_kodoku1_t = dropped_table_record_t<3>;
using droppedinf_veryeasy_t = dropped_table_record_t<4>;
using droppedinf_easy_t = dropped_table_record_t<5>;
using droppedinf_normal_t = dropped_table_record_t<6>;
using droppedinf_hard_t = dropped_table_record_t<7>;
using droppedinf_nightmare_t = dropped_table_record_t<8>;
using droppedinf_nml_dungeon_t = dropped_table_record_t<9>;

}  // namespace info
