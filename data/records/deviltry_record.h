// info::deviltryinf_t, the 28-byte record of "btDeviltry", sorted by id (also
// the skill id looked up in "btSkill").
#pragma once

#include <cstdint>

#include "data/records/record_field.h"

namespace info {

// Typed reading of one record in place: each accessor passes its field descriptor to get, which
// reads at that offset and kind, so a descriptor has to match the stored layout exactly.
class deviltryinf_t : public record_view_t {
public:
    using record_view_t::record_view_t;
    using fld_less = fld_less_i32_t;
    static constexpr std::uint32_t kRecordSize = 28;

    static constexpr record_field_t kId{"id", 0, field_kind_t::i32};
    // The id ends at byte 4, so bytes 4 and 5 have no descriptor; neither do bytes 8 and 9,
    // between this field and the count.
    static constexpr record_field_t kNeed{"need", 6, field_kind_t::u16};
    static constexpr record_field_t kCount{"count", 10, field_kind_t::u16};
    // Non-zero: the target fields below take their defaults on first use.
    static constexpr record_field_t kUseDefault{"use_default", 12, field_kind_t::u32};
    static constexpr record_field_t kTarget{"target", 16, field_kind_t::i32};
    static constexpr record_field_t kTargetLo{"target_lo", 20, field_kind_t::i16};
    static constexpr record_field_t kTargetHi{"target_hi", 22, field_kind_t::i16};
    // The last field: four bytes from 24 end at 28, the record size.
    static constexpr record_field_t kTargetWeight{"target_weight", 24, field_kind_t::f32};

    static constexpr const record_field_t* kFields[] = {
        &kId, &kNeed, &kCount, &kUseDefault, &kTarget, &kTargetLo, &kTargetHi, &kTargetWeight};

    std::int32_t id() const { return get<kId>(); }
    std::uint16_t need() const { return get<kNeed>(); }
    std::uint16_t count() const { return get<kCount>(); }
    std::uint32_t use_default() const { return get<kUseDefault>(); }
    // This and the three accessors below return the stored values without looking at use_default,
    // so a caller that wants the defaults has to test that field itself.
    std::int32_t target() const { return get<kTarget>(); }
    std::int16_t target_lo() const { return get<kTargetLo>(); }
    std::int16_t target_hi() const { return get<kTargetHi>(); }
    float target_weight() const { return get<kTargetWeight>(); }
};

}  // namespace info
