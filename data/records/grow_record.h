// info::growinf_t, the 72-byte record of "btGrow" (a unit's growth per
// level, sorted by id), and info::levelinf_t, the 12-byte record of
// "btLevel" (the experience table, in file order, indexed by level from 0).
#pragma once

#include <cstdint>

#include "data/records/record_field.h"

namespace info {

class growinf_t : public record_view_t {
public:
    using record_view_t::record_view_t;
    using fld_less = fld_less_i32_t;
    static constexpr std::uint32_t kRecordSize = 72;

    static constexpr record_field_t kId{"id", 0, field_kind_t::i32};
    // Per-level factors and additions of the four base stats.
    static constexpr record_field_t kFactor{"factor", 8, field_kind_t::f64, 4, 8};
    static constexpr record_field_t kAddition{"addition", 40, field_kind_t::f64, 4, 8};

    static constexpr const record_field_t* kFields[] = {&kId, &kFactor, &kAddition};

    std::int32_t id() const { return get<kId>(); }
    double factor(std::uint32_t stat) const { return get<kFactor>(stat); }
    double addition(std::uint32_t stat) const { return get<kAddition>(stat); }
};

class levelinf_t : public record_view_t {
public:
    using record_view_t::record_view_t;
    static constexpr std::uint32_t kRecordSize = 12;

    // Bytes 0-7: the experience a defeated enemy adds when it stands this
    // many levels above its floor's band.
    static constexpr record_field_t kDefeatExp{"defeat_exp", 0, field_kind_t::f64};
    // The experience at which the level begins.
    static constexpr record_field_t kExp{"exp", 8, field_kind_t::i32};

    static constexpr const record_field_t* kFields[] = {&kDefeatExp, &kExp};

    double defeat_exp() const { return get<kDefeatExp>(); }
    std::int32_t exp() const { return get<kExp>(); }
};

}  // namespace info
