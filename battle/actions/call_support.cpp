// What the enemy calls and summons share (see the header).
#include "battle/actions/call_support.h"

#include "battle/actions/unit_announcement.h"
#include "battle/damage/condition_adding.h"
#include "battle/logic/logic_log.h"
#include "battle/system/distributer.h"
#include "battle/system/enemy_spawning.h"
#include "battle/system/system.h"
#include "battle/units/unit_creation.h"
#include "data/records/master_tables.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"

namespace vessik::battle::logic {
namespace {

// Helpers for actions that bring in enemies: check the target, draw unit records, create a unit,
// and announce the arrivals. They keep no state of their own; the caller passes the records and
// the created units from one step to the next.
constexpr std::int32_t kSummonText = 89;

}  // namespace

bool call_reached(const act::subject_t& subject, const participant_t& target) {
    return subject.hit_result >= 2 && target.unit->hp() >= 1.0 && !is_object_target(*target.unit);
}

// The races are preloaded before the first pick. The same record may be returned more than once,
// and a count of 3 allows at most 16 picks.
std::vector<info::unitinf_t> floor_candidates(system_t& system, std::int32_t count) {
    race_distributer_t& races = race_distributer(system);
    preload_races(system, races);
    return draw_candidates(count, [&](std::int32_t) { return info::find_unitinf(races.pick(0)); });
}

std::shared_ptr<unit::unit_t> create_called(system_t& system, const info::unitinf_t& record,
                                            stratum::point_t cell, std::int32_t facing,
                                            std::int32_t level) {
    unit_request_t request;
    request.level_mode = 0;
    request.level = level;
    return create_unit(system, record, {cell.x, cell.y}, facing, request).unit;
}

void announce_called(act::action_t& act, const new_units_t& units, bool keep_entrance,
                     std::int32_t entry) {
    const act::text_t text = data::text_table().plain(kSummonText).to_text();
    // The announcement comes first in the condition so that it runs even when the text is empty;
    // only the log line depends on both.
    if (announce_new_units(act, units, keep_entrance, entry) && !text.empty())
        push_show_log_copy<4>(act, text);
}

}  // namespace vessik::battle::logic
