// info::passiveinf_t, the 48-byte record of "btPassive": the passive effects
// of a passive, condition, skill or master id, several records per id kept
// together in file order.
#pragma once

#include <cstdint>

#include "data/records/record_field.h"

namespace info {

class passiveinf_t : public record_view_t {
public:
    using record_view_t::record_view_t;
    using fld_less = fld_less_i32_t;
    static constexpr std::uint32_t kRecordSize = 48;

    // The owner: the passive, condition, skill or master id.
    static constexpr record_field_t kId{"id", 0, field_kind_t::i32};
    static constexpr record_field_t kLevel{"level", 4, field_kind_t::i32};
    // Bytes 8-11: the condition the record depends on for the unit passive
    // tables, the source id for the camp.
    static constexpr record_field_t kConditionId{"condition_id", 8, field_kind_t::i32};
    static constexpr record_field_t kSourceId{"source_id", 8, field_kind_t::i32};
    static constexpr record_field_t kKind{"kind", 12, field_kind_t::i32};
    // Four integer parameters. The first is also read as the effect's
    // target (a condition id, a skill id, a stat number, or 0x80000000 for
    // any), the other three then as the values by rank level.
    static constexpr record_field_t kParam{"param", 16, field_kind_t::i32, 4, 4};
    static constexpr record_field_t kTargetId{"target_id", 16, field_kind_t::i32};
    // Three reals; the first two are the additive term and the multiplier
    // the passive visitors sum.
    static constexpr record_field_t kAmount{"amount", 32, field_kind_t::f32, 3, 4};
    // Bit 0: removable by refreshing; bit 2: inverts the condition.
    static constexpr record_field_t kFlags{"flags", 44, field_kind_t::u8};

    static constexpr const record_field_t* kFields[] = {
        &kId, &kLevel, &kConditionId, &kSourceId, &kKind, &kParam, &kTargetId, &kAmount, &kFlags};

    std::int32_t id() const { return get<kId>(); }
    std::int32_t level() const { return get<kLevel>(); }
    std::int32_t condition_id() const { return get<kConditionId>(); }
    std::int32_t source_id() const { return get<kSourceId>(); }
    std::int32_t kind() const { return get<kKind>(); }
    // Parameter `index` (0 to 3).
    std::int32_t param(std::uint32_t index) const { return get<kParam>(index); }
    std::int32_t target_id() const { return get<kTargetId>(); }
    // Real `index` (0 to 2).
    float amount(std::uint32_t index) const { return get<kAmount>(index); }
    float amount_a() const { return get<kAmount>(0); }
    float amount_b() const { return get<kAmount>(1); }
    std::uint8_t flags() const { return get<kFlags>(); }
};

}  // namespace info
