// The presentation tables "btSingly" and "btEffect": loaded on first use,
// sorted by id, searched by binary search; released with the rest of the
// game data.
#pragma once

#include <cstdint>

#include "data/records/effect_records.h"
#include "data/records/fld_typed_table.h"

namespace vessik::Interface {

using singly_table_t = fld_table_t<singlyinf_t, singlyinf_t::fld_less, fld_no_operate>;
using effect_table_t = fld_table_t<effectinf_t, effectinf_t::fld_less, fld_no_operate>;

singly_table_t& singly_table();
effect_table_t& effect_table();

// The first record of `id`, or a null view.
singlyinf_t find_singlyinf(std::int32_t id);
effectinf_t find_effectinf(std::int32_t id);

// Releases both tables; the next lookup loads them again.
void unload_presentation_tables();

}  // namespace vessik::Interface
