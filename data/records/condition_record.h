// info::conditioninf_t, the 54-byte record of "btCondition" (packed, so
// records sit at unaligned offsets), sorted by condition id.
#pragma once

#include <cstdint>

#include "data/records/record_field.h"

namespace info {

class conditioninf_t : public record_view_t {
public:
    using record_view_t::record_view_t;
    using fld_less = fld_less_i32_t;
    static constexpr std::uint32_t kRecordSize = 54;

    static constexpr record_field_t kId{"id", 0, field_kind_t::i32};
    // Conditions removed when this one is added (0 none).
    static constexpr record_field_t kCancels{"cancels", 4, field_kind_t::i32, 3, 4};
    static constexpr record_field_t kReflections{"reflections", 16, field_kind_t::i32, 2, 4};
    // Durations in turns, two rows of three entries (by rank level 0 to 2),
    // element row * 3 + rank; 0x7FFF or more lasts for ever.
    static constexpr record_field_t kDurationMin{"duration_min", 24, field_kind_t::i16, 6, 4};
    static constexpr record_field_t kDurationMax{"duration_max", 26, field_kind_t::i16, 6, 4};
    // Turns added when the victim is on the source's side, and otherwise.
    static constexpr record_field_t kSameSideTurns{"same_side_turns", 48, field_kind_t::i8};
    static constexpr record_field_t kOtherSideTurns{"other_side_turns", 49, field_kind_t::i8};
    // Flag bytes; byte 51 bit 0 makes a kind-4 skill effect always apply.
    static constexpr record_field_t kFlags50{"flags50", 50, field_kind_t::u8};
    static constexpr record_field_t kFlags{"flags", 51, field_kind_t::u8};
    static constexpr record_field_t kFlags52{"flags52", 52, field_kind_t::u8};

    static constexpr const record_field_t* kFields[] = {
        &kId,          &kCancels,       &kReflections,    &kDurationMin,
        &kDurationMax, &kSameSideTurns, &kOtherSideTurns, &kFlags50,
        &kFlags,       &kFlags52};

    std::int32_t id() const { return get<kId>(); }
    std::int32_t cancels(std::uint32_t index) const { return get<kCancels>(index); }
    std::int32_t reflections(std::uint32_t index) const { return get<kReflections>(index); }
    std::int16_t duration_min(std::uint32_t row, std::uint32_t rank) const {
        return get<kDurationMin>(row * 3 + rank);
    }
    std::int16_t duration_max(std::uint32_t row, std::uint32_t rank) const {
        return get<kDurationMax>(row * 3 + rank);
    }
    std::int8_t same_side_turns() const { return get<kSameSideTurns>(); }
    std::int8_t other_side_turns() const { return get<kOtherSideTurns>(); }
    std::uint8_t flags50() const { return get<kFlags50>(); }
    std::uint8_t flags() const { return get<kFlags>(); }
    std::uint8_t flags52() const { return get<kFlags52>(); }
};

}  // namespace info
