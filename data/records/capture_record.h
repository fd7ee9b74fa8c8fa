// info::captureinf_t, the 32-byte record of "btCapture", keyed by the btUnit
// id an enemy was spawned with.
#pragma once

#include <cstdint>

#include "data/records/record_field.h"

namespace info {

class captureinf_t : public record_view_t {
public:
    using record_view_t::record_view_t;
    using fld_less = fld_less_i32_t;
    static constexpr std::uint32_t kRecordSize = 32;

    static constexpr record_field_t kId{"id", 0, field_kind_t::i32};
    // The btUnit id of the valet that capturing yields.
    static constexpr record_field_t kValetId{"valet_id", 4, field_kind_t::i32};
    static constexpr record_field_t kAttemptLimit{"attempt_limit", 8, field_kind_t::i32};
    static constexpr record_field_t kAutoChance{"auto_chance", 28, field_kind_t::f32};

    static constexpr const record_field_t* kFields[] = {&kId, &kValetId, &kAttemptLimit,
                                                        &kAutoChance};

    std::int32_t id() const { return get<kId>(); }
    std::int32_t valet_id() const { return get<kValetId>(); }
    std::int32_t attempt_limit() const { return get<kAttemptLimit>(); }
    float auto_chance() const { return get<kAutoChance>(); }
};

}  // namespace info
