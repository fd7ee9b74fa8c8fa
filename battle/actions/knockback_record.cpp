// The collision record of a knock-back (see the header).
#include "battle/actions/knockback_record.h"

#include "battle/units/unit_object.h"

namespace vessik::battle::logic {

// Builds a new crash record, owned by the caller, for one collision. Identity, record and flags
// are read from the unit at the time of the call, while HP, cells and direction come only from the
// values.
std::unique_ptr<act::crash_record_t> make_knockback_record(const unit::unit_t& unit,
                                                           const knockback_values_t& values) {
    auto record = std::make_unique<act::crash_record_t>();
    record->hp_before = values.hp_before;
    record->hp_after = values.hp_after;
    record->reference = values.hp_max;
    record->total = values.change;
    record->timing = values.timing;
    record->id = unit.id();
    record->kind = unit.current_record().id();
    record->info = unit.current_record();
    record->flags = unit.flags();
    record->cell = values.cell;
    record->home = values.home;
    record->direction = values.direction;
    record->fate = values.fate;
    record->fate2 = values.fate2;
    record->given = values.thrown;
    // Kept as the opposite of given, so exactly one of the two is set.
    record->not_given = !values.thrown;
    record->pinned = values.stopped;
    return record;
}

}  // namespace vessik::battle::logic
