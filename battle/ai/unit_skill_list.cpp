// A unit's skill list from its learning table.
#include "battle/ai/unit_skill_list.h"

#include "battle/ai/range_area.h"
#include "battle/units/unit_object.h"
#include "data/records/master_tables.h"

namespace vessik::battle::logic {

skill_list_t unit_skill_list(const unit::unit_t& unit) {
    skill_list_t list;
    const info::masterinf_t master = info::master_table().find(unit.current_record().id());
    const std::int32_t level = unit.skill_level();
    // Without a master record the loop does not run, and the reach below is then asked for an
    // empty list.
    for (std::uint32_t k = 0; master && k < info::masterinf_t::kLearnEntries; ++k) {
        std::uint32_t id = master.learn_skill(k);
        const std::int16_t from = master.learn_from(k);
        const std::int16_t to = master.learn_to(k);
        // The upper level is exclusive: a band from 5 to 10 admits levels 5 to 9.
        if (id == 0 || level < from || level >= to) continue;
        // This tests the list, not `k`, so the basic attack replaces the first entry accepted at
        // this level and keeps that entry's band and rate.
        if (list.entries.empty()) id = unit.basic_attack().skill_id;
        list.entries.push_back({{id, static_cast<std::uint16_t>(from),
                                 static_cast<std::uint16_t>(to), master.learn_rate(k)},
                                0,
                                1});
    }
    // Collected after the replacement, so the basic attack's id counts towards the reach.
    std::vector<std::uint32_t> ids;
    ids.reserve(list.entries.size());
    for (const skill_list_entry_t& entry : list.entries) ids.push_back(entry.skill.id);
    list.reach = skill_reach(ids, unit);
    return list;
}

}  // namespace vessik::battle::logic
