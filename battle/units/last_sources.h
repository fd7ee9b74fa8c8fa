// The last sources the expedition record keeps: who last gave a party unit
// condition 0x24000001 and who last hugged one, each as the source's
// unit-table id and flag word. The turn end's damage lines of that
// condition and of the hug's drain carry them as their detail.
#pragma once

#include <array>
#include <cstdint>

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// A recorded source: {unit-table id, flag word as a signed value}; {0, 0}
// when none is known.
using last_source_t = std::array<std::int32_t, 2>;

// Records `source` (null: none known, {0, 0}) as the last source of
// `condition_id`, 0x24000001 or the hug 0x24000007; other ids are ignored.
// The record is marked changed.
void record_last_source(std::int32_t condition_id, const unit::unit_t* source);

// The recorded last source of condition 0x24000001 and of the hug.
last_source_t last_condition_source();
last_source_t last_hug_source();

}  // namespace vessik::battle::logic
