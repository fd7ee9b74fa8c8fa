// info::masterinf_t, the 128-byte record of "btMaster": the skills a unit
// learns, as ten 12-byte learn entries from offset 8, sorted by id.
#pragma once

#include <cstdint>

#include "data/records/record_field.h"

namespace info {

class masterinf_t : public record_view_t {
public:
    using record_view_t::record_view_t;
    using fld_less = fld_less_i32_t;
    static constexpr std::uint32_t kRecordSize = 128;
    static constexpr std::uint32_t kLearnEntries = 10;
    // A `learn_from` of this value marks an entry not learnt by level (a
    // youriki entry, whose `learn_to` is its rank).
    static constexpr std::int16_t kNotByLevel = 32767;

    static constexpr record_field_t kId{"id", 0, field_kind_t::i32};
    // Each entry: skill id (0 = empty), levels from and to, and the rate in
    // percent at which a computer unit rolls the skill (100 always).
    static constexpr record_field_t kLearnSkill{"learn_skill", 8, field_kind_t::u32, 10, 12};
    static constexpr record_field_t kLearnFrom{"learn_from", 12, field_kind_t::i16, 10, 12};
    static constexpr record_field_t kLearnTo{"learn_to", 14, field_kind_t::i16, 10, 12};
    static constexpr record_field_t kLearnRate{"learn_rate", 16, field_kind_t::f32, 10, 12};

    static constexpr const record_field_t* kFields[] = {&kId, &kLearnSkill, &kLearnFrom, &kLearnTo,
                                                        &kLearnRate};

    std::int32_t id() const { return get<kId>(); }
    // Entry `index` (0 to 9).
    std::uint32_t learn_skill(std::uint32_t index) const { return get<kLearnSkill>(index); }
    std::int16_t learn_from(std::uint32_t index) const { return get<kLearnFrom>(index); }
    std::int16_t learn_to(std::uint32_t index) const { return get<kLearnTo>(index); }
    float learn_rate(std::uint32_t index) const { return get<kLearnRate>(index); }
};

}  // namespace info
