// What the battle changes directly in the saved game data (see the header).
#include "battle/resolver/record_touches.h"

#include "data/records/master_tables.h"
#include "data/records/valet_records.h"
#include "data/save/data_store.h"

namespace vessik::battle::logic {
namespace {

// Bit 2 of byte 73 of a valet's btUnit record: it may take a level given to
// it.
constexpr std::uint8_t kTakesGivenLevel = 0x04;
// The start level that leaves a new record at its master's level.
constexpr std::int32_t kNoLevelCap = 0x7FFFFFFF;

}  // namespace

std::int32_t summon_set_valet_level(std::int32_t valet_id, const data::level_t& level) {
    data::valet_record_t* record = data::valet_entry(valet_id, kNoLevelCap).first;
    if (record == nullptr) return 0;
    const info::unitinf_t master = info::find_unitinf(valet_id);
    if (!master || (master.flags73() & kTakesGivenLevel) == 0) return -1;
    data::set_level_pair(*record, level.level, level.best, level.exp);
    data::sections().dvalet.mark_changed();
    return 1;
}

void touch_result_section() {
    data::sections().result.change();
}

}  // namespace vessik::battle::logic
