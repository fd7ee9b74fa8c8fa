// info::shopinf_t and info::exchangeinf_t, the 20-byte records of "btShop"
// and "btExchange": an id and four ware ids; several records may share an
// id, and a shop reads all of them.
#pragma once

#include <cstdint>

#include "data/records/record_field.h"

namespace info {

class shopinf_t : public record_view_t {
public:
    using record_view_t::record_view_t;
    using fld_less = fld_less_i32_t;
    static constexpr std::uint32_t kRecordSize = 20;

    static constexpr record_field_t kId{"id", 0, field_kind_t::i32};
    static constexpr record_field_t kWare{"ware", 4, field_kind_t::u32, 4, 4};

    static constexpr const record_field_t* kFields[] = {&kId, &kWare};

    std::int32_t id() const { return get<kId>(); }
    // Ware `index` (0 to 3).
    std::uint32_t ware(std::uint32_t index) const { return get<kWare>(index); }
};

// The exchange table has the shop's layout and a type of its own.
class exchangeinf_t : public shopinf_t {
public:
    using shopinf_t::shopinf_t;
};

}  // namespace info
