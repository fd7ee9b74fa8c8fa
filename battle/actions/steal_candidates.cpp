// The steal candidates of the drop tables.
#include "battle/actions/steal_candidates.h"

#include <unordered_set>

#include "data/records/master_tables.h"
#include "data/rules/game_mode.h"
#include "data/rules/game_style.h"

namespace vessik::battle::logic {
namespace {

// Things that are no item to take: unit stops, money and the like.
bool valid_steal_id(std::uint32_t id) {
    // The upper bound keeps the later casts to a signed id from turning negative. The top byte
    // then decides: 0x21000020 passes, 0x26000001 does not.
    if (id >= 0x80000000u || id <= 0x00FFFFFFu) return false;
    switch (id >> 24) {
        case 0x01:
        case 0x26:
        case 0x29:
        case 0x2A:
            return false;
        default:
            return true;
    }
}

void offer(const info::droppedinf_t& record, steal_request_t& request) {
    if (!valid_steal_id(record.id())) return;
    const double weight = info::interpolate_percent(record, request.level);
    // Written as a negated comparison so that a NaN weight is dropped along with 0 and negative
    // ones.
    if (!(weight > 0.0)) return;
    const info::unitinf_t master = info::find_unitinf(static_cast<std::int32_t>(record.id()));
    if (!master || master.kind() < 6 || master.kind() > 11 ||
        static_cast<std::int32_t>(master.model_id()) != request.group)
        return;
    request.candidates.entries.push_back({weight, master});
    // `sum` must grow with each entry pushed, or it no longer matches the list.
    request.candidates.sum += weight;
}

}  // namespace

void steal_candidates(std::int32_t difficulty, steal_request_t& request) {
    const data::game_style_t& style = data::game_style();
    std::unordered_set<std::uint32_t> seen;
    for (const info::droppedinf_t record : info::dropped_for_difficulty(difficulty)) {
        if (!info::drop_available(record, style)) continue;
        // Noted before offer() judges the record, so a difficulty row of weight 0 still shuts out
        // the mode row of the same id. A row that is not available is not noted, and its mode row
        // may still be offered.
        seen.insert(record.id());
        offer(record, request);
    }
    for (const info::droppedinf_t record : info::dropped_for_mode())
        if (!seen.contains(record.id())) offer(record, request);
}

}  // namespace vessik::battle::logic
