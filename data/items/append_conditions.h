// The conditions a floor imposes on every unit: passive records keyed by
// kind, shared read-only by the units that took them.
#pragma once

#include <unordered_map>

#include "data/records/passive_table.h"

namespace vessik::data {

using append_conditions_t =
    std::unordered_multimap<info::passive, info::passiveinf_t, passive_kind_hasher>;

}  // namespace vessik::data
