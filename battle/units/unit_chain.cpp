// The chain segment of the party's line.
#include "battle/units/unit_chain.h"

#include <algorithm>
#include <cstdlib>

#include "battle/units/companion_walks.h"

namespace vessik::battle {
namespace {

// Only the area origins count, so a larger unit's other cells don't matter. Diagonals pass: (3,3)
// and (4,4) are together, (3,3) and (5,3) are not.
bool together(const unit::unit_t& a, const unit::unit_t& b) {
    return std::abs(a.area().x0 - b.area().x0) <= 1 && std::abs(a.area().y0 - b.area().y0) <= 1;
}

}  // namespace

chain_segment_t unit_chain_segment(listener_map_t& listeners,
                                   const std::shared_ptr<unit::unit_t>& player,
                                   const unit::unit_t& unit) {
    chain_segment_t segment;
    auto& line = segment.units;
    line.reserve(listeners.entries.size() + 1);
    if (player && player->hp() >= 1.0) line.push_back(player);
    for (auto& companion : collect_companions(listeners, /*living=*/true))
        line.push_back(std::move(companion));
    // Members are matched by address, so a copy of the unit would not be found.
    const auto is_unit = [&](const auto& member) { return member.get() == &unit; };
    auto at = std::find_if(line.begin(), line.end(), is_unit);
    if (at == line.end()) {
        line.clear();
        return segment;
    }
    // Erasing the front part invalidates `at` and `back`, so the loop stops at the first gap and
    // the unit is searched for again below.
    for (auto back = at; back != line.begin(); --back) {
        if (!together(**std::prev(back), **back)) {
            line.erase(line.begin(), back);
            break;
        }
    }
    at = std::find_if(line.begin(), line.end(), is_unit);
    for (auto next = at; std::next(next) != line.end(); ++next) {
        if (!together(**next, **std::next(next))) {
            line.erase(std::next(next), line.end());
            break;
        }
    }
    // Counted after both cuts. With the line P, A, B, C, the unit B and a gap between P and A, the
    // segment is A, B, C and the index 1.
    segment.index =
        static_cast<std::int32_t>(std::find_if(line.begin(), line.end(), is_unit) - line.begin());
    return segment;
}

}  // namespace vessik::battle
