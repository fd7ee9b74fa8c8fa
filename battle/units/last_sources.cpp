// The last sources in the expedition record (see last_sources.h).
#include "battle/units/last_sources.h"

#include "battle/damage/condition_adding.h"
#include "battle/units/unit_object.h"
#include "data/records/dungeon_record.h"
#include "data/records/unit_record.h"
#include "data/save/data_store.h"

namespace vessik::battle::logic {
namespace {

// The record's fields: values 6 and 7 hold the source of 0x24000001,
// values 8 and 4 the hug's (values 1 to 3 belong to the floor's trap
// countdown and the monster-floor origin).
void store(std::int32_t& id, std::uint32_t& flags, const unit::unit_t* source) {
    id = 0;
    flags = 0;
    if (source == nullptr) return;
    if (const info::unitinf_t& info = source->current_record(); info)
        id = static_cast<std::int32_t>(info.id());
    flags = source->flags();
}

}  // namespace

void record_last_source(std::int32_t condition_id, const unit::unit_t* source) {
    if (condition_id != kLastSourceCondition && condition_id != kHugCondition) return;
    data::dungeon_t& record = data::dungeon_instance().change();
    if (condition_id == kLastSourceCondition) {
        std::uint32_t flags = 0;
        store(record.value6, flags, source);
        record.value7 = static_cast<std::int32_t>(flags);
    } else {
        store(record.value8, record.value4, source);
    }
}

last_source_t last_condition_source() {
    const data::dungeon_t& record = data::dungeon_instance().get();
    return {record.value6, record.value7};
}

last_source_t last_hug_source() {
    const data::dungeon_t& record = data::dungeon_instance().get();
    return {record.value8, static_cast<std::int32_t>(record.value4)};
}

}  // namespace vessik::battle::logic
