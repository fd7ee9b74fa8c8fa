// The room table "btRoom" and the field table "btField": loaded on first
// use, kept sorted, searched by binary search. A room lookup by rank may
// choose among equal keys with a draw of the engine it is given; a field
// lookup by stage key ignores the case of ASCII letters.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/random_uniform_int.h"
#include "data/records/field_record.h"
#include "data/records/fld_typed_table.h"
#include "data/records/room_record.h"

namespace vessik::stratum {

using room_table_t = fld_table_t<roominf_t, roominf_t::fld_less, fld_no_operate>;
using field_table_t =
    fld_table_t<fieldinf_record_t, fieldinf_record_t::fld_less, fieldinf_record_t::presort_t>;

room_table_t& room_table();
field_table_t& field_table();

// The record of a rank, or a null view: ids from 1000 only exactly; below
// 1000 the equal key (one of several by a draw of `engine`), else the next
// greater key, else the last key below 1000.
roominf_t find_roominf(std::uint32_t id, core::xorshift128_t& engine);

// A copy of the record of a stage key (upper-cased first), with the default
// record's scale where its own is NaN; the default record for an empty key,
// a key of 256 bytes or more, or a key without record.
fieldinf_t find_fieldinf(std::string_view key);
// The record with the empty name, remembered once found; all zero when the
// table has none.
const fieldinf_t& default_fieldinf();

// Releases both tables and forgets the remembered default record; the next
// lookup loads them again.
void unload_floor_tables();

}  // namespace vessik::stratum
