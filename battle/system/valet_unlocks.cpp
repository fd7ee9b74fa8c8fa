// The companions' unlock table and the announcement of new skills.
#include "battle/system/valet_unlocks.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "battle/system/log_command.h"
#include "battle/system/system.h"
#include "battle/units/valet_unit.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"
#include "platform/win/byte_order.h"

namespace vessik::battle {
namespace {

// Keeps one skill table, shared by the battles, in step with the companions, and logs the skills
// that newly added ones open. A rebuild passes two checks: the roster counter stamped on the
// battle decides whether to count companions again, and that count decides whether to build again.
// The announcement raises the counter between two lookups and compares the ids they give.
constexpr std::int32_t kNewSkillText = 235;

std::int32_t entry_id(const info::record_entry_t& entry) {
    return win::ReadLeI32(entry.record);
}

}  // namespace

const info::deviltry_set_t& valet_unlocks(system_t& system) {
    info::deviltry_holder_t& shared = info::battle_deviltry();
    const std::uint32_t roster = unit::valet_roster_counter();
    if (system.valet_unlock_stamp != roster || shared.get() == nullptr) {
        const auto count = static_cast<std::int32_t>(
            std::count_if(data::dvalet_section().begin(), data::dvalet_section().end(),
                          [](const auto& valet) { return valet.second.flag == 0; }));
        // A changed roster alone does not rebuild: with 3 free companions before and after, the
        // table built for 3 stays.
        if (shared.get() == nullptr || shared.limit() != count)
            shared.reset(std::make_unique<info::deviltry_set_t>(
                             info::build_deviltry(static_cast<std::uint32_t>(count))),
                         count);
        // The stamp moves even when the table stayed, so later calls skip the count until the
        // roster counter changes.
        system.valet_unlock_stamp = roster;
    }
    return *shared.get();
}

std::vector<std::int32_t> valet_unlock_ids(system_t& system) {
    std::vector<std::int32_t> ids;
    for (const info::record_entry_t& entry : valet_unlocks(system).entries)
        ids.push_back(entry_id(entry));
    return ids;
}

void BTL_AddedSummons() {
    system_t* system = current_system();
    if (system == nullptr) return;
    // The entries are copied because the second lookup may replace the set that the returned
    // reference points into.
    const std::vector<info::record_entry_t> before = valet_unlocks(*system).entries;
    // This makes the battle's stamp out of date, which forces the lookup below to count again.
    unit::raise_valet_roster_counter();
    for (const info::record_entry_t& entry : valet_unlocks(*system).entries) {
        const std::int32_t id = entry_id(entry);
        if (std::any_of(before.begin(), before.end(),
                        [id](const info::record_entry_t& old) { return entry_id(old) == id; }))
            continue;
        system->ui().push(
            Interface::role_t::command,
            stamped_log_command(
                data::text_table().plain(kNewSkillText).set_skill(id).to_text().c_str()));
    }
}

}  // namespace vessik::battle
